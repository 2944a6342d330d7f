classdef RecordFile
%RECORDFILE A record file as the user named it (internal).
%   The camera's 'LogFile' and a sequence's 'Journal' are taken here, once,
%   when they are given:
%
%   file = brelk.internal.RecordFile.absolute(checks, name, value)
%       The text value (a char row or string scalar) as an absolute file
%       name: a relative one is taken from the current folder now, so a
%       later cd does not move the record. It must name a regular file, or
%       a new file in a folder that exists; a folder, a device (/dev/full,
%       NUL), a pipe or a file in a missing folder raises checks'
%       invalidValue naming the option (name, e.g. 'Option ''LogFile''')
%       before anything is read or written. The folder part is the system's
%       canonical one (links, '.' and '..' resolved); the file's own name is
%       kept. Windows: drive letters, \\server\share and \ (the current
%       drive's root) are absolute.
%
%   key = brelk.internal.RecordFile.key(file)
%       What tells one file from another: its canonical name (links
%       followed), lower case on Windows. Two names of one file have one key.
%
%   tf = brelk.internal.RecordFile.same(a, b)
%       True when the absolute names a and b name one file.

  methods (Static)
    function file = absolute(checks, name, value)
      file = checks.text(name, value);
      windows = ispc();
      if any(file == 0)
        checks.raise('invalidValue', '%s must be a file name, not text holding a NUL character.', name);
      end
      file = fromCurrentFolder(checks, name, file, windows);
      [kind, reason] = brelkfile('kind', file);
      if ~isempty(reason)
        checks.raise('invalidValue', '%s names %s, which cannot be looked at: %s.', name, file, reason);
      end
      switch kind
        case 'file'
        case 'missing'
          [folder, leaf] = parts(file, windows);
          if isempty(leaf) || strcmp(leaf, '.') || strcmp(leaf, '..')
            checks.raise('invalidValue', '%s must name a file, not the folder %s.', name, file);
          end
          switch brelkfile('kind', folder)
            case 'folder'
            case 'missing'
              checks.raise('invalidValue', '%s names %s, in the folder %s, which does not exist.', name, file, folder);
            otherwise
              checks.raise('invalidValue', '%s names %s, in %s, which is not a folder.', name, file, folder);
          end
        case 'folder'
          checks.raise('invalidValue', '%s must name a file, not the folder %s.', name, file);
        otherwise
          checks.raise('invalidValue', '%s must name a regular file, not %s, which is a device or another kind of file.', ...
                       name, file);
      end
      [folder, leaf] = parts(file, windows);
      canonical = brelkfile('canonical', folder);
      if ~isempty(canonical)
        if canonical(end) == '/' || canonical(end) == '\'
          file = [canonical leaf];
        else
          file = [canonical filesep leaf];
        end
      end
    end

    function key = key(file)
      key = brelkfile('canonical', file);
      if isempty(key)
        key = file;
      end
      if ispc()
        key = lower(key);
      end
    end

    function tf = same(a, b)
      tf = strcmp(brelk.internal.RecordFile.key(a), brelk.internal.RecordFile.key(b));
    end
  end
end

% The name made absolute from the current folder, on either system.
function file = fromCurrentFolder(checks, name, file, windows)
  if ~windows
    if file(1) ~= '/'
      file = [pwd() '/' file];
    end
    return;
  end
  here = pwd();
  slash = @(c) c == '\' || c == '/';
  if numel(file) >= 2 && slash(file(1)) && slash(file(2))
    return;                                         % \\server\share\...
  end
  drive = numel(file) >= 2 && file(2) == ':' && isletter(file(1));
  if drive && numel(file) >= 3 && slash(file(3))
    return;                                         % C:\...
  end
  if drive
    % C:name is relative to the current folder of drive C: taken only on
    % the current folder's own drive.
    if ~(numel(here) >= 2 && strcmpi(here(1:2), file(1:2)))
      checks.raise('invalidValue', '%s names %s, relative to a drive other than the current folder''s: give a full path.', ...
                   name, file);
    end
    file = [here '\' file(3:end)];
  elseif slash(file(1))
    if numel(here) >= 2 && here(2) == ':'
      file = [here(1:2) file];                      % the current drive's root
    end
  else
    file = [here '\' file];
  end
end

% The folder and the file's own name, split at the last separator.
function [folder, leaf] = parts(file, windows)
  if windows
    cut = find(file == '/' | file == '\', 1, 'last');
  else
    cut = find(file == '/', 1, 'last');
  end
  folder = file(1:cut - 1);
  leaf = file(cut + 1:end);
  if isempty(folder)
    folder = file(1:cut);                           % the root
  elseif windows && numel(folder) == 2 && folder(2) == ':'
    folder = [folder '\'];
  end
end
