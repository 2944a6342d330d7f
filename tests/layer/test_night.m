function [tests, any_sdk] = test_night
% A night bounded by the sky and guarded by the sensor, on SIM-MONO's manual
% clock with a 'StartTime': options refused before anything is sent, cycles
% and their resume, a night from dusk to dawn, a run begun too late or in
% the dark.
  tests = {@bad_night_options_are_refused_before_anything_is_sent, @cycles_interleave_and_resume_in_their_cycle, ...
           @a_night_from_dusk_to_dawn, @a_run_begun_late_or_in_the_dark, @a_sensor_that_drifts_out_of_tolerance, ...
           @the_owner_is_told_in_order_and_the_heartbeat_is_whole, @a_heartbeat_that_cannot_be_written_is_said_once, ...
           @a_damp_sensor_warns_or_stops, ...
           @each_step_sets_its_camera_settings, @darks_match_the_frames_of_a_journal};
  any_sdk = {};
end

function bad_night_options_are_refused_before_anything_is_sent
  steps = {'L', 60, 1};
  at = '2026-12-13T20:00:00Z';
  refused = {  % code, message
    'brelk.Sequence(steps, ''Repeat'', 0)', 'Option ''Repeat'' must be a whole number from 1 to 1000000, or Inf with ''EndAt'', not 0.'
    'brelk.Sequence(steps, ''Repeat'', 2.5)', 'Option ''Repeat'' must be a whole number from 1 to 1000000, or Inf with ''EndAt'', not 2.5.'
    'brelk.Sequence(steps, ''Repeat'', -Inf)', 'Option ''Repeat'' must be a whole number from 1 to 1000000, or Inf with ''EndAt'', not -Inf.'
    'brelk.Sequence(steps, ''Repeat'', NaN)', 'Option ''Repeat'' must be a whole number from 1 to 1000000, or Inf with ''EndAt'', not NaN.'
    'brelk.Sequence(steps, ''Repeat'', ''Inf'')', 'Option ''Repeat'' must be a whole number from 1 to 1000000, or Inf with ''EndAt'', not ''Inf''.'
    'brelk.Sequence(steps, ''Repeat'', [2 3])', 'Option ''Repeat'' must be a whole number from 1 to 1000000, or Inf with ''EndAt'', not a 1x2 double.'
    'brelk.Sequence(steps, ''Repeat'', Inf)', ['Option ''Repeat'' Inf needs ''EndAt'': a night that repeats its ' ...
                                              'steps without end stops at a time, or at dawn.']
    'brelk.Sequence(steps, ''StartAt'', ''noon'')', ['Option ''StartAt'' must be ''dusk'', ''dawn'' or a UTC time ' ...
                                                    'as ISO 8601 text, such as ''2026-12-10T21:30:00Z'', not ''noon''.']
    'brelk.Sequence(steps, ''EndAt'', ''2026-13-01T00:00:00Z'')', ['Option ''EndAt'' must be ''dusk'', ''dawn'' or a ' ...
                                    'UTC time as ISO 8601 text, such as ''2026-12-10T21:30:00Z'', not ''2026-13-01T00:00:00Z''.']
    'brelk.Sequence(steps, ''EndAt'', 42)', ['Option ''EndAt'' must be ''dusk'', ''dawn'' or a UTC time as ISO 8601 ' ...
                                            'text, such as ''2026-12-10T21:30:00Z'', not 42.']
    'brelk.Sequence(steps, ''StartAt'', at, ''EndAt'', at)', ['Option ''EndAt'' (2026-12-13T20:00:00Z) must come ' ...
                                                              'after ''StartAt'' (2026-12-13T20:00:00Z).']
    'brelk.Sequence(steps, ''StartAt'', ''Dusk'')', ['Option ''StartAt'' ''dusk'' needs ''Site'', [latitude ' ...
                                                    'longitude] in degrees, north and east positive.']
    'brelk.Sequence(steps, ''EndAt'', ''dawn'', ''Site'', [])', ['Option ''EndAt'' ''dawn'' needs ''Site'', [latitude ' ...
                                                                'longitude] in degrees, north and east positive.']
    'brelk.Sequence(steps, ''Site'', [91 0])', ['Option ''Site'' must be [latitude longitude] in degrees, or ' ...
        '[latitude longitude elevation] with the elevation in metres: latitude from -90 to 90, longitude from ' ...
        '-180 to below 360, not a 1x2 double.']
    'brelk.Sequence(steps, ''Site'', [0 360])', ['Option ''Site'' must be [latitude longitude] in degrees, or ' ...
        '[latitude longitude elevation] with the elevation in metres: latitude from -90 to 90, longitude from ' ...
        '-180 to below 360, not a 1x2 double.']
    'brelk.Sequence(steps, ''Site'', [1 2 3 4])', ['Option ''Site'' must be [latitude longitude] in degrees, or ' ...
        '[latitude longitude elevation] with the elevation in metres: latitude from -90 to 90, longitude from ' ...
        '-180 to below 360, not a 1x4 double.']
    'brelk.Sequence(steps, ''Site'', [48 NaN])', ['Option ''Site'' must be [latitude longitude] in degrees, or ' ...
        '[latitude longitude elevation] with the elevation in metres: latitude from -90 to 90, longitude from ' ...
        '-180 to below 360, not a 1x2 double.']
    'brelk.Sequence(steps, ''Twilight'', ''dark'')', ['Option ''Twilight'' must be ''civil'' or ''nautical'' or ' ...
                                                     '''astronomical'', not ''dark''.']
    'brelk.Sequence(steps, ''CoolLead'', -1)', 'Option ''CoolLead'' must be a finite real scalar of 0 or more, not -1.'
    'brelk.Sequence(steps, ''Tolerance'', 0)', 'Option ''Tolerance'' must be a finite real scalar above 0, not 0.'
    'brelk.Sequence(steps, ''Tolerance'', ''1'')', 'Option ''Tolerance'' must be a finite real scalar above 0, not ''1''.'
    'brelk.Sequence(steps, ''CoolingTimeout'', Inf)', 'Option ''CoolingTimeout'' must be a finite real scalar above 0, not Inf.'
    'brelk.Sequence(steps, ''EventFcn'', ''disp'')', 'Option ''EventFcn'' must be a function handle, or [] for none, not ''disp''.'
    'brelk.Sequence(steps, ''EventFcn'', {@disp})', 'Option ''EventFcn'' must be a function handle, or [] for none, not a 1x1 cell.'
    'brelk.Sequence(steps, ''Heartbeat'', 7)', 'Option ''Heartbeat'' must be a non-empty char row or string scalar, not 7.'
    'brelk.Sequence(steps, ''Heartbeat'', tempdir())', '^Option ''Heartbeat'' must name a file, not the folder /.*\.$'
    'brelk.Sequence(steps, ''MaxHumidity'', 101)', 'Option ''MaxHumidity'' must be a real scalar from 0 to 100, not 101.'
    'brelk.Sequence(steps, ''MaxHumidity'', true)', 'Option ''MaxHumidity'' must be a real scalar from 0 to 100, not logical true.'
    'brelk.Sequence(steps, ''OnHumid'', ''pause'')', 'Option ''OnHumid'' must be ''warn'' or ''stop'', not ''pause''.'
    'brelk.Sequence(steps, ''CoolingTimeout'', -5)', 'Option ''CoolingTimeout'' must be a finite real scalar above 0, not -5.'
    'brelk.Sequence(steps, ''StartAt'', ''2026-02-30T20:00:00Z'')', ['Option ''StartAt'' must be ''dusk'', ''dawn'' or a ' ...
                                    'UTC time as ISO 8601 text, such as ''2026-12-10T21:30:00Z'', not ''2026-02-30T20:00:00Z''.']
    'brelk.Sequence(steps, ''StartAt'', ''dusk''.'')', ['Option ''StartAt'' must be ''dusk'', ''dawn'' or a UTC time ' ...
                                    'as ISO 8601 text, such as ''2026-12-10T21:30:00Z'', not a 4x1 char.']
    'brelk.Sequence(steps, ''Journal'', journal, ''Heartbeat'', journal)', ['^Option ''Heartbeat'' names /.*\.jsonl, ' ...
                                    'the journal''s own file: the heartbeat is rewritten whole at every beat\.$']
    'brelk.Sequence(steps, ''Journal'', journal, ''Heartbeat'', [journal ''.lock''])', ['^Option ''Heartbeat'' names ' ...
                                    '/.*\.jsonl\.lock, the journal''s own file: the heartbeat is rewritten whole at every beat\.$']
  };
  journal = [tempname() '.jsonl'];
  brelk_refused(refused, 'brelk:Sequence:invalidValue');
  check(exist(journal, 'file'), 0, 'a journal refused is never made');
  seq = brelk.Sequence(steps, 'Repeat', Inf, 'startat', brelk_string('DUSK'), 'EndAt', brelk_string(at), ...
                       'Site', [48; 11; 500], 'Twilight', 'Civil', 'CoolLead', 0);
  check({seq.Options.Repeat, seq.Options.StartAt, seq.Options.EndAt, seq.Options.Site, seq.Options.Twilight, ...
         seq.Options.CoolLead, seq.Remaining, seq.Cycle}, {Inf, 'dusk', at, [48 11 500], 'civil', 0, Inf, 1}, ...
        'as kept');
  defaults = brelk.Sequence(steps).Options;
  check({defaults.Repeat, defaults.StartAt, defaults.EndAt, defaults.Site, defaults.Twilight, defaults.CoolLead}, ...
        {1, [], [], [], 'astronomical', []}, 'the defaults');

  % Checked on the camera's clock as run begins: a site whose sun never
  % sets that far, and bounds that end before they start, send nothing.
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-06-21T12:00:00Z');
  brelk_sdk_calls();
  polar = brelk.Sequence({[], 60, 1}, 'StartAt', 'dusk', 'EndAt', 'dawn', 'Site', [70 20], 'CoolTo', -10);
  [identifier, message] = brelk_error('polar.run(cam)');
  check({identifier, message}, {'brelk:Sequence:invalidValue', ['The sun does not reach astronomical twilight''s ' ...
        'depth at the site [70 20] within two days of 2026-06-21T12:00:00Z: no dusk to start or end at; give ' ...
        '''StartAt'' and ''EndAt'' as times.']}, 'a polar summer');
  backwards = brelk.Sequence({[], 60, 1}, 'StartAt', 'dawn', 'EndAt', 'dusk', 'Site', [48 11]);
  [identifier, message] = brelk_error('backwards.run(cam)');
  [dusk, dawn] = brelk.twilight([48 11], '2026-06-21T12:00:00Z');
  check({identifier, message}, {'brelk:Sequence:invalidValue', sprintf(['''EndAt'' (%s) must come after ' ...
        '''StartAt'' (%s).'], dusk, dawn)}, 'dawn to dusk');
  check({brelk_sent(), polar.State, backwards.State}, {cell(0, 1), 'pending', 'pending'}, 'nothing sent');
end

function cycles_interleave_and_resume_in_their_cycle
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-13T20:00:00Z');
  cam.FilterWheel.Names(1:2) = {'L', 'R'};
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  seen = {};
  seq = brelk.Sequence({'L', 10, 1; 'R', 20, 2}, 'Repeat', 3, 'Journal', file, 'AtEnd', 'none', ...
                       'ProgressFcn', @(info) record_progress(info));
  check({seq.Done, seq.Remaining, seq.Cycle}, {[0; 0], [3; 6], 1}, 'before');
  seq.run(cam);
  frames = seq.Frames;
  check([frames.Step; frames.Index; frames.Cycle], [1 2 2 1 2 2 1 2 2; 1 1 2 1 1 2 1 1 2; 1 1 1 2 2 2 3 3 3], ...
        'cycle after cycle, each step in turn');
  check({seq.State, seq.Done, seq.Remaining, seq.Cycle}, {'done', [3; 6], [0; 0], 3}, 'done');
  info = seen{4};
  check({info.Cycle, info.Cycles, info.FramesDone, info.FramesTotal, info.TimeLeft}, {2, 3, 3, 9, 100}, ...
        'the progress of the first frame of cycle 2');
  events = brelk.readLog(file);
  own = events(strcmp({events.Event}, 'sequence'));
  check(own(1).Repeat, 3, 'the plan');
  exposed = events(strcmp({events.Event}, 'exposure'));
  check([exposed.Cycle], [1 1 1 2 2 2 3 3 3], 'the exposures'' lines');

  % The session dies in cycle 2 after its first frame: resume goes on with
  % R 1 and R 2 of cycle 2, then cycle 3.
  lines = strsplit(fileread(file), char(10));
  fourth = find(~cellfun('isempty', regexp(lines, '"Event":"exposure"', 'once')), 4);
  cut = [tempname() '.jsonl'];
  cleanup2 = onCleanup(@() delete(cut));
  fid = fopen(cut, 'w');
  fprintf(fid, '%s\n', lines{1:fourth(end)});
  fclose(fid);
  again = brelk.Sequence.resume(cut, 'ProgressFcn', []);
  check({again.State, again.Done, again.Remaining, again.Cycle}, {'stopped', [2; 2], [1; 4], 2}, 'resumed in cycle 2');
  again.run(cam);
  new = again.Frames(5:end);
  check([new.Step; new.Index; new.Cycle], [2 2 1 2 2; 1 2 1 1 2; 2 2 3 3 3], 'the cycle it was in, then the next');
  check({again.State, again.Done}, {'done', [3; 6]}, 'all of it');

  % A journal of a plan without cycles (its plan and lines have none)
  % resumes as one cycle.
  old = strrep(strrep(fileread(cut), ',"Repeat":3', ''), ',"Cycle":1', '');
  old = regexprep(old, '\n[^\n]*"Cycle":[23][^\n]*', '');
  fid = fopen(cut, 'w');
  fprintf(fid, '%s', old);
  fclose(fid);
  plain = brelk.Sequence.resume(cut);
  check({plain.Options.Repeat, plain.Done, plain.Remaining, plain.Cycle, [plain.Frames.Cycle]}, ...
        {1, [1; 2], [0; 0], 1, [1 1 1]}, 'a journal without cycles');

  delete(cam);  % the callbacks hold this workspace: the camera would outlive the test

  function record_progress(info)
    seen{end + 1} = info;
  end
end

function a_night_from_dusk_to_dawn
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-13T12:00:00Z');
  cam.FilterWheel.Names(1:2) = {'L', 'R'};
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  site = [48.1 11.6];
  [dusk, dawn] = brelk.twilight(site, '2026-12-13T12:00:00Z', 'astronomical');
  lines = {};
  seq = brelk.Sequence({'L', 300, 1; 'R', 300, 1}, 'Repeat', Inf, 'StartAt', 'dusk', 'EndAt', 'dawn', ...
                       'Site', site, 'CoolTo', -10, 'CoolingRate', 2, 'Journal', file, ...
                       'ProgressFcn', @(info) keep(info));
  seq.run(cam);
  seconds = @(text) (datenum(text, 'yyyy-mm-ddTHH:MM:SS') - 719529) * 86400;
  frames = seq.Frames;
  starts = arrayfun(@(f) seconds(f.Start(1:19)) + str2double(f.Start(20:23)), frames)';
  ends = starts + [frames.Elapsed];
  check({min(starts) >= seconds(dusk(1:19)), max(ends) <= seconds(dawn(1:19))}, {true, true}, ...
        'every frame between dusk and dawn');
  check(seconds(dawn(1:19)) - max(ends) < 301, true, 'frames until the next would not end by dawn');
  check(min(starts) - seconds(dusk(1:19)) < 2, true, 'the first frame at dusk');
  check({unique({frames.Result}), [frames(1:4).Step], [frames(1:4).Cycle], seq.State}, ...
        {{'completed'}, [1 2 1 2], [1 1 2 2], 'stopped'}, 'L, R, L, R... until dawn');

  events = brelk.readLog(file);
  cooler = events(strcmp({events.Event}, 'state') & strcmp({events.Part}, 'cooler'));
  % The ramp from 20 C to -10 C at 2 C a minute is 15 minutes: 25 minutes of lead.
  check({cooler(1).State, cooler(1).UTC(1:19)}, {'regulating', datestr((seconds(dusk(1:19)) - 1500) / 86400 + 719529, ...
        'yyyy-mm-ddTHH:MM:SS')}, 'the cooling began CoolLead before dusk');
  own = events(strcmp({events.Event}, 'sequence'));
  wait = own(strcmp({own.What}, 'wait'));
  check({wait.For, wait.Until, wait.CoolAt}, {'StartAt', dusk, cooler(1).UTC([1:19 end])}, 'the wait''s line');
  last = own(end);
  check({last.What, last.State, last.Reason, last.EndAt}, {'state', 'stopped', 'EndAt', dawn}, 'the state line says why');
  check({lines{1}.Operation, lines{1}.Sky, lines{1}.Until, lines{1}.CoolTo, lines{2}.Operation}, ...
        {'wait', 'dusk', dusk, -10, 'sequence'}, 'the wait told, then the frames');
  check(round(lines{1}.Seconds), round(seconds(dusk(1:19)) - seconds('2026-12-13T12:00:00')), 'seconds to wait');
  temperatures = events(strcmp({events.Event}, 'temperature'));
  gaps = diff(cellfun(@(t) seconds(t(1:19)), {temperatures.UTC}));
  check(max(gaps) <= 31, true, 'the temperature read through the wait');

  delete(cam);  % the callbacks hold this workspace: the camera would outlive the test

  function keep(info)
    lines{end + 1} = info;
  end
end

function a_run_begun_late_or_in_the_dark
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-13T12:00:00Z');
  brelk_sdk_calls();
  late = brelk.Sequence({[], 60, 2}, 'EndAt', '2026-12-13T11:00:00Z', 'CoolTo', -10, 'AtEnd', 'none');
  text = evalc('late.run(cam)');
  check({text, late.State, late.Done, brelk_sent()}, ...
        {sprintf('SIM-MONO: ''EndAt'' 2026-12-13T11:00:00Z has passed: nothing to do; the night ends.\n'), ...
         'stopped', 0, cell(0, 1)}, 'after its end: nothing to do, nothing sent');

  % Begun at 22:00, when it is dark already: the night starts now.
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-13T22:00:00Z');
  dark = brelk.Sequence({[], 60, 2}, 'StartAt', 'dusk', 'EndAt', 'dawn', 'Site', [48.1 11.6], 'AtEnd', 'none', ...
                        'ProgressFcn', []);
  dark.run(cam);
  check({dark.State, {dark.Frames.Start}}, {'done', {'2026-12-13T22:00:00.000Z', '2026-12-13T22:01:00.000Z'}}, ...
        'in the dark: at once');
end

function a_sensor_that_drifts_out_of_tolerance
  % The air warms by 10 C as frame 3 starts: the cooler can no longer hold
  % -10 C (35 C below ambient at most), the sensor drifts up, and frame 4
  % waits for it until the stall rule ends the wait.
  for onStall = {'stop', 'continue'}
    brelk_test_reset();
    cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-13T20:00:00Z');
    file = [tempname() '.jsonl'];
    cleanup = onCleanup(@() delete(file));
    seq = brelk.Sequence({[], 60, 6}, 'CoolTo', -10, 'OnStall', onStall{1}, 'AtEnd', 'none', 'Journal', file, ...
                         'ProgressFcn', @(info) warm_air(info));
    [identifier, message] = brelk_error('seq.run(cam)');
    frames = seq.Frames;
    events = brelk.readLog(file);
    own = events(strcmp({events.Event}, 'sequence'));
    stall = own(strcmp({own.What}, 'stall'));
    check({numel(stall), stall(1).Target, stall(1).Temperature > -9}, {1, -10, true}, '%s: the stall', onStall{1});
    starts = [frames.TemperatureStart];
    if strcmp(onStall{1}, 'stop')
      check({identifier, seq.State, numel(frames), max(abs(starts + 10)) <= 1}, ...
            {'brelk:Camera:temperatureNotReached', 'stopped', 3, true}, 'stop: no frame out of tolerance');
      check(message, stall.Message, 'stop: the stall raised');
    else
      check({identifier, seq.State, [frames.OutOfTolerance]}, {'', 'done', logical([0 0 0 1 1 1])}, ...
            'continue: the frames taken out of tolerance say so');
      check(abs(starts(4:6) + 10) > 1, true(1, 3), 'out of tolerance indeed');
      exposed = events(strcmp({events.Event}, 'exposure'));
      check({isfield(exposed, 'OutOfTolerance'), exposed(4).OutOfTolerance, exposed(3).OutOfTolerance}, ...
            {true, true, []}, 'the exposures'' lines');
      again = brelk.Sequence.resume(file);
      check([again.Frames.OutOfTolerance], logical([0 0 0 1 1 1]), 'read back');
    end
    delete(cam);
    clear cleanup;
  end

  % A cooling that would outlast 'CoolingTimeout' stops the run, untried.
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-13T20:00:00Z');
  slow = brelk.Sequence({[], 60, 1}, 'CoolTo', -10, 'CoolingRate', 0.5, 'CoolingTimeout', 600, 'AtEnd', 'none', ...
                        'ProgressFcn', []);
  t0 = brelksim('now');
  [identifier, message] = brelk_error('slow.run(cam)');
  check({identifier, slow.State, slow.Done, round(brelksim('now') - t0)}, ...
        {'brelk:Camera:timeout', 'stopped', 0, 600}, 'a typo in the rate');
  check(isempty(strfind(message, '600')), false, 'the timeout named: %s', message);

  delete(cam);  % the callbacks hold this workspace: the camera would outlive the test

  function warm_air(info)
    if info.Frame == 3 && info.Attempt == 1
      brelksim('ambient', 'SIM-MONO', 30);
    end
  end
end

function the_owner_is_told_in_order_and_the_heartbeat_is_whole
  % A wheel fault and a dropout ridden out, as an unattended night meets
  % them: each told to EventFcn, in order, while the heartbeat is read as a
  % watchdog would, at every call.
  brelk_test_reset();
  clock = brelk_test_clock();
  cam = brelk_camera('SIM-MONO', 'Clock', @() clock.read(), 'StartTime', '2026-12-13T20:00:00Z');
  cam.FilterWheel.Names{1} = 'L';
  cam.FilterWheel.moveTo(2);
  cam.TemperatureSetpoint = -10;
  brelksim('advance', 600);
  heart = [tempname() '.json'];
  cleanup = onCleanup(@() delete(heart));
  told = {};
  beats = {};
  seq = brelk.Sequence({'L', 60, 3}, 'CoolTo', -10, 'Heartbeat', heart, 'EventFcn', @(e) tell(e), ...
                       'ProgressFcn', @(info) frame(info));
  brelksim('script', 'SetBRELKCCDParam', 17, -1, 1);
  lastwarn('');
  seq.run(cam);
  events = cellfun(@(e) e.Event, told, 'UniformOutput', false);
  check(events, {'started', 'retry', 'retry', 'retry', 'reconnect', 'ended'}, 'the events in order');
  first = told{1};
  check({first.UTC, first.Camera, first.Message, first.FramesLeft, first.StartAt, first.EndAt}, ...
        {'2026-12-13T20:10:01Z', 'SIM-MONO', 'SIM-MONO: the night began, 3 frames.', 3, '', ''}, 'started');
  retry = told{2};
  check({retry.For, retry.Step, retry.Index, retry.Attempt, retry.Identifier}, ...
        {'frame', 1, 1, 2, 'brelk:FilterWheel:sdkFailed'}, 'a retry''s fields');
  check(strncmp(retry.Message, 'SIM-MONO: frame 1 of step 1 failed (', 36), true, 'a retry told: %s', retry.Message);
  check({told{5}.Message, told{5}.Identifier}, {'SIM-MONO was opened again after it dropped out.', ...
        'brelk:Camera:notConnected'}, 'the reconnect');
  last = told{end};
  check({last.State, last.FramesDone, last.Message}, {'done', 3, 'SIM-MONO: the night ended done, 3 frames taken.'}, ...
        'ended');
  % Every beat read was one whole object, and none was left half-written.
  check(all(cellfun(@isstruct, beats)), true, 'every beat whole');
  check(numel(dir([heart '*'])), 1, 'nothing beside it');
  beat = jsondecode(fileread(heart));
  check({beat.Camera, beat.State, beat.FramesDone, beat.FramesLeft, beat.Cycle}, {'SIM-MONO', 'done', 3, 0, 1}, ...
        'the last beat');
  check(isnumeric(beat.Temperature) && isnumeric(beat.Power), true, 'the sensor in the beat');
  mid = beats{2};
  check({mid.State, mid.FramesLeft, isempty(mid.Temperature)}, {'running', 3, false}, 'a beat mid-night');
  times = cellfun(@(b) (datenum(b.UTC(1:19), 'yyyy-mm-ddTHH:MM:SS') - 719529) * 86400, beats);
  check(all(diff(times) >= 0), true, 'in time order');

  % An EventFcn that fails is a warning: the night goes on.
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO');
  broken = brelk.Sequence({[], 1, 2}, 'EventFcn', @(e) error('mail:down', 'no route to the mail server'), ...
                          'AtEnd', 'none', 'ProgressFcn', []);
  lastwarn('');
  broken.run(cam);
  [message, identifier] = lastwarn();
  check({broken.State, identifier, message}, {'done', 'brelk:Sequence:eventFcnFailed', ...
        'EventFcn raised an error on ''ended'': no route to the mail server'}, 'a failing EventFcn');

  delete(cam);  % the callbacks hold this workspace: the camera would outlive the test

  function tell(e)
    told{end + 1} = e;
    read_beat();
  end

  function frame(info)
    drop_out(info);
    read_beat();
  end

  function drop_out(info)
    if info.Frame == 2 && info.Attempt == 1
      clock.when(brelksim('now') + 10, @() brelksim('script', 'OpenBRELKCCD', 0, 6));
    end
  end

  function read_beat()
    if exist(heart, 'file')
      try
        beats{end + 1} = jsondecode(fileread(heart));
      catch err
        beats{end + 1} = err.message;
      end
    end
  end
end

function a_heartbeat_that_cannot_be_written_is_said_once
  % The night goes on without its heartbeat: a warning naming the file and
  % the system's reason, one journal line and one event for the owner, not
  % one a beat; the frame under way as it fails still counts, and a beat
  % the disk takes again is written again.
  cases = {  % what goes wrong, at the simulator's second, the reason, the events told
    'the folder vanishes in frame 2''s exposure', 150, 'No such file or directory', {'started', 'heartbeatFailed', 'ended'}
    'a read-only disk for the first 6 beats', 0, 'Read-only file system', {'heartbeatFailed', 'started', 'ended'}};
  for k = 1:size(cases, 1)
    brelk_test_reset();
    clock = brelk_test_clock();
    cam = brelk_camera('SIM-MONO', 'Clock', @() clock.read(), 'StartTime', '2026-12-13T20:00:00Z');
    closing = onCleanup(@() delete(cam));  % a failed check must not leave it open for the next test
    folder = tempname();
    mkdir(folder);
    heart = fullfile(folder, 'beat.json');
    file = [tempname() '.jsonl'];
    cleanup = onCleanup(@() remove(folder, file));
    told = {};
    seq = brelk.Sequence({[], 120, 3}, 'Journal', file, 'Heartbeat', heart, 'AtEnd', 'none', 'ProgressFcn', [], ...
                         'EventFcn', @(e) tell(e));
    if cases{k, 2} > 0
      clock.when(brelksim('now') + cases{k, 2}, @() remove(folder));
    else
      brelkfile('script', 'replace', 'EROFS', 6);
    end
    lastwarn('');
    text = evalc('seq.run(cam);');
    brelkfile('unscript');
    said = sprintf('Writing the heartbeat %s failed: %s', heart, cases{k, 3});
    [message, identifier] = lastwarn();
    check({identifier, message}, {'brelk:Sequence:heartbeatFailed', said}, '%s: warned', cases{k, 1});
    if brelk_warnings_shown()
      check(numel(strfind(text, 'Writing the heartbeat')), 1, '%s: warned once', cases{k, 1});
    end
    events = brelk.readLog(file);
    own = events(strcmp({events.Event}, 'sequence'));
    noted = own(strcmp({own.What}, 'heartbeat'));
    check(numel(noted), 1, '%s: in the journal once', cases{k, 1});
    check({noted.Heartbeat, noted.Reason}, {heart, cases{k, 3}}, '%s: the journal''s line', cases{k, 1});
    names = cellfun(@(e) e.Event, told, 'UniformOutput', false);
    failed = told{strcmp(names, 'heartbeatFailed')};
    check({names, failed.Heartbeat, failed.Reason, failed.Message}, {cases{k, 4}, heart, ...
          cases{k, 3}, sprintf('SIM-MONO: writing the heartbeat %s failed: %s. The night goes on.', heart, ...
          cases{k, 3})}, '%s: the owner told once', cases{k, 1});
    frames = seq.Frames;
    check({seq.State, seq.Done, {frames.Result}, [frames.Index]}, {'done', 3, repmat({'completed'}, 1, 3), 1:3}, ...
          '%s: every frame once', cases{k, 1});
    if exist(folder, 'dir')
      again = brelk.Sequence.resume(file);
    else
      % The folder gone, as with a reboot: the plan's heartbeat is refused,
      % and one given to resume replaces it unread.
      [identifier, message] = brelk_error('brelk.Sequence.resume(file)');
      check(identifier, 'brelk:Sequence:invalidValue', '%s: resumed with its heartbeat''s folder gone: %s', ...
            cases{k, 1}, message);
      again = brelk.Sequence.resume(file, 'heartbeat', []);
      check(again.Options.Heartbeat, [], '%s: the heartbeat given to resume', cases{k, 1});
      mkdir(folder);
    end
    check({again.State, again.Done}, {'done', 3}, '%s: the journal resumes as done', cases{k, 1});
    if cases{k, 2} == 0
      beat = jsondecode(fileread(heart));
      check({beat.State, beat.FramesDone}, {'done', 3}, 'the beat written again once the disk takes it');
    end
    clear closing cleanup;  % the callbacks hold this workspace: the camera would outlive the test
  end

  function tell(e)
    told{end + 1} = e;
  end
end

function remove(folder, file)
  confirm_recursive_rmdir(false, 'local');
  if exist(folder, 'dir')
    rmdir(folder, 's');
  end
  if nargin > 1 && exist(file, 'file')
    delete(file);
  end
end

function a_damp_sensor_warns_or_stops
  % SIM-MONO reads no humidity: refused before anything is sent.
  brelk_test_reset();
  mono = brelk_camera('SIM-MONO');
  brelk_sdk_calls();
  guarded = brelk.Sequence({[], 1, 1}, 'MaxHumidity', 60);
  [identifier, message] = brelk_error('guarded.run(mono)');
  check({identifier, message, isempty(brelk_sent()), guarded.State}, {'brelk:Sequence:invalidValue', ['Option ' ...
        '''MaxHumidity'' needs a camera that reads its humidity, and SIM-MONO has no humidity sensor.'], true, 'pending'}, ...
        'no humidity sensor');

  % SIM-COLOR reads 45 %; the air turns damp (80 %) as frame 2 is tried.
  for onHumid = {'warn', 'stop'}
    brelk_test_reset();
    cam = brelk_camera('SIM-COLOR', 'StartTime', '2026-12-13T20:00:00Z');
    file = [tempname() '.jsonl'];
    cleanup = onCleanup(@() delete(file));
    told = {};
    seq = brelk.Sequence({[], 10, 3}, 'MaxHumidity', 60, 'OnHumid', onHumid{1}, 'Journal', file, 'AtEnd', 'none', ...
                         'ProgressFcn', @(info) damp_air(info), 'EventFcn', @(e) tell(e));
    seq.run(cam);
    events = brelk.readLog(file);
    own = events(strcmp({events.Event}, 'sequence'));
    humid = own(strcmp({own.What}, 'humidity'));
    check({numel(humid), humid(1).Humidity, humid(1).MaxHumidity, humid(1).OnHumid}, {1, 80, 60, onHumid{1}}, ...
          '%s: recorded once', onHumid{1});
    names = cellfun(@(e) e.Event, told, 'UniformOutput', false);
    check(names, {'started', 'humidity', 'ended'}, '%s: told', onHumid{1});
    last = own(end);
    if strcmp(onHumid{1}, 'warn')
      check({seq.State, seq.Done, told{2}.Message}, {'done', 3, ...
            'SIM-COLOR: the humidity reads 80%, above 60%: the frames go on.'}, 'warn: the frames go on');
    else
      check({seq.State, seq.Done, last.State, last.Reason, last.Humidity, last.MaxHumidity, told{3}.Message}, ...
            {'stopped', 1, 'stopped', 'MaxHumidity', 80, 60, ...
             'SIM-COLOR: the night ended stopped: the humidity read 80%, above 60%, 1 frame taken.'}, ...
            'stop: no frame in the damp');
    end
    delete(cam);
    clear cleanup;
  end

  delete(mono);  % the callbacks hold this workspace: the cameras would outlive the test

  function damp_air(info)
    if info.Frame == 2 && info.Attempt == 1
      brelksim('humidity', 'SIM-COLOR', 80);
    end
  end

  function tell(e)
    told{end + 1} = e;
  end
end

function each_step_sets_its_camera_settings
  refused = {  % code, message
    'brelk.Sequence({[], 1, 1, struct(''Exposure'', 3)})', ['Step 1''s settings names ''Exposure'', which is no ' ...
        'setting of brelk.Camera; the settings are Gain, Offset, Brightness, Contrast, Traffic, Gamma, DDR, ROI, ' ...
        'WhiteBalanceRed, WhiteBalanceGreen, WhiteBalanceBlue.']
    'brelk.Sequence({[], 1, 1, []; [], 1, 1, struct(''Gain'', ''x'')})', 'Step 2''s Gain must be a finite real scalar, not ''x''.'
    'brelk.Sequence({[], 1, 1, 5})', ['Step 1''s settings must be a struct of camera settings, such as ' ...
                                     'struct(''Gain'', 30), or [] for none, not 5.']
    'brelk.Sequence({[], 1, 1, struct(''ROI'', [0 0 10])})', ['Step 1''s ROI must be a vector of 4 whole numbers, ' ...
                                                              '[x y width height], not a 1x3 double.']
    'brelk.Sequence({[], 1, 1, struct(''DDR'', 2)})', 'Step 1''s DDR must be true or false, not 2.'
  };
  brelk_refused(refused, 'brelk:Sequence:invalidValue');
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO');
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  seq = brelk.Sequence({[], 1, 2, struct('Gain', 30, 'ROI', [0 0 100 100]); [], 1, 1, []; ...
                        [], 2, 1, struct('Gain', 60)}, 'Journal', file, 'AtEnd', 'none', 'ProgressFcn', []);
  brelk_sdk_calls();
  seq.run(cam);
  sent = brelk_sent();
  check(sent(~cellfun('isempty', regexp(sent, '^SetBRELKCCD(Param\(6|Resolution)', 'once'))), ...
        {'SetBRELKCCDParam(6, 30)'; 'SetBRELKCCDResolution(0, 0, 100, 100)'; 'SetBRELKCCDParam(6, 60)'}, ...
        'set where they differ, once');
  check({[seq.Frames.Gain], seq.Frames(3).ROI, seq.State}, {[30 30 30 60], [0 0 100 100], 'done'}, ...
        'each record holds what was set');
  again = brelk.Sequence.resume(file);
  check(again.Steps(:, 4)', {struct('Gain', 30, 'ROI', [0 0 100 100]), [], struct('Gain', 60)}, 'kept in the plan');

  % A gain the camera refuses: a frame fault, tried again, then raised.
  refusing = brelk.Sequence({[], 1, 1, struct('Gain', 500)}, 'Retries', 1, 'RetryPause', 0, 'AtEnd', 'none', ...
                            'ProgressFcn', []);
  [identifier, message] = brelk_error('refusing.run(cam)');
  check({identifier, message, refusing.State, refusing.Done}, {'brelk:Camera:sdkFailed', ['The camera did not take ' ...
        'the gain 500. BRELK_6_SetGain(''SIM-MONO'', 500): Set camera gain failed.'], 'failed', 0}, 'refused');
end

function darks_match_the_frames_of_a_journal
  brelk_test_reset();
  cam = brelk_camera('SIM-MONO');
  cam.FilterWheel.Names(1:3) = {'L', 'R', 'dark'};
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  seq = brelk.Sequence({'L', 1, 2, struct('Gain', 30); 'R', 2, 1, struct('Gain', 60); ...
                        'L', 1, 1, struct('Gain', 30)}, 'Journal', file, 'CoolTo', -10, 'AtEnd', 'none', ...
                       'ProgressFcn', []);
  seq.run(cam);
  % The night's last step taken at -14 C, as a night resumed colder would.
  lines = strsplit(fileread(file), char(10));
  last = ~cellfun('isempty', regexp(lines, '"Event":"exposure".*"Step":3', 'once'));
  lines(last) = strrep(lines(last), '"Setpoint":-10', '"Setpoint":-14');
  fid = fopen(file, 'w');
  fprintf(fid, '%s\n', lines{1:end - 1});
  fclose(fid);
  seqs = brelk.Sequence.darksFor(file, 5);
  check({size(seqs), class(seqs)}, {[1 2], 'brelk.Sequence'}, 'one sequence per setpoint');
  check({seqs(1).Options.CoolTo, seqs(1).Steps, seqs(1).State}, {-10, {'dark', 1, 5, struct('Gain', 30); ...
        'dark', 2, 5, struct('Gain', 60)}, 'pending'}, 'at -10 C: each time and gain once, through the wheel''s dark');
  check({seqs(2).Options.CoolTo, seqs(2).Steps}, {-14, {'dark', 1, 5, struct('Gain', 30)}}, 'at -14 C');
  seqs(2).run(cam);
  check({seqs(2).State, [seqs(2).Frames.Gain], {seqs(2).Frames.Filter}}, {'done', [30 30 30 30 30], ...
        repmat({'dark'}, 1, 5)}, 'the darks taken');

  % Without a dark filter: no move (cover the telescope); frames taken
  % without a setpoint give a sequence that leaves the cooler alone.
  brelk_test_reset();
  colour = brelk_camera('SIM-COLOR');
  plain = [tempname() '.jsonl'];
  cleanup2 = onCleanup(@() delete(plain));
  night = brelk.Sequence({[], 0.5, 2}, 'Journal', plain, 'AtEnd', 'none', 'ProgressFcn', []);
  night.run(colour);
  darks = brelk.Sequence.darksFor(plain, 3);
  check({numel(darks), darks.Steps, darks.Options.CoolTo}, {1, {[], 0.5, 3, []}, []}, 'no wheel, no setpoint');
  refused = {
    'brelk.Sequence.darksFor(plain)', 'darksFor needs the journal and the count: brelk.Sequence.darksFor(''night.jsonl'', 20).'
    'brelk.Sequence.darksFor(plain, 0)', 'The count must be a whole number from 1 to 1000000, not 0.'
    'brelk.Sequence.darksFor(42, 1)', 'The journal must be a non-empty char row or string scalar, not 42.'
  };
  brelk_refused(refused, 'brelk:Sequence:invalidValue');
end
