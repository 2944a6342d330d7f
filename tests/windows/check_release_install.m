function check_release_install(folder)
% check_release_install(folder): brelk_install of the toolbox folder
% unpacked from the release archive, run as a MATLAB user runs it, in
% whatever host runs this (octave-cli in the Windows step: its modules are
% Windows', so only the path handling is checked, which needs none of them).
% Raises an error at the first case that fails; needs check from the suite.
  here = pwd;
  back = onCleanup(@() cd(here));  %#ok<NASGU>
  pathdef = [tempname() '_pathdef.m'];
  other = tempname();
  mkdir(other);
  tidy = onCleanup(@() tidy_up(pathdef, other, folder));  %#ok<NASGU>
  assert(isempty(strfind([pathsep path() pathsep], [pathsep folder pathsep])), ...
         'the folder is on the path before brelk_install');

  % From the unpacked folder, as its help says: the folder on top of the
  % path, the path saved to the file given.
  cd(folder);
  installed = brelk_install(pathdef);
  check(installed, folder, 'the folder brelk_install returns');
  check(on_path(folder), 1, 'the folder on the path, at the top');
  saved = fileread(pathdef);
  assert(~isempty(strfind(saved, folder)), 'the saved path does not hold %s:\n%s', folder, saved);
  shown = evalc('help brelk_install');
  assert(~isempty(strfind(shown, 'brelk_install Put the toolbox on the MATLAB path')) || ...
         ~isempty(strfind(shown, 'BRELK_INSTALL Put the toolbox on the MATLAB path')), 'help brelk_install: %s', shown);

  % Again, from elsewhere, with another folder put on top since: back at
  % the top, on the path once.
  cd(other);
  addpath(other);
  check(on_path(folder), 2, 'the folder below another');
  delete(pathdef);
  brelk_install(pathdef);
  check(on_path(folder), 1, 'the folder back at the top, once');
  assert(exist(pathdef, 'file') == 2, 'the path was not saved the second time');

  % A path file that cannot be written: on the path for this session, and a
  % warning that says so and gives the line for startup.m.
  rmpath(folder);
  cd(folder);
  unwritable = fullfile(tempname(), 'no such folder', 'pathdef.m');
  lastwarn('');
  evalc('brelk_install(unwritable);');  % the warning is read back, not shown
  [message, identifier] = lastwarn();
  check(identifier, 'brelk:install:pathNotSaved', 'the warning where savepath cannot write');
  assert(~isempty(strfind(message, ['addpath(''' folder ''')'])), 'the warning gives no addpath line: %s', message);
  assert(~isempty(strfind(message, unwritable)), 'the warning does not name the path file: %s', message);
  check(on_path(folder), 1, 'the folder on the path though not saved');

  % Values that are not a file name: refused before the path changes.
  cd(other);
  rmpath(folder);
  cd(folder);
  refused = {42, {pathdef}, '', ['a'; 'b']};
  for k = 1:numel(refused)
    before = path();
    try
      brelk_install(refused{k});
      error('check:failed', 'brelk_install took value %d', k);
    catch err
      check(err.identifier, 'brelk:install:invalidValue', 'the error of value %d', k);
    end
    check(path(), before, 'the path after value %d', k);
  end
  fprintf('brelk_install: the folder on top of the path once, the path saved or a warning with the line for startup.m\n');
end

% Where folder is on the path: 1 for the top, 0 for nowhere; an error if it
% is there twice. Octave's '.' and the folder's own subfolders (octave/,
% which its PKG_ADD puts on top) do not count.
function position = on_path(folder)
  entries = strsplit(path(), pathsep);
  entries = entries(~strcmp(entries, '.') & ~strncmp(entries, [folder filesep], numel(folder) + 1));
  found = find(strcmp(entries, folder));
  assert(numel(found) <= 1, '%s is on the path %d times', folder, numel(found));
  position = 0;
  if ~isempty(found)
    position = found;
  end
end

function tidy_up(pathdef, other, folder)
  if exist(pathdef, 'file')
    delete(pathdef);
  end
  if ~isempty(strfind([pathsep path() pathsep], [pathsep other pathsep]))
    rmpath(other);
  end
  rmdir(other);
  if ~isempty(strfind([pathsep path() pathsep], [pathsep folder pathsep]))
    rmpath(folder);
  end
end
