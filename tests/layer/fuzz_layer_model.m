function parts = fuzz_layer_model()
% parts = fuzz_layer_model(): the model of fuzz_layer, its functions as a
% struct of handles: what each brelk.Camera and its wheel should hold (its
% settings, pending move, own exposure, the cooler its ID shares) after the
% SDK lines the camera accepted, and the outcomes an operation may have,
% which without faults the model and the twin of the simulated cameras
% (fuzz_layer_twin) predict.
  persistent handles
  if isempty(handles)
    handles = struct('cooler_new', @cooler_new, ...
                     'counts', @counts, ...
                     'expect', @expect, ...
                     'mnemonics', @mnemonics, ...
                     'obj_new', @obj_new, ...
                     'object_states', @object_states, ...
                     'open_objects', @open_objects, ...
                     'setting_rows', @setting_rows, ...
                     'update_model', @update_model);
  end
  parts = handles;
end

% The mnemonics of the layer's documented errors, as a regexp's alternatives.
function text = mnemonics()
  text = 'notConnected|sdkFailed|notSupported|invalidValue|invalidOperation|timeout|temperatureNotReached|closed';
end

% --- predictions ---------------------------------------------------------------------

% The outcomes the operation may have: '' a return, else a mnemonic. An
% invalid input raises invalidValue and a closed object closed, whatever
% the faults; with faults under way any documented error may come; without
% them the twin and the model tell which one.
function allowed = expect(S, op, faulty, before)
  twin = fuzz_layer_twin();
  every = [{''}, strsplit(mnemonics(), '|')];
  if strcmp(op.Component, 'FilterWheel')
    every = setdiff(every, {'temperatureNotReached'}, 'stable');
  end
  kind = op.Kind;
  if any(strcmp(kind, {'fault', 'heal', 'advance', 'clear', 'disp'}))
    allowed = {''};
    return;
  end
  if strcmp(kind, 'setWheel')
    v = op.Values{1};
    allowed = choose(isa(v, 'brelk.FilterWheel') || (isempty(v) && ~S.Objs(op.Obj).Wheel), ...
                     '', 'invalidOperation');
    return;
  end
  if strcmp(kind, 'open')
    if op.Invalid
      allowed = {'invalidValue'};
    elseif faulty
      allowed = every;
    else
      allowed = open_outcome(S, op);
    end
    return;
  end
  o = S.Objs(op.Obj);
  free = any(strcmp(kind, {'close'})) || (strcmp(kind, 'read') ...
         && ~any(strcmp(op.Info.Name, {'Temperature', 'CoolerPower', 'Humidity', 'Pressure'})));
  if o.Closed
    allowed = choose(free, '', 'closed');
    return;
  end
  if op.Invalid
    allowed = {'invalidValue'};
    return;
  end
  if faulty
    allowed = every;
    return;
  end
  idx = twin.twin_index(o.ID);
  now = brelksim('now');
  tw = twin.cam_advance(S.Twin.Cams(idx), now);
  ready = tw.Session == 2;
  busy = tw.Live || tw.Exposing;
  state = before{op.Obj};
  c = S.Coolers(idx);
  % Reading the temperature moves a ramp on, whose next step the camera
  % may refuse.
  ramp_risk = any(strcmp(c.Mode, {'regulating', 'warming'})) && c.Ramp && (~ready || abs(c.Target) > 50);
  risk = {};
  if ramp_risk
    risk = {'sdkFailed'};
  end
  switch kind
    case 'setting'
      if strcmp(op.Info.Name, 'ROI')
        ok = ready && ~busy;
      else
        [~, ok] = twin.cam_set(tw, op.Info.Control, op.Info.Sent, now);
      end
      allowed = choose(ok, '', 'sdkFailed');
    case 'read'
      switch op.Info.Name
        case 'CoolerPower'
          allowed = choose(ready, '', 'sdkFailed');
        case {'Humidity', 'Pressure'}
          allowed = choose(ready && tw.Colour, '', 'notSupported');
        case {'Temperature', 'CoolerState'}
          allowed = [{''}, risk];
        otherwise
          allowed = {''};
      end
    case 'setpoint'
      [~, ok] = twin.cam_set(tw, 18, op.Info.Target, now);
      allowed = choose(ok, '', 'sdkFailed');
    case 'power'
      [~, ok] = twin.cam_set(tw, 16, op.Info.Percent / 100 * 255, now);
      allowed = choose(ok, '', 'sdkFailed');
    case 'coolTo'
      opts = op.Info.Opts;
      [~, ok] = twin.cam_set(tw, 18, op.Info.Target, now);
      ramped = ready && (isempty(opts.Duration) && opts.Rate > 0 || ~isempty(opts.Duration) && opts.Duration > 0);
      allowed = choose(ok, '', 'sdkFailed');
      if ramped
        allowed = [allowed, {''}];
      end
      if opts.Wait && any(strcmp(allowed, ''))
        allowed = [allowed, {'temperatureNotReached'}, choose(isfinite(opts.Timeout), 'timeout', '')];
      end
      if op.Info.PreRead
        allowed = [allowed, risk];
      end
    case 'waitTemp'
      if ~strcmp(c.Mode, 'regulating')
        allowed = {'invalidOperation'};
      else
        allowed = [{'', 'temperatureNotReached'}, choose(isfinite(op.Info.Timeout), 'timeout', ''), risk];
      end
    case 'warmUp'
      allowed = [{''}, choose(isfinite(op.Info.Opts.Timeout), 'timeout', ''), ...
                 choose(op.Info.Target > 50 || ~ready, 'sdkFailed', ''), risk];
    case 'startExposure'
      allowed = {start_outcome(op, o, tw, state, ready, now)};
    case 'expose'
      allowed = {start_outcome(op, o, tw, state, ready, now)};
      if isempty(allowed{1})
        allowed = timed(op.Info.Timeout, round(double(op.Info.Seconds) * 1e6) / 1e6, 0);
      end
    case 'waitExposure'
      if strcmp(state, 'live')
        allowed = {'invalidOperation'};
      elseif strcmp(state, 'exposing')
        allowed = timed(op.Info.Timeout, o.Own.Start + o.Own.Duration - now, 0);
      else
        allowed = {''};
      end
    case 'abort'
      allowed = choose(~strcmp(state, 'exposing') || ready, '', 'sdkFailed');
    case 'startLive'
      if strcmp(state, 'live')
        allowed = {''};
      elseif strcmp(state, 'exposing')
        allowed = {'invalidOperation'};
      else
        allowed = choose(ready && ~busy, '', 'sdkFailed');
      end
    case 'stopLive'
      allowed = choose(~strcmp(state, 'live') || ready, '', 'sdkFailed');
    case 'moveTo'
      allowed = move_outcome(op, o, tw, state, ready, now);
    case 'waitMove'
      allowed = wait_move_outcome(op, o, tw, ready, now);
    case 'wheelRead'
      allowed = choose(ready, '', 'notSupported');
    case 'close'
      % Its steps may fail on a camera that is not ready, and only the last
      % Camera's release ends them; beside another object on its ID it
      % only lets go.
      [same, others] = counts(S, op.Obj);
      allowed = {''};
      if same == 0 && others > 0 && (~ready || ramp_risk)
        allowed = {'', 'sdkFailed'};
      end
    otherwise  % names, option
      allowed = {''};
  end
  allowed = unique(allowed(cellfun(@ischar, allowed)));
end

% choose(condition, yes, no): {yes} or {no}.
function outcome = choose(condition, yes, no)
  if condition
    outcome = {yes};
  else
    outcome = {no};
  end
end

% A wait of `needed` seconds under a timeout, polled every `poll` seconds:
% a return or a timeout, both near the edge.
function allowed = timed(timeout, needed, poll)
  if timeout >= needed + poll + 1e-3
    allowed = {''};
  elseif timeout < needed - 1e-3
    allowed = {'timeout'};
  else
    allowed = {'', 'timeout'};
  end
end

function allowed = open_outcome(S, op)
  twin = fuzz_layer_twin();
  id = op.Info.ID;
  if ~any(strcmp(id, {'SIM-MONO', 'SIM-COLOR'}))
    allowed = {'notConnected'};
    return;
  end
  tw = twin.cam_advance(S.Twin.Cams(twin.twin_index(id)), brelksim('now'));
  modes = 4 - 2 * tw.Colour;
  ok = op.Info.Opts.ReadMode < modes && op.Info.Opts.StreamMode < 2 && ~tw.Exposing && ~tw.Live;
  allowed = choose(ok, '', 'sdkFailed');
end

function outcome = start_outcome(op, o, tw, state, ready, now)
  outcome = '';
  units = round(double(op.Info.Seconds) * 1e6);
  if ~strcmp(state, 'idle')
    outcome = 'invalidOperation';
  elseif o.Wheel && ~ready
    outcome = 'notSupported';   % the wheel is read first, behind its guard
  elseif o.Wheel && tw.Moving   % whoever moved it
    outcome = 'invalidOperation';
  elseif ~isequal(o.Values.ExposureTime, units / 1e6) && ~cam_ok(tw, 8, units, now)
    outcome = 'sdkFailed';
  elseif ~ready || tw.Exposing || tw.Live
    outcome = 'sdkFailed';
  end
end

function ok = cam_ok(tw, control, value, now)
  twin = fuzz_layer_twin();
  [~, ok] = twin.cam_set(tw, control, value, now);
end

function allowed = move_outcome(op, o, tw, state, ready, now)
  opts = op.Info.Opts;
  if strcmp(state, 'exposing')
    allowed = {'invalidOperation'};
    return;
  end
  if ~ready
    allowed = {'notSupported'};
    return;
  end
  steps = wheel_steps(tw, op.Info.Slot);
  timeout = opts.Timeout;
  if isempty(timeout)
    timeout = 10 + 2 * steps;
  end
  allowed = {''};
  if opts.Wait
    allowed = timed(timeout, steps, 0);
  end
  if tw.Moving  % the move under way is waited for first, with its own timeout
    first = timed(max([o.MoveTimeout, 24 * isempty(o.MoveTimeout)]), tw.Arrival - now, 0.25);
    if isequal(first, {'timeout'})
      allowed = first;
    elseif numel(first) == 2
      allowed = [allowed, {'timeout'}];
    end
  end
  if ~isempty(o.Pending) && tw.Moving && tw.WheelTarget + 1 ~= o.Pending
    allowed = [allowed, {'timeout'}];  % a stale target of this wheel, while another object's move runs
  end
end

function allowed = wait_move_outcome(op, o, tw, ready, now)
  if ~ready
    allowed = {'notSupported'};
    return;
  end
  eventual = tw.Slot + 1;
  if tw.Moving
    eventual = tw.WheelTarget + 1;
  end
  if ~isempty(o.Pending) && o.Pending ~= eventual
    allowed = {'timeout'};
  elseif tw.Moving
    allowed = timed(op.Info.Timeout, tw.Arrival - now, 0.25);
  else
    allowed = {''};
  end
end

% The steps the wheel turns from where it goes now to the slot, the shorter way.
function steps = wheel_steps(tw, slot)
  from = tw.Slot;
  if tw.Moving
    from = tw.WheelTarget;
  end
  forward = mod(slot - 1 - from, 7);
  steps = min(forward, 7 - forward);
end

% The objects open on the camera's ID besides it, and on the other IDs.
function [same, others] = counts(S, k)
  open = [S.Objs.Alive] & ~[S.Objs.Closed];
  open(k) = false;
  here = strcmp({S.Objs.ID}, S.Objs(k).ID);
  same = nnz(open & here);
  others = nnz(open & ~here);
end

function list = open_objects(S)
  list = find([S.Objs.Alive] & ~[S.Objs.Closed]);
end

% Each object's State before the step, and how many readings the step's
% object has logged, read without the camera.
function [states, logged] = object_states(S, actor)
  harness = fuzz_layer_harness();
  states = cell(1, numel(S.Objs));
  logged = 0;
  for k = find([S.Objs.Alive])
    cam = harness.objects('get', k);
    states{k} = cam.State;
    if k == actor
      logged = numel(cam.TemperatureLog.Time);
    end
  end
end

% --- the model: what each object should hold -----------------------------------------

function o = obj_new(id, origin)
  known = setting_rows();
  values = cell2struct(cell(size(known, 1), 1), known(:, 1), 1);
  names = arrayfun(@(k) sprintf('%d', k), 1:7, 'UniformOutput', false);
  o = struct('ID', id, 'Alive', true, 'Closed', false, 'Wheel', false, 'Values', values, 'Names', {names}, 'Pending', [], ...
             'MoveTimeout', [], 'Own', struct('Start', NaN, 'Duration', NaN), 'Origin', origin);
end

% The cooler of one ID, shared by its objects: mode 'off', 'fixed',
% 'regulating' or 'warming'; the target; a ramp from RampFrom that may
% still move, ending by RampEnd at the latest; the wait's rules.
function c = cooler_new()
  c = struct('Mode', 'off', 'Target', [], 'Fixed', 0, 'Ramp', false, 'RampFrom', NaN, 'RampEnd', -Inf, ...
             'Tolerance', 0.2, 'StallTime', 120, 'SettleTime', 30, 'Held', NaN);
end

% The layer's settings (brelk_settings): name, control (-1: the ROI), the
% layer's check, plausible values, camera units per unit. A setting without
% values of its own here gets those of its check.
function known = setting_rows()
  persistent made
  if isempty(made)
    chosen = {  % values the simulated camera accepts and refuses
      'Gain',              {0, 30, 100, 55.5, int16(20), 150, -5}
      'Offset',            {0, 10, 255, 300}
      'ExposureTime',      {1e-3, 0.25, 1, 2.5, 6e-7, 4000, 4e-7}
      'Brightness',        {-100, 0, 50, 120}
      'Contrast',          {-100, 7, 100, -101}
      'Gamma',             {0.1, 1, 1.5, 3, 0.05, 5}
      'Traffic',           {0, 40, 255, -1}
      'WhiteBalanceRed',   {0, 128, 255, 300}
      'WhiteBalanceGreen', {0, 128, 255, 300}
      'WhiteBalanceBlue',  {0, 128, 255, 300}};
    by_check = struct('real', {{0, 1, 10, 100, 255, 300, -1, 1e6}}, ...
                      'positive', {{0.1, 1, 2.5, 100, 1e-3, 1e6}}, ...
                      'flag', {{true, false, 0, 1, int8(1)}}, 'roi', {{}});
    layer = brelk_settings();
    unknown = setdiff(chosen(:, 1), layer(:, 1));
    assert(isempty(unknown), 'fuzz_layer: values for %s, no setting of brelk.internal.Settings', strjoin(unknown, ', '));
    made = cell(size(layer, 1), 5);
    for k = 1:size(layer, 1)
      values = by_check.(layer{k, 3});
      mine = strcmp(chosen(:, 1), layer{k, 1});
      if any(mine)
        values = chosen{mine, 2};
      end
      made(k, :) = {layer{k, 1}, layer{k, 5}, layer{k, 3}, values, layer{k, 4}};
    end
  end
  known = made;
end

function S = update_model(S, op, mnemonic, L, H, before, cam)
  checks = fuzz_layer_checks();
  harness = fuzz_layer_harness();
  twin = fuzz_layer_twin();
  k = op.Obj;
  switch op.Kind
    case 'open'
      if ~isempty(mnemonic)
        return;
      end
      harness.objects('set', k, cam);
      id = op.Info.ID;
      if nnz([S.Objs.Alive] & ~[S.Objs.Closed] & strcmp({S.Objs.ID}, id)) == 0
        S.Coolers(twin.twin_index(id)) = cooler_new();  % the first object on an ID has a cooler of its own
      end
      S.Objs(k) = obj_new(id, H.Events{1}{2});
      S.Objs(k).Wheel = isa(cam.FilterWheel, 'brelk.FilterWheel');
      if ~op.Faulty && ~isequal({cam.ID, cam.IsColor, S.Objs(k).Wheel}, {id, strcmp(id, 'SIM-COLOR'), strcmp(id, 'SIM-MONO')})
        S = checks.fail(S, sprintf('cam%d connected as %s, colour %d, with a wheel %d', k, cam.ID, cam.IsColor, S.Objs(k).Wheel));
      end
    case 'fault'
      S.Twin = twin.twin_script(S.Twin, op.Values{1});
    case 'heal'
      operations = unique({S.Twin.Scripts.Op});
      for i = 1:numel(operations)
        brelksim('unscript', operations{i});
      end
      S.Twin.Scripts = twin.no_scripts();
    case 'clear'
      S.Objs(k).Alive = false;
      S.Objs(k).Closed = true;
    case 'close'
      if isempty(mnemonic)
        S.Objs(k).Closed = true;
      end
  end
  if k == 0 || k > numel(S.Objs) || strcmp(op.Kind, 'clear')
    return;
  end
  idx = twin.twin_index(S.Objs(k).ID);
  S = follow_cooler(S, op, L, idx);
  o = S.Objs(k);
  ok = L([L.Ok]);
  known = setting_rows();
  for i = 1:numel(ok)
    args = ok(i).Args;
    switch ok(i).Op
      case 'SetBRELKCCDParam'
        row = find([known{:, 2}] == args(1), 1);
        if ~isempty(row)
          value = args(2);
          if known{row, 5} ~= 0
            value = value / known{row, 5};
          elseif strcmp(known{row, 3}, 'flag')
            value = logical(value);
          end
          o.Values.(known{row, 1}) = value;
        elseif args(1) == 17
          o.Pending = op.Info.Slot;
          o.MoveTimeout = op.Info.Opts.Timeout;
          if isempty(o.MoveTimeout)
            o.MoveTimeout = 16;
          end
        end
      case 'SetBRELKCCDResolution'
        o.Values.ROI = args;
      case 'ExpBRELKCCDSingleFrame'
        o.Own = struct('Start', ok(i).Time, 'Duration', o.Values.ExposureTime);
      case 'CancelBRELKCCDExposingAndReadout'
        o.Own.Start = NaN;
    end
  end
  switch op.Kind
    case 'names'
      if isempty(mnemonic)
        o.Names = reshape(cellstr(op.Info.Names), 1, 7);
      end
    case {'moveTo', 'waitMove'}
      if isempty(mnemonic) && (strcmp(op.Kind, 'waitMove') || op.Info.Opts.Wait)
        o.Pending = [];
        o.MoveTimeout = [];
      end
    case {'startExposure', 'expose'}
      tw = twin.cam_advance(S.Twin.Cams(idx), H.Events{1}{2});
      if ~isempty(o.Pending) && ~tw.Moving && strcmp(before{k}, 'idle')
        o.Pending = [];  % found at rest before exposing
        o.MoveTimeout = [];
      end
  end
  S.Objs(k) = o;
  % An exposure the camera began but the layer did not start, when the clock
  % broke right after the call: none of the objects knows of it.
  tw = S.Twin.Cams(idx);
  if H.Glitched && tw.Exposing && tw.Owner == k && ~o.Closed
    cam = harness.objects('get', k);
    if strcmp(cam.State, 'idle')
      S.Twin.Cams(idx).Owner = 0;
    end
  end
end

% The cooler after the SDK lines the camera accepted: the first setpoint of
% coolTo, TemperatureSetpoint, warmUp or close's warm-up starts regulation
% or warming (after the temperature read that a ramp starts from); any
% later one is a ramp's step; a power sets the cooler fixed, 0 off.
function S = follow_cooler(S, op, L, idx)
  c = S.Coolers(idx);
  sets = find(lines_of(L, 'SetBRELKCCDParam', 18));
  start = 0;
  if any(strcmp(op.Kind, {'coolTo', 'setpoint', 'warmUp', 'close'})) && ~isempty(sets)
    start = sets(1);
    if isfield(op.Info, 'PreRead') && op.Info.PreRead
      reads = find(lines_of(L, 'GetBRELKCCDParam', 14), 1);
      start = sets(find(sets > reads, 1));
      if isempty(reads) || isempty(start)
        start = 0;
      end
    end
  end
  for i = 1:numel(L)
    e = L(i);
    if ~strcmp(e.Op, 'SetBRELKCCDParam')
      continue;
    end
    x = e.Args(2);
    if ~e.Ok
      % A ramp's step refused: the ramp ends at the step the camera holds.
      if e.Args(1) == 18 && i ~= start && c.Ramp
        c.Ramp = false;
        c.Target = c.Held;
      end
      continue;
    end
    if e.Args(1) == 18
      c.Held = x;
    end
    if e.Args(1) == 18 && i == start
      c.RampFrom = x;
      if any(strcmp(op.Kind, {'coolTo', 'setpoint'}))
        c.Mode = 'regulating';
        c.Target = op.Info.Target;
        c.RampEnd = e.Time;
        if strcmp(op.Kind, 'coolTo')
          opts = op.Info.Opts;
          c.Tolerance = opts.Tolerance;
          c.StallTime = opts.StallTime;
          c.SettleTime = opts.SettleTime;
          c.RampEnd = e.Time + op.Info.RampTime;
        end
      else
        c.Mode = 'warming';
        c.Target = op.Info.Target;
      end
      c.Ramp = x ~= c.Target;
    elseif e.Args(1) == 18
      c.Ramp = c.Ramp && x ~= c.Target;
    elseif e.Args(1) == 16 && x == 0
      c.Mode = 'off';
      c.Target = [];
      c.Ramp = false;
    elseif e.Args(1) == 16
      c.Mode = 'fixed';
      c.Target = [];
      c.Ramp = false;
      c.Fixed = x;
    end
  end
  S.Coolers(idx) = c;
end

% Which of the SDK lines call the operation for the control.
function tf = lines_of(L, op, control)
  tf = arrayfun(@(e) strcmp(e.Op, op) && ~isempty(e.Args) && e.Args(1) == control, L);
end
