function installed = brelk_install(pathdef)
%BRELK_INSTALL Put the toolbox on the MATLAB path, for this and every later session.
%   brelk_install, run from the toolbox folder unpacked from the release
%   archive (or as run('C:\...\brelk\brelk_install.m')), adds that folder
%   (the one this file is in) to the top of the MATLAB path and saves the
%   path with savepath, so that MATLAB finds the toolbox when it starts.
%   Running it again moves the folder back to the top; nothing is added
%   twice. Once installed, help brelk lists the functions and ver shows
%   the toolbox's version.
%
%   Where savepath cannot write the path file (pathdef.m of a MATLAB
%   installed for all users, without administrator rights), the folder is
%   on the path for this session only, and the warning
%   brelk:install:pathNotSaved gives the line to put in startup.m in your
%   userpath folder instead:
%     addpath('C:\...\brelk')
%
%   brelk_install(pathdef) saves the path to the file pathdef instead
%   (savepath(pathdef)), e.g. a pathdef.m in the folder MATLAB starts in.
%
%   folder = brelk_install(...) returns the folder added (and prints
%   nothing where no output is asked for).
%
%   To take the toolbox off the path again: rmpath(folder), then savepath.
%
%   Errors: brelk:install:invalidValue (pathdef not a char row or string
%   scalar).
  checks = brelk.internal.Checks('install');
  if nargin > 0
    pathdef = checks.text('pathdef', pathdef);
  end
  folder = fileparts(mfilename('fullpath'));
  % addpath moves a folder already on the path to the top.
  addpath(folder);
  if nargin > 0
    [saved, why] = save_path({pathdef});
    where = pathdef;
  else
    [saved, why] = save_path({});
    where = 'pathdef.m';
  end
  if ~saved
    warning('brelk:install:pathNotSaved', ...
            ['The toolbox is on the path for this session only: savepath could not write %s (%s). ' ...
             'For every session, add this line to startup.m in your userpath folder (%s):\n  addpath(''%s'')'], ...
            where, why, user_folder(), folder);
  end
  if nargout > 0
    installed = folder;
  end
end

% savepath(file...) as a success flag and the reason it failed: MATLAB's
% returns 1 and warns where it cannot write, Octave's raises an error.
function [saved, why] = save_path(file)
  why = '';
  state = warning('off', 'MATLAB:SavePath:PathNotSaved');
  restore = onCleanup(@() warning(state));  %#ok<NASGU> until it returns
  try
    saved = savepath(file{:}) == 0;
    if ~saved
      why = 'not writable';
    end
  catch err
    saved = false;
    why = err.message;
  end
end

function folder = user_folder()
  folder = 'see userpath';
  if exist('userpath', 'file') || exist('userpath', 'builtin')
    try
      folder = strtok(userpath(), pathsep);
    catch
      % Octave has no userpath; the message keeps its pointer.
    end
  end
end
