function tests = test_sequence_faults
% brelk.Sequence under what a bad night does: the camera reset mid-frame,
% the wheel turned by hand, two Ctrl-Cs, a second runner on the journal, a
% journal that cannot be written, a killed session's lock, another camera;
% and the plans and cameras refused before anything is sent.
  tests = {@a_camera_reset_mid_frame_is_reconnected_and_the_frame_taken_again, ...
           @the_wheel_turned_by_hand_is_turned_back, @a_frame_at_another_slot_does_not_count, ...
           @two_ctrl_cs_leave_the_cooler_at_its_setpoint, @refused_before_anything_is_sent, ...
           @resume_on_another_camera_or_wheel_is_refused, @one_runner_per_journal, ...
           @a_cut_plan_leaves_no_journal_stuck, @the_journal_line_format, ...
           @a_close_that_fails_is_in_the_last_state, @a_full_disk_stops_the_night_and_resume_takes_no_frame_twice, ...
           @a_killed_sessions_lock_is_taken_over_and_recorded};
end

% Closed and released behind the layer's back 10 s into the first frame,
% as in a power blip: the camera answers again at the next call, as one just
% opened. The frame is not done (its time passed, but no camera was there to
% finish it); the camera is reconnected, the sensor waited for, the frame
% taken again; every exposure line names its step, index and attempt.
function a_camera_reset_mid_frame_is_reconnected_and_the_frame_taken_again
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  clock = brelk_test_clock();
  cam = brelk_camera('SIM-MONO', 'Clock', @() clock.read());
  cam.FilterWheel.Names(1:2) = {'L', 'Ha'};
  reset = @() evalc('BRELK_11_CloseCamera(''SIM-MONO'')');
  seq = brelk.Sequence({'L', 60, 2}, 'CoolTo', -10, 'Journal', file, ...
                       'ProgressFcn', @(info) when_frame(info, 1, 1, @() clock.when(brelksim('now') + 10, reset)));
  brelk_sdk_calls();
  seq.run(cam);
  check({seq.State, seq.Done, {seq.Frames.Result}, [seq.Frames.Index]}, ...
        {'done', 2, {'failed', 'completed', 'completed'}, [1 1 2]}, 'the frame under way lost, taken again');
  sent = brelk_sent();
  from = find(strcmp(sent, 'SetBRELKCCDReadMode(0)'), 1);
  check(sent(from:from + 4), {'SetBRELKCCDReadMode(0)'; 'SetBRELKCCDStreamMode(0)'; 'InitBRELKCCD()'; ...
        'SetBRELKCCDParam(8, 60000000)'; 'SetBRELKCCDParam(18, -10)'}, 'opened again as it was');
  events = brelk.readLog(file);
  retry = events(strcmp({events.Event}, 'sequence') & strcmp({events.What}, 'retry'));
  check({retry.Identifier, retry.Message}, {'brelk:Camera:sdkFailed', ...
        'The sensor''s effective area could not be read. BRELK_7_GetEffective(''SIM-MONO''): Get camera effective area failed.'}, 'why it was tried again');
  check(nnz(strcmp({events.State}, 'reconnected')), 1, 'reconnected once');
  exposures = events(strcmp({events.Event}, 'exposure'));
  check({[exposures.Step; exposures.Index; exposures.Attempt], {exposures.Result}}, ...
        {[1 1 1; 1 1 2; 1 2 1]', {'failed', 'completed', 'completed'}}, 'each exposure names its frame');
  resumed = brelk.Sequence.resume(file);
  check({resumed.Done, resumed.State, {resumed.Frames.Result}}, {2, 'done', {'failed', 'completed', 'completed'}}, ...
        'read back: each frame once');
end

% Between two frames someone turns the wheel to slot 3 (by hand, another
% program): the sequence reads the wheel before each frame and turns it
% back; every frame's record says slot 1.
function the_wheel_turned_by_hand_is_turned_back
  cam = brelk_camera('SIM-MONO');
  cam.FilterWheel.Names(1) = {'L'};
  turn = @() evalc('BRELK_8_SetCFWTarget(''SIM-MONO'', ''2'')');
  seq = brelk.Sequence({'L', 5, 3}, 'ProgressFcn', @(info) when_frame(info, 2, 1, turn), 'AtEnd', 'none');
  brelk_sdk_calls();
  seq.run(cam);
  check({seq.Done, [seq.Frames.Slot], cam.FilterWheel.Position}, {3, [1 1 1], 1}, 'taken at slot 1');
  check(brelk_sent(), {'SetBRELKCCDParam(8, 5000000)'; 'ExpBRELKCCDSingleFrame()'; 'SetBRELKCCDParam(17, 50)'; ...
        'SetBRELKCCDParam(17, 48)'; 'ExpBRELKCCDSingleFrame()'; 'ExpBRELKCCDSingleFrame()'}, ...
        'no move for the first frame, where the wheel was; turned back before the second');
end

% A record naming another slot than the step's never counts, in a run (the
% wheel turned between the sequence's look and the exposure) and on resume.
function a_frame_at_another_slot_does_not_count
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  clock = brelk_test_clock();
  cam = brelk_camera('SIM-MONO', 'Clock', @() clock.read());
  cam.FilterWheel.Names(1:2) = {'L', 'Ha'};
  % The turn lands after the sequence has read the wheel, before the
  % exposure reads it: a reading of the clock or two later.
  turn = @() clock.at(clock.Reads + 2, @() turned_now());
  seq = brelk.Sequence({'L', 5, 2}, 'Journal', file, 'AtEnd', 'none', 'RetryPause', 0, ...
                       'ProgressFcn', @(info) when_frame(info, 2, 1, turn));
  seq.run(cam);
  check({seq.Done, [seq.Frames.Slot], {seq.Frames.Result}}, {2, [1 2 1], {'completed', 'completed', 'completed'}}, ...
        'the frame at slot 2 taken again at slot 1');
  events = brelk.readLog(file);
  retry = events(strcmp({events.Event}, 'sequence') & strcmp({events.What}, 'retry'));
  check({retry.Identifier, retry.Message}, {'brelk:Sequence:wheelMoved', ...
        'Frame 2 of step 1 was taken at slot 2, not 1: the filter wheel was turned.'}, 'why');
  resumed = brelk.Sequence.resume(file);
  check({resumed.Done, [resumed.Frames.Slot]}, {2, [1 2 1]}, 'read back');
  % A journal whose last frame names slot 2: that frame is not done.
  text = fileread(file);
  last = regexp(text, '"Event":"exposure"[^\n]*"Step":1,"Index":2,"Attempt":2', 'start');
  text = [text(1:last - 1), strrep(strrep(text(last:end), '"Filter":"L","Slot":1', '"Filter":"Ha","Slot":2'), ...
          '"State":"done"', '"State":"stopped"')];
  brelk_write_text(file, text);
  resumed = brelk.Sequence.resume(file);
  check({resumed.Done, resumed.Remaining, resumed.State}, {1, 1, 'stopped'}, 'a frame at another slot, not done');
end

% The first Ctrl-C (20 s into the second frame) stops the frames and starts
% the warm-up, saying how to skip it; the second (a minute into the warm-up)
% stops it: the cooler regulates at the setpoint it holds, never switched
% off cold. One error comes out of run, and the journal's last line says
% the state, that the end was cut short, and the cooler's mode and setpoint.
function two_ctrl_cs_leave_the_cooler_at_its_setpoint
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  presses = presses_at([]);
  cam = brelk_camera('SIM-MONO', 'Pause', @(s) press_or_advance(presses, s));
  seq = brelk.Sequence({[], 60, 3}, 'CoolTo', -10, 'CoolingRate', 0, 'Journal', file, ...
                       'ProgressFcn', @(info) when_frame(info, 2, 1, @() presses_at(presses, [20 80])));
  brelk_sdk_calls();
  err = [];
  text = evalc('try, seq.run(cam); catch err, end');
  check(err.identifier, 'Octave:interrupt', 'one Ctrl-C comes out');
  sent = brelk_sent();
  check(any(strcmp(sent, 'SetBRELKCCDParam(16, 0)')), false, 'the cooler never switched off');
  setpoint = cam.TemperatureSetpoint;
  check({seq.State, seq.Done, cam.State, numel(setpoint) == 1 && setpoint > -10 && setpoint < 20}, ...
        {'stopped', 1, 'idle', true}, 'stopped, the warm-up cut short above -10 C');
  check(sent{end}, sprintf('SetBRELKCCDParam(18, %s)', num2str(setpoint)), 'the last setpoint sent is held');
  events = brelk.readLog(file);
  last = events(end);
  check({last.What, last.State, last.EndSkipped, last.Cooler, last.Setpoint}, ...
        {'state', 'stopped', true, 'regulating', setpoint}, 'the journal''s last word');
  check(cam.CoolerState, 'settling', 'regulating');
  check(strsplit(strtrim(text), newline)', {['Ctrl-C: SIM-MONO takes no more frames; its end (''AtEnd'' ''warmup'') ' ...
        'warms the sensor up now: press Ctrl-C again to skip it, leaving the cooler at its setpoint.']; ...
        sprintf('Ctrl-C again: the warm-up stopped; the cooler of SIM-MONO regulates at %g C.', setpoint)}, ...
        'each press says what it did');
end

function refused_before_anything_is_sent
  mono = brelk_camera('SIM-MONO');
  file = [tempname() '.jsonl'];
  brelk_sdk_calls();
  cases = {  % code, identifier, message
    'seq = brelk.Sequence({[], 1e-9, 1}); seq.run(mono)', 'brelk:Sequence:invalidValue', ...
      'Step 1''s seconds must be at least one camera unit of SIM-MONO (1e-06 s), not 1e-09.'
    'seq = brelk.Sequence({[], 1, 1; [], 4e-7, 2}, ''Journal'', file, ''CoolTo'', -10); seq.run(mono)', ...
      'brelk:Sequence:invalidValue', 'Step 2''s seconds must be at least one camera unit of SIM-MONO (1e-06 s), not 4e-07.'
    'brelk.Sequence({[], 1, 1}, ''CoolTo'', -274)', 'brelk:Sequence:invalidValue', ...
      'Option ''CoolTo'' must be a finite real scalar of -273.15 (absolute zero) or more, not -274.'
  };
  brelk_refused(cases);
  check({brelk_sdk_calls(), exist(file, 'file')}, {cell(0, 1), 0}, 'nothing sent, no journal');
  % A closed camera, with a journal and without: refused as it is, the
  % sequence still pending, the journal untouched.
  mono.close();
  brelk_sdk_calls();
  for journal = {{}, {'Journal', file}}
    seq = brelk.Sequence({[], 1, 1}, journal{1}{:});
    [identifier, message] = brelk_error('seq.run(mono)');
    check({identifier, message, seq.State, exist(file, 'file'), exist([file '.lock'], 'file')}, ...
          {'brelk:Camera:closed', 'SIM-MONO has been closed.', 'pending', 0, 0}, 'a closed camera');
  end
  check(brelk_sdk_calls(), cell(0, 1), 'nothing sent to a closed camera');
end

% The journal names the camera and the wheel's names it was written with:
% another camera, or other names, would take frames through other filters.
function resume_on_another_camera_or_wheel_is_refused
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  mono = brelk_camera('SIM-MONO');
  mono.FilterWheel.Names(1:2) = {'L', 'Ha'};
  seq = brelk.Sequence({[], 1, 2}, 'Journal', file, 'AtEnd', 'none', 'ProgressFcn', @(info) stop_at(info, 2));
  brelk_error('seq.run(mono)');
  colour = brelk_camera('SIM-COLOR');
  seq = brelk.Sequence.resume(file);
  brelk_sdk_calls();
  [identifier, message] = brelk_error('seq.run(colour)');
  check({identifier, message}, {'brelk:Sequence:invalidValue', sprintf(['The journal %s was written on the camera ' ...
        'SIM-MONO, not SIM-COLOR and with the wheel''s names L, Ha, 3, 4, 5, 6, 7, not of no filter wheel: resume ' ...
        'it with ''AnyCamera'', true to go on all the same.'], file)}, 'another camera');
  mono.FilterWheel.Names{2} = 'OIII';
  [identifier, message] = brelk_error('seq.run(mono)');
  check({identifier, message}, {'brelk:Sequence:invalidValue', sprintf(['The journal %s was written with the ' ...
        'wheel''s names L, Ha, 3, 4, 5, 6, 7, not L, OIII, 3, 4, 5, 6, 7: resume it with ''AnyCamera'', true to go ' ...
        'on all the same.'], file)}, 'other wheel names');
  check({brelk_sdk_calls(), seq.State}, {cell(0, 1), 'stopped'}, 'nothing sent');
  seq = brelk.Sequence.resume(file, 'AnyCamera', true);
  seq.run(colour);
  check({seq.State, seq.Done}, {'done', 2}, 'gone on when told');
  events = brelk.readLog(file);
  plans = events(strcmp({events.What}, 'plan'));
  check({plans.Camera; plans.Wheel}, {'SIM-MONO', 'SIM-COLOR'; {'L'; 'Ha'; '3'; '4'; '5'; '6'; '7'}, []}, ...
        'each plan names its camera and wheel');
end

% A second runner, in this session or another, is refused while the first
% runs; two sequences made on one journal before either ran cannot both
% run it; the lock is let go at every end.
function one_runner_per_journal
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO');
  box = containers.Map();
  first = brelk.Sequence({[], 1, 2}, 'Journal', file, 'AtEnd', 'none', ...
                         'ProgressFcn', @(info) run_other(box, cam));
  second = brelk.Sequence({[], 1, 3}, 'Journal', file);
  box('second') = second;
  lastwarn('');
  first.run(cam);
  [message, identifier] = lastwarn();
  check({identifier, first.State, second.State}, {'brelk:Sequence:progressFcnFailed', 'done', 'pending'}, ...
        'the second runner refused');
  check(isempty(regexp(message, ['^ProgressFcn raised an error: The journal .* is in use by process \d+ on ' ...
        '.*: one run at a time writes a journal; wait for it to end, or stop it.$'], 'once')), false, message);
  remove(box, 'second');
  [identifier, message] = brelk_error('second.run(cam)');
  check({identifier, message}, {'brelk:Sequence:invalidValue', sprintf(['The journal %s holds a sequence already: ' ...
        'brelk.Sequence.resume(''%s'') goes on with it; give another file for a new one.'], file, file)}, ...
        'made before the first ran, refused once it has');
  check(exist([file '.lock'], 'file'), 0, 'the lock let go');
  resumed = brelk.Sequence.resume(file);
  check({resumed.Done, resumed.State}, {2, 'done'}, 'only the first''s frames');
end

% A journal whose only plan line a killed session cut is not a sequence:
% resume says it holds none, and a new sequence may begin in it.
function a_cut_plan_leaves_no_journal_stuck
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO');
  seq = brelk.Sequence({[], 1, 1}, 'Journal', file, 'AtEnd', 'none', 'ProgressFcn', []);
  seq.run(cam);
  lines = strsplit(fileread(file), newline);
  plan = find(~cellfun(@isempty, strfind(lines, '"What":"plan"')), 1);
  brelk_write_text(file, [strjoin(lines(1:plan - 1), newline), newline, lines{plan}(1:end - 10)]);
  [identifier, message] = brelk_error('brelk.Sequence.resume(file)');
  check({identifier, message}, {'brelk:Sequence:invalidValue', sprintf(['The journal %s holds no sequence plan: ' ...
        'brelk.Sequence(steps, ''Journal'', file) starts one.'], file)}, 'no whole plan');
  seq = brelk.Sequence({[], 2, 1}, 'Journal', file, 'AtEnd', 'none', 'ProgressFcn', []);
  seq.run(cam);
  resumed = brelk.Sequence.resume(file);
  check({resumed.Steps, resumed.Done, resumed.State}, {{[], 2, 1}, 1, 'done'}, 'a new sequence in it');
end

% The plan's Steps is an array for one step too, with the wheel's names;
% a journal of the format before (no Camera, the exposure's frame on the
% 'frame' line before it, a one-step plan's Steps an object) still resumes.
function the_journal_line_format
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO');
  cam.FilterWheel.Names(1:2) = {'L', 'Ha'};
  seq = brelk.Sequence({'Ha', 1, 2}, 'Journal', file, 'AtEnd', 'none', 'ProgressFcn', []);
  seq.run(cam);
  text = fileread(file);
  check(isempty(regexp(text, '"Event":"sequence","Camera":"SIM-MONO",("Format":2,)?"What":"plan","Steps":\[\{"Filter":"Ha","Seconds":1,"Count":2\}\],"Wheel":\["L","Ha","3","4","5","6","7"\],', 'once')), ...
        false, 'Steps an array, Wheel the names');
  old = {
    '{"Time":0,"UTC":"2026-12-10T21:00:00.000Z","Event":"sequence","What":"plan","Steps":{"Filter":"Ha","Seconds":1,"Count":2},"CoolTo":null,"CoolingRate":0,"Retries":2,"RetryPause":30,"OnStall":"stop","AtEnd":"none"}'
    '{"Time":0,"UTC":"2026-12-10T21:00:00.000Z","Event":"sequence","What":"state","State":"running"}'
    '{"Time":1,"UTC":"2026-12-10T21:00:01.000Z","Event":"sequence","What":"frame","Step":1,"Index":1,"Attempt":1,"Filter":"Ha","Seconds":1}'
    '{"Time":1,"UTC":"2026-12-10T21:00:01.000Z","Event":"exposure","Start":"2026-12-10T21:00:01.000Z","Duration":1,"Elapsed":1,"Result":"completed","Filter":"Ha","Slot":2,"TemperatureStart":20,"TemperatureEnd":20,"Setpoint":null,"CoolerPower":0,"Gain":null,"Offset":null,"ROI":[]}'
    '{"Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":"sequence","What":"frame","Step":1,"Index":2,"Attempt":1,"Filter":"Ha","Seconds":1}'
    '{"Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":"temperature","Temperature":20,"Setpoint":null,"Power":0}'};
  brelk_write_text(file, sprintf('%s\n', old{:}));
  resumed = brelk.Sequence.resume(file);
  check({resumed.Steps, resumed.Done, resumed.State, resumed.Frames.Index, resumed.Frames.Setpoint}, ...
        {{'Ha', 1, 2}, 1, 'stopped', 1, NaN}, 'a journal of the format before');
  resumed.run(cam);
  check(resumed.Done, 2, 'resumed');
end

% With 'AtEnd' 'close' and a close that fails, the last state says so: the
% night's frames are done, its end is not.
function a_close_that_fails_is_in_the_last_state
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO');
  seq = brelk.Sequence({[], 1, 1}, 'Journal', file, 'AtEnd', 'close', 'ProgressFcn', []);
  brelksim('script', 'CloseBRELKCCD', -1);
  [identifier, message] = brelk_error('seq.run(cam)');
  brelksim('unscript', 'CloseBRELKCCD');
  check({identifier, message, seq.State}, {'brelk:Camera:sdkFailed', ...
        'The camera did not close. BRELK_11_CloseCamera(''SIM-MONO''): Close camera failed.', 'done'}, ...
        'the close''s failure raised');
  events = brelk.readLog(file);
  last = events(end);
  check({last.What, last.State, last.EndIdentifier, last.EndMessage, last.Cooler}, {'state', 'done', ...
        'brelk:Camera:sdkFailed', 'The camera did not close. BRELK_11_CloseCamera(''SIM-MONO''): Close camera failed.', ...
        'off'}, ...
        'the last state names the end''s failure');
  cam.close();
  events = brelk.readLog(file);
  check({events(end).What, events(end).State}, {'state', 'done'}, 'a later close writes nothing more to it');
end

% The disk fills 30 s into the second frame (the system refuses every
% append): that frame's line is lost, so no more frames are taken; the end
% runs and journalFailed names the file and the reason. Once there is room
% again, resume takes the lost frame and the rest: each frame completed once
% in the journal.
function a_full_disk_stops_the_night_and_resume_takes_no_frame_twice
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  unscript = onCleanup(@() brelkfile('unscript'));
  clock = brelk_test_clock();
  cam = brelk_camera('SIM-MONO', 'Clock', @() clock.read());
  full = @() brelkfile('script', 'append', 'ENOSPC');
  seq = brelk.Sequence({[], 60, 4}, 'CoolTo', -10, 'Journal', file, ...
                       'ProgressFcn', @(info) when_frame(info, 2, 1, @() clock.when(brelksim('now') + 30, full)));
  states = warning('off', 'brelk:Camera:recordFailed');
  [identifier, message] = brelk_error('seq.run(cam)');
  warning(states);
  check({identifier, message}, {'brelk:Sequence:journalFailed', sprintf(['Writing the journal %s failed: No space ' ...
        'left on device. No more frames are taken, since resume could not know of them.'], file)}, 'stopped by the disk');
  check({seq.State, seq.Done, cam.CoolerState}, {'failed', 2, 'off'}, 'the end ran: warmed up, cooler off');
  brelkfile('unscript');
  resumed = brelk.Sequence.resume(file, 'ProgressFcn', []);
  check({resumed.Done, resumed.State}, {1, 'stopped'}, 'the frame whose line was lost is not done');
  resumed.run(cam);
  events = brelk.readLog(file);
  done = events(strcmp({events.Event}, 'exposure') & strcmp({events.Result}, 'completed'));
  check({resumed.State, [done.Index]}, {'done', 1:4}, 'each frame completed once in the journal');
end

% A session killed as it ran left its lock: a process of this computer that
% no longer runs. The next run takes it over and says so in the journal.
function a_killed_sessions_lock_is_taken_over_and_recorded
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  [~, pid] = system('sh -c ''echo $$''');
  pid = str2double(pid);
  host = brelkfile('host');
  brelk_write_text([file '.lock'], sprintf(['{"PID":%d,"Host":"%s","Since":"2026-12-10T21:00:00.000Z",' ...
                                            '"Journal":"%s","Token":"t"}\n'], pid, host, file));
  cam = brelk_camera('SIM-MONO');
  seq = brelk.Sequence({[], 1, 1}, 'Journal', file, 'AtEnd', 'none', 'ProgressFcn', []);
  seq.run(cam);
  events = brelk.readLog(file);
  own = events(strcmp({events.Event}, 'sequence'));
  check({own.What}, {'lock', 'plan', 'state', 'frame', 'end', 'state'}, 'the takeover first');
  check({own(1).TookOver, own(1).PID, own(1).Host}, {sprintf('process %d on %s since 2026-12-10T21:00:00.000Z', ...
        pid, host), pid, host}, 'whose lock');
  check({seq.State, exist([file '.lock'], 'file')}, {'done', 0}, 'run, and the lock let go');
  % Two sessions that died as they took a lock over left theirs set aside:
  % each is taken, and recorded, once.
  again = [tempname() '.jsonl'];
  cleanup_again = onCleanup(@() delete(again));
  for k = 1:2
    brelk_write_text(sprintf('%s.lock.stale-%d', again, k), sprintf(['{"PID":%d,"Host":"%s","Since":' ...
                     '"2026-12-10T2%d:00:00.000Z","Journal":"%s","Token":"t%d"}\n'], pid, host, k, again, k));
  end
  seq = brelk.Sequence({[], 1, 1}, 'Journal', again, 'AtEnd', 'none', 'ProgressFcn', []);
  seq.run(cam);
  events = brelk.readLog(again);
  own = events(strcmp({events.Event}, 'sequence'));
  check({own(1:2).What, own(1:2).Since}, {'lock', 'lock', '2026-12-10T21:00:00.000Z', '2026-12-10T22:00:00.000Z'}, ...
        'each set-aside lock recorded');
  check({seq.State, isempty(dir([again '.lock*']))}, {'done', true}, 'run, nothing left beside the journal');
end

% --- helpers ------------------------------------------------------------------

function when_frame(info, frame, attempt, action)
  if info.Frame == frame && info.Attempt == attempt
    action();
  end
end

function run_other(box, cam)
  second = box('second');
  second.run(cam);
end

function stop_at(info, frame)
  if info.Frame == frame
    error('Octave:interrupt', 'interrupted');
  end
end

function turned_now()
  evalc('BRELK_8_SetCFWTarget(''SIM-MONO'', ''1'')');
  brelksim('advance', 1);
end

% Ctrl-C presses at seconds of the simulator's clock from when they are
% armed, as a 'Pause' sees them: presses_at([]) makes the box,
% presses_at(box, offsets) arms it.
function box = presses_at(box, offsets)
  if isempty(box)
    box = containers.Map('KeyType', 'char', 'ValueType', 'any');
    box('at') = [];
    return;
  end
  box('at') = brelksim('now') + offsets;
end

function press_or_advance(box, s)
  at = box('at');
  if ~isempty(at) && brelksim('now') >= at(1)
    box('at') = at(2:end);
    error('Octave:interrupt', 'interrupted');
  end
  brelksim('advance', s);
end
