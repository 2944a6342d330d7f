function tests = test_rehearsal
% 'Rehearse': the simulated camera on the simulator's manual clock, which
% only the camera's waits move, so that a night passes in seconds; refused
% for a camera that is not simulated and beside 'Clock' or 'Pause'.
  tests = {@a_rehearsal_passes_every_wait_at_once, @a_rehearsal_is_refused_where_it_cannot_be};
end

function a_rehearsal_passes_every_wait_at_once
  brelksim('clock', 'real');                % as a session starts
  started = tic;
  cam = brelk.Camera('SIM-MONO', 'Rehearse', true, 'ProgressFcn', []);
  origin = brelksim('now');
  cam.coolTo(-10);                          % 230 s to come within 0.2 C, 30 s to settle
  check_near(brelksim('now') - origin, 260, 1e-9, 'the camera''s time moved by the wait');
  cam.expose(60);
  check_near(brelksim('now') - origin, 320, 1e-9, 'and by the exposure');
  check({cam.Exposures.Result, cam.Exposures.Elapsed}, {'completed', 60}, 'the exposure');
  cam.close();                              % the warm-up from -10 C to 20 C
  check(brelksim('now') - origin > 900, true, 'and by the warm-up');
  check(toc(started) < 30, true, 'in seconds of the wall''s clock');
  % The simulator stays on its manual clock: the next rehearsal goes on
  % from there.
  before = brelksim('now');
  pause(0.05);
  check(brelksim('now'), before, 'the manual clock stays');
end

function a_rehearsal_is_refused_where_it_cannot_be
  brelksim('clock', 'real');
  cases = {  % statement, message
    'brelk.Camera(''SIM-MONO'', ''Rehearse'', true, ''Clock'', @() 0)', ...
      '''Rehearse'' runs the camera on the simulator''s clock: give it without ''Clock'' and ''Pause''.'
    'brelk.Camera(''SIM-MONO'', ''Pause'', @pause, ''rehearse'', 1)', ...
      '''Rehearse'' runs the camera on the simulator''s clock: give it without ''Clock'' and ''Pause''.'
    'brelk.Camera(''CAM-1'', ''Rehearse'', true)', ...
      '''Rehearse'' runs only a simulated camera, ''SIM-MONO'' or ''SIM-COLOR'', not ''CAM-1''.'
    'brelk.Camera(''sim-mono'', ''Rehearse'', true)', ...
      '''Rehearse'' runs only a simulated camera, ''SIM-MONO'' or ''SIM-COLOR'', not ''sim-mono''.'
    'brelk.Camera(''SIM-MONO'', ''Rehearse'', ''yes'')', ...
      'Option ''Rehearse'' must be true or false, not ''yes''.'
  };
  brelksim('clearjournal');
  for k = 1:size(cases, 1)
    [identifier, message] = brelk_error(cases{k, 1});
    check({identifier, message}, {'brelk:Camera:invalidValue', cases{k, 2}}, cases{k, 1});
  end
  % A string scalar's name and ID are taken as char's are.
  [identifier, message] = brelk_error('brelk.Camera(brelk_string(''CAM-1''), brelk_string(''Rehearse''), true)');
  check({identifier, message}, {'brelk:Camera:invalidValue', cases{3, 2}}, 'string scalars');
  check(brelk_sdk_calls(), cell(0, 1), 'nothing reached a camera');
  before = brelksim('now');
  pause(0.05);
  check(brelksim('now') > before, true, 'the simulator''s clock left as it was');
  % Where brelksim is no MEX function, the toolbox drives a real camera.
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() rmdir(folder, 's'));
  fid = fopen(fullfile(folder, 'brelksim.m'), 'w');
  fprintf(fid, 'function varargout = brelksim(varargin)\nerror(''not the simulator'');\n');
  fclose(fid);
  addpath(folder);
  restore = onCleanup(@() rmpath(folder));
  [identifier, message] = brelk_error('brelk.Camera(''SIM-MONO'', ''Rehearse'', true)');
  check({identifier, message}, {'brelk:Camera:invalidValue', ['''Rehearse'' needs the simulated camera ' ...
        '(brelksim), and this toolbox drives a real one: leave ''Rehearse'' out.']}, 'no simulator');
end
