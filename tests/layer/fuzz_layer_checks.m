function parts = fuzz_layer_checks()
% parts = fuzz_layer_checks(): the checks of fuzz_layer, its functions as a
% struct of handles: an operation's outcome against the model's, its wait
% against its bounds, every object against the model and the twin of the
% simulated cameras; and fail, which raises the error that names the
% episode's replay and its steps so far.
  persistent handles
  if isempty(handles)
    handles = struct('check_objects', @check_objects, ...
                     'check_outcome', @check_outcome, ...
                     'check_wait', @check_wait, ...
                     'fail', @fail);
  end
  parts = handles;
end

% --- an operation's outcome ---------------------------------------------------

% After the operation: no wait past its bound, a documented outcome that
% the model allows, nothing sent for an invalidValue or by disp, and no
% warning but the layer's own.
function [S, mnemonic] = check_outcome(S, op, allowed, err, H, L, warning_text, warning_id)
  model = fuzz_layer_model();
  if H.Hung && op.Endless && op.Faulty
    allowed = [allowed, {'invalidOperation'}];  % no timeout, and a wheel that reads moving for ever: cut short
  elseif H.Hung
    S = fail(S, sprintf('a wait ran past its bound: pauses of %.6g s against a budget of %.6g s', H.Paused, op.Budget));
  end
  mnemonic = outcome_of(S, op, err);
  if ~any(strcmp(mnemonic, allowed))
    S = fail(S, sprintf('expected %s, got %s', outcomes_text(allowed), error_text(mnemonic, err)));
  end
  if strcmp(mnemonic, 'invalidValue') && ~isempty(L)
    S = fail(S, sprintf('invalidValue (%s), yet it sent %s', err.message, strjoin({L.Line}, '; ')));
  end
  if strcmp(op.Kind, 'disp') && ~isempty(L)
    S = fail(S, sprintf('disp and isequal make no camera call, yet it sent %s', strjoin({L.Line}, '; ')));
  end
  if ~isempty(warning_text) && isempty(regexp(warning_id, ['^brelk:(Camera|FilterWheel):(' model.mnemonics() ...
                                                           '|progressFcnFailed)$'], 'once'))
    S = fail(S, sprintf('warned %s: %s', warning_id, warning_text));
  end
end

% The documented mnemonic an error carries, '' for none; anything else fails.
function mnemonic = outcome_of(S, op, err)
  model = fuzz_layer_model();
  mnemonic = '';
  if isempty(err)
    return;
  end
  parts = regexp(err.identifier, ['^brelk:(Camera|FilterWheel):(' model.mnemonics() ')$'], 'tokens', 'once');
  if isempty(parts) || ~strcmp(parts{1}, op.Component) ...
     || (strcmp(parts{1}, 'FilterWheel') && strcmp(parts{2}, 'temperatureNotReached'))
    fail(S, sprintf('raised %s, not a documented error of brelk.%s', error_text('?', err), op.Component));
  end
  mnemonic = parts{2};
end

function text = error_text(mnemonic, err)
  if isempty(mnemonic)
    text = 'a return';
  elseif isempty(err.identifier)
    text = sprintf('an error without identifier (%s)', err.message);
  else
    text = sprintf('%s (%s)', err.identifier, err.message);
  end
end

function text = outcomes_text(allowed)
  shown = allowed;
  shown(cellfun(@isempty, shown)) = {'a return'};
  text = strjoin(shown, ' or ');
end

function S = fail(S, message)
  here = fileparts(mfilename('fullpath'));
  toolbox = fileparts(which('BRELK_4_InitCamera'));
  error('fuzz_layer:failed', ['Layer fuzz FAILED at step %d (seed %d): %s\n' ...
                              'Replay its episode:\n  octave-cli --no-init-file --eval "addpath(''%s'', ''%s''); ' ...
                              'fuzz_layer(%d, %d, %d)"\n(BRELK_LAYER_FUZZ_VERBOSE=1 prints each step.) ' ...
                              'The episode so far:\n  %s'], ...
        S.Step, S.Seed, message, toolbox, here, S.Seed, S.Step, S.First, strjoin(S.History, sprintf('\n  ')));
end

% --- checks after a step ------------------------------------------------------------

% A cooling or warming wait, by the readings it made (an unreadable NaN is
% no reading): progress is a reading 0.1 C nearer where the sensor should
% be (the ramp's setpoint while it moves, then the target), or one within
% the tolerance of a moving ramp. It ends within StallTime + SettleTime +
% a poll of its last progress or of a reading within the tolerance of the
% target; it stalls only StallTime after its last progress; it is at the
% target only when its readings of the last SettleTime were within the
% tolerance.
function S = check_wait(S, op, H, mnemonic, logged)
  harness = fuzz_layer_harness();
  twin = fuzz_layer_twin();
  k = op.Obj;
  if op.Invalid || H.Paused == 0 || k == 0 || k > numel(S.Objs) || ~S.Objs(k).Alive ...
     || ~any(strcmp(op.Kind, {'coolTo', 'waitTemp', 'warmUp', 'close'})) ...
     || any(strcmp(mnemonic, {'invalidOperation', 'closed'}))
    return;
  end
  switch op.Kind  % tolerance, stall time, settle time, target
    case 'coolTo'
      rules = [op.Info.Opts.Tolerance, op.Info.Opts.StallTime, op.Info.Opts.SettleTime, op.Info.Target];
    case 'waitTemp'
      c = S.Coolers(twin.twin_index(S.Objs(k).ID));
      rules = [op.Info.Tolerance, c.StallTime, c.SettleTime, c.Target];
    case 'warmUp'
      rules = [op.Info.Opts.Tolerance, op.Info.Opts.StallTime, 0, op.Info.Target];
    otherwise
      rules = [0.2, 120, 0, 20];
  end
  [tolerance, stall, settle, target] = deal(rules(1), rules(2), rules(3), rules(4));
  cam = harness.objects('get', k);
  log = cam.TemperatureLog;
  mine = logged + 1:numel(log.Time);
  % The wait's own readings: a reading before it (the warm-up's, a ramp's
  % start) was at the time of its first poll, which it comes before.
  mine = mine(find(log.Time(mine) == log.Time(mine(min(1, end))), 1, 'last'):end);
  t = log.Time(mine) + S.Objs(k).Origin;
  temperature = log.Temperature(mine);
  setpoint = log.Setpoint(mine);
  if isempty(t)
    return;
  end
  [last, near] = progress_times(t, temperature, setpoint, target, tolerance, 1e-6);  % generous
  exact = progress_times(t, temperature, setpoint, target, tolerance, 0);  % as the layer compares
  here = sprintf(' (the wait''s last progress at %.6g s, its end at %.6g s)', last - t(1), t(end) - t(1));
  if t(end) > max(last, near) + stall + settle + 2 + 1e-6
    S = fail(S, sprintf('the wait ran past its stall bound of %g s + %g s + a poll%s', stall, settle, here));
  end
  stalled = strcmp(mnemonic, 'temperatureNotReached') ...
            || (isempty(mnemonic) && strcmp(op.Kind, 'warmUp') && ~(temperature(end) >= target - tolerance));
  if stalled && t(end) - exact < stall - 1e-6
    S = fail(S, sprintf('the wait took the sensor for stalled %.6g s after its last progress, before the stall time of %g s%s', ...
                        t(end) - exact, stall, here));
  end
  settling = t >= t(end) - settle - 1e-9;
  if isempty(mnemonic) && any(strcmp(op.Kind, {'coolTo', 'waitTemp'})) ...
     && ~all(abs(temperature(settling) - target) <= tolerance + 1e-9)
    S = fail(S, sprintf('the wait ended at the target, but its readings of the last %g s were not all within %g C of %g C', ...
                        settle, tolerance, target));
  end
end

% When the readings last made progress, with this much slack, and when one
% was last within the tolerance of the target after the ramp. As the layer
% judges it, a reading counts only with the one before it: the one of the
% two farther from where the sensor should be, at its own time.
function [last, near] = progress_times(t, temperature, setpoint, target, tolerance, slack)
  mark = NaN;
  previous = [];
  last = t(1);
  near = -Inf;
  for i = 1:numel(t)
    if isnan(temperature(i))
      continue;
    end
    reference = setpoint(i);
    ramping = reference ~= target;
    if abs(temperature(i) - reference) <= tolerance + slack && ~ramping
      near = t(i);
    end
    candidate = [temperature(i), t(i)];
    if isempty(previous)
      previous = candidate;
      continue;
    end
    if abs(previous(1) - reference) > abs(temperature(i) - reference)
      candidate = previous;
    end
    previous = [temperature(i), t(i)];
    tracking = ramping && abs(candidate(1) - reference) <= tolerance + slack;
    if isnan(mark)
      mark = candidate(1);  % the stall time runs from the first poll
      toward = 0;
    else
      toward = (candidate(1) - mark) * sign(reference - mark);
    end
    if tracking || toward >= 0.1 - 1e-9 - slack
      mark = candidate(1);
      last = candidate(2);
    end
  end
end

% Every object against the model and the twin: its settings, its State, its
% cooler; and, when no fault is scripted, where its wheel is.
function S = check_objects(S)
  generator = fuzz_layer_generator();
  harness = fuzz_layer_harness();
  model = fuzz_layer_model();
  twin = fuzz_layer_twin();
  now = brelksim('now');
  known = model.setting_rows();
  for k = find([S.Objs.Alive])
    o = S.Objs(k);
    cam = harness.objects('get', k);
    for r = 1:size(known, 1)
      name = known{r, 1};
      if ~isequal(cam.(name), o.Values.(name))
        S = fail(S, sprintf('cam%d.%s reads %s, but the camera accepted %s through it last', k, name, ...
                            generator.describe(cam.(name)), generator.describe(o.Values.(name))));
      end
    end
    state = cam.State;
    if o.Closed
      if ~strcmp(state, 'closed')
        S = fail(S, sprintf('cam%d was closed, yet its State is %s', k, state));
      end
      continue;
    end
    idx = twin.twin_index(o.ID);
    raw = S.Twin.Cams(idx);
    tw = twin.cam_advance(raw, now);
    mine = tw.Owner == k;
    switch state
      case 'live'
        ok = tw.Live && mine;
      case 'exposing'
        ok = raw.Exposing && mine && now < raw.End + 1e-8;
      case 'idle'
        ok = ~((tw.Live || tw.Exposing) && mine);
      otherwise
        ok = false;
    end
    if ~ok
      S = fail(S, sprintf('cam%d.State is %s, but the simulated camera %s', k, state, twin_text(tw, now, k)));
    end
    S = check_cooler(S, k, cam, tw);
  end
  if isempty(S.Twin.Scripts)
    S = check_wheels(S);
  end
end

function text = twin_text(tw, now, k)
  if tw.Live
    text = sprintf('is in live view (started by cam%d)', tw.Owner);
  elseif tw.Exposing
    text = sprintf('exposes until %.17g s, %.3g s from now (started by cam%d)', tw.End, tw.End - now, tw.Owner);
  else
    text = sprintf('is idle (cam%d started its last exposure)', k);
  end
end

function S = check_cooler(S, k, cam, tw)
  generator = fuzz_layer_generator();
  twin = fuzz_layer_twin();
  c = S.Coolers(twin.twin_index(S.Objs(k).ID));
  expected = [];
  if any(strcmp(c.Mode, {'regulating', 'warming'}))
    expected = c.Target;
  end
  if ~isequal(cam.TemperatureSetpoint, expected)
    S = fail(S, sprintf('cam%d.TemperatureSetpoint is %s, but the camera accepted %s (cooler %s)', k, ...
                        generator.describe(cam.TemperatureSetpoint), generator.describe(expected), c.Mode));
  end
  states = struct('off', 'off', 'fixed', 'settling', 'warming', 'warming');
  if isfield(states, c.Mode) && ~strcmp(cam.CoolerState, states.(c.Mode))
    S = fail(S, sprintf('cam%d.CoolerState is %s, but its cooler is %s', k, cam.CoolerState, c.Mode));
  end
  switch c.Mode
    case 'off'
      ok = strcmp(tw.Cooler, 'off') || tw.Orphan;
    case 'fixed'
      ok = strcmp(tw.Cooler, 'fixed') && tw.Fixed == c.Fixed;
    otherwise
      between = (tw.Target - c.RampFrom) * (tw.Target - c.Target) <= 1e-9;
      ok = strcmp(tw.Cooler, 'regulated') && (tw.Target == c.Target ...
           || (c.Ramp && between && abs(tw.Target * 10 - round(tw.Target * 10)) < 1e-6));
  end
  if ~ok
    S = fail(S, sprintf('the layer''s cooler of cam%d is %s to %s, the simulated camera''s %s to %g', k, ...
                        c.Mode, generator.describe(c.Target), tw.Cooler, tw.Target));
  end
end

% wheel.Position, read from the camera, against where the twin's wheel is.
function S = check_wheels(S)
  generator = fuzz_layer_generator();
  harness = fuzz_layer_harness();
  model = fuzz_layer_model();
  twin = fuzz_layer_twin();
  now = brelksim('now');
  for k = model.open_objects(S)
    tw = twin.cam_advance(S.Twin.Cams(1), now);
    if ~S.Objs(k).Wheel || tw.Session ~= 2
      continue;
    end
    cam = harness.objects('get', k);
    wheel = cam.FilterWheel;
    harness.hooks('arm', 0, [], [], 0);
    try
      evalc('position = wheel.Position;');
    catch err
      position = err.message;
    end
    H = harness.hooks('take');
    S.Twin = twin.twin_replay(S.Twin, H.Events, 0);
    expected = tw.Slot + 1;
    if tw.Moving
      expected = NaN;
    end
    if ~isequaln(position, expected)
      S = fail(S, sprintf('cam%d.FilterWheel.Position is %s, but the simulated wheel is at %s', k, ...
                          generator.describe(position), generator.describe(expected)));
    end
  end
end
