function parts = fuzz_layer_generator()
% parts = fuzz_layer_generator(): the generator of fuzz_layer, its functions
% as a struct of handles. Seeded random operations of brelk.Camera and
% brelk.FilterWheel as a script writes them (op: the code, its values, the
% text a failure shows, whether the layer must refuse it, the wait's budget),
% inputs of every class with the rules the layer's help gives them, and the
% SDK faults brelksim scripts, between steps and from inside the 'Clock'.
% Its draws of rand come in the order the steps make them, as the seed says.
  persistent handles
  if isempty(handles)
    handles = struct('describe', @describe, ...
                     'gen_close', @gen_close, ...
                     'gen_expose', @gen_expose, ...
                     'gen_move_to', @gen_move_to, ...
                     'gen_read', @gen_read, ...
                     'gen_setting', @gen_setting, ...
                     'new_op', @new_op, ...
                     'random_op', @random_op, ...
                     'script_fault', @script_fault);
  end
  parts = handles;
end

% --- the operations ---------------------------------------------------------------

function op = new_op(kind, k, component, code, values, text)
  op = struct('Kind', kind, 'Obj', k, 'Component', component, 'Code', code, 'Values', {values}, ...
              'Text', text, 'Invalid', false, 'Budget', 0, 'Info', struct(), 'Inject', [], 'Glitch', [], 'Stuck', 0, ...
              'Faulty', false, 'Endless', false);
  if isempty(text)
    op.Text = code_text(code, values, k);
  end
end

% The code as a script would write it: the object by its slot, the values.
function text = code_text(code, values, k)
  text = regexprep(code, '\<wheel\>', sprintf('cam%d.FilterWheel', k));
  text = regexprep(text, '\<cam\>', sprintf('cam%d', k));
  shown = cellfun(@describe, values, 'UniformOutput', false);
  text = strrep(text, 'v{:}', strjoin(shown, ', '));
  for i = numel(values):-1:1
    text = strrep(text, sprintf('v{%d}', i), shown{i});
  end
end

function op = random_op(S)
  model = fuzz_layer_model();
  opened = model.open_objects(S);
  alive = find([S.Objs.Alive]);
  if isempty(alive) || (numel(opened) < 3 && rand() < 0.08)
    op = gen_open(S);
    op = add_faults(op);
    return;
  end
  kinds = {'setting', 8; 'read', 4; 'setpoint', 3; 'power', 2; 'coolTo', 5; 'warmUp', 2; 'waitTemp', 2; ...
           'startExposure', 3; 'expose', 3; 'waitExposure', 2; 'abort', 2; 'startLive', 1.5; 'stopLive', 1.5; ...
           'moveTo', 4; 'waitMove', 1.5; 'names', 1; 'wheelRead', 1; 'option', 1.5; 'advance', 4; ...
           'fault', 3; 'heal', 1; 'close', 1.2; 'clear', 0.8; 'disp', 0.5; 'missing', 0.5};
  weights = cumsum([kinds{:, 2}]);
  kind = kinds{find(rand() * weights(end) < weights, 1), 1};
  k = alive(randi(numel(alive)));
  if ~isempty(opened) && rand() < 0.85
    k = opened(randi(numel(opened)));
  end
  monos = alive([S.Objs(alive).Wheel]);
  if any(strcmp(kind, {'moveTo', 'waitMove', 'names', 'wheelRead'}))
    if isempty(monos)
      kind = 'advance';
    else
      k = monos(randi(numel(monos)));
    end
  end
  switch kind
    case 'setting'
      known = model.setting_rows();
      op = gen_setting(S, k, known{randi(size(known, 1)), 1});
    case 'read'
      op = gen_read(S, k, one_of({'Temperature', 'CoolerPower', 'Humidity', 'Pressure', 'CoolerState', ...
                                  'TemperatureSetpoint', 'State', 'PercentCompleted', 'TemperatureLog', 'Log', ...
                                  'Sensor', 'Gain', 'ROI'}));
    case 'setpoint'
      [value, valid] = value_for('real', {-30 + 55 * rand(), -10, 0, 25, -60, 60, int8(-5)}, 'property');
      op = new_op('setpoint', k, 'Camera', 'cam.TemperatureSetpoint = v{1};', {value}, '');
      op.Invalid = ~valid;
      op.Info.Target = double_or_nan(value);
    case 'power'
      [value, valid] = value_for('percent', {0, 10, 50, 100, 150, -1, uint8(30)}, 'property');
      op = new_op('power', k, 'Camera', 'cam.CoolerPower = v{1};', {value}, '');
      op.Invalid = ~valid;
      op.Info.Percent = double_or_nan(value);
    case 'coolTo'
      op = gen_cool_to(S, k);
    case 'warmUp'
      op = gen_warm_up(S, k);
    case 'waitTemp'
      op = gen_wait_temperature(S, k);
    case 'startExposure'
      [seconds, valid] = exposure_time();
      op = new_op('startExposure', k, 'Camera', 'cam.startExposure(v{1});', {seconds}, '');
      op.Invalid = ~valid;
      op.Info.Seconds = seconds;
    case 'expose'
      op = gen_expose(S, k, []);
    case 'waitExposure'
      op = gen_wait_exposure(S, k);
    case 'abort'
      op = new_op('abort', k, 'Camera', 'cam.abortExposure();', {}, '');
    case 'startLive'
      op = new_op('startLive', k, 'Camera', 'cam.startLive();', {}, '');
    case 'stopLive'
      op = new_op('stopLive', k, 'Camera', 'cam.stopLive();', {}, '');
    case 'moveTo'
      op = gen_move_to(S, k, []);
    case 'waitMove'
      [args, invalid] = timeout_argument({[], Inf, 0.5, 2, 10});
      op = new_op('waitMove', k, 'FilterWheel', 'wheel.waitForMove(v{:});', args, '');
      op.Invalid = invalid;
      op.Info.Timeout = default_of(args, S.Objs(k).MoveTimeout, 24);
      op.Budget = min(op.Info.Timeout, 600) + 1e-6;
      op.Endless = isinf(op.Info.Timeout);
    case 'names'
      op = gen_names(k);
    case 'wheelRead'
      op = new_op('wheelRead', k, 'FilterWheel', ['x = wheel.' one_of({'Position', 'IsMoving'}) ';'], {}, '');
    case 'option'
      op = gen_option(k);
    case 'advance'
      op = gen_advance(S);
    case 'fault'
      fault = random_fault();
      op = new_op('fault', 0, 'Camera', '', {fault}, fault_text(fault));
    case 'heal'
      op = new_op('heal', 0, 'Camera', '', {}, 'brelksim(''unscript'', ...) for every fault');
    case 'close'
      op = gen_close(S, k);
    case 'clear'
      op = gen_close(S, k);
      op.Kind = 'clear';
      op.Text = sprintf('clear cam%d', k);
    case 'disp'
      op = new_op('disp', k, 'Camera', one_of({'disp(cam);', 'x = isequal(cam, cam);'}), {}, '');
    case 'missing'
      op = gen_missing(S, k);
  end
  op = add_faults(op);
end

% Now and then a fault in the middle of the operation: scripted from the
% clock at one of its readings, or the clock or pause itself failing once.
function op = add_faults(op)
  if op.Obj == 0 && ~strcmp(op.Kind, 'open') || any(strcmp(op.Kind, {'clear', 'disp'}))
    return;
  end
  r = rand();
  if r < 0.12
    op.Inject = struct('At', randi(12), 'Fault', random_fault());
    op.Text = sprintf('%s   [clock reading %d scripts %s]', op.Text, op.Inject.At, fault_text(op.Inject.Fault));
  elseif r < 0.15
    op.Glitch = struct('At', randi(8), 'Kind', one_of({'error', 'nan', 'back', 'complex', 'text'}));
    op.Text = sprintf('%s   [clock reading %d: %s]', op.Text, op.Glitch.At, op.Glitch.Kind);
  elseif r < 0.17 && op.Budget > 0
    op.Stuck = randi(5);
    op.Text = sprintf('%s   [pause %d does not move the clock]', op.Text, op.Stuck);
  end
end

function op = gen_open(S)
  harness = fuzz_layer_harness();
  k = numel(S.Objs) + 1;
  r = rand();
  if r < 0.58
    id = 'SIM-MONO';
  elseif r < 0.93
    id = 'SIM-COLOR';
  elseif r < 0.96
    id = 'NO-SUCH';
  else
    id = one_of({42, '', {'SIM-MONO'}, ['SIM'; 'MON'], NaN});
  end
  spec = {'ReadMode', 0, 'readmode', {0, 1, 2, 3, uint8(1), 4, 2.5, -1}
          'StreamMode', 0, 'streammode', {0, 1, 2, 256}
          'Verbose', false, 'flag', {true, false}
          'ExposureUnit', 1e6, 'positive', {1e6, [], 0, -1}
          'WarmUpOnClose', true, 'flag', {true, false, 0}
          'ProgressFcn', [], 'progress', progress_functions()};
  [args, ok, opts] = random_options(spec, 0.25);
  units = find(strcmpi(args(1:2:end), 'ExposureUnit')) * 2;
  units = units(units <= numel(args));
  for i = units(cellfun(@(u) classify('positive', u, 'option') && ~is_default(u), args(units)))
    args{i} = 1e6;  % the simulated camera counts microseconds
  end
  [ok, opts] = read_options(spec, args);
  if rand() < 0.03  % a clock or pause that is no function; [] would be the computer's own
    args = [args, {one_of({'Clock', 'Pause'}), one_of({5, 'now', {}})}];
    ok = false;
  end
  values = [{id, 'Clock', @() harness.hooks('clock'), 'Pause', @(s) harness.hooks('pause', s)}, args];
  shown = cellfun(@describe, [{id}, args], 'UniformOutput', false);
  op = new_op('open', k, 'Camera', 'cam = brelk.Camera(v{:});', values, ...
              sprintf('cam%d = brelk.Camera(%s) on the manual clock', k, strjoin(shown, ', ')));
  op.Invalid = ~ok || ~ischar(id) || size(id, 1) ~= 1 || isempty(id);
  op.Info.ID = id;
  op.Info.Opts = opts;
end

function op = gen_setting(S, k, name, value)
  model = fuzz_layer_model();
  twin = fuzz_layer_twin();
  known = model.setting_rows();
  row = known(strcmp(known(:, 1), name), :);
  [~, control, kind, goods, scale] = row{:};
  if strcmp(name, 'ROI')
    area = twin.effective_area(S.Objs(k).ID);
    goods = {random_roi(area), random_roi(area), [0 0 area(3:4)], [10 10 20], [0.5 0 10 10], ...
             [0 0 area(3) + 1 10], int16([1 2 3 4]), [1; 2; 3; 4]};
  end
  if nargin < 4
    [value, valid] = value_for(kind, goods, 'property');
  else
    valid = true;
  end
  op = new_op('setting', k, 'Camera', sprintf('cam.%s = v{1};', name), {value}, '');
  op.Info.Name = name;
  op.Info.Control = control;
  if strcmp(kind, 'roi')
    valid = roi_valid(value, twin.effective_area(S.Objs(k).ID));
    if valid
      op.Info.Sent = double(value(:)');
    end
  elseif valid
    sent = double(value);
    if scale ~= 0
      sent = round(sent * scale);
      valid = sent >= 1;
    end
    op.Info.Sent = sent;
  end
  op.Invalid = ~valid;
end

function op = gen_read(~, k, name)
  op = new_op('read', k, 'Camera', sprintf('x = cam.%s;', name), {}, '');
  op.Info.Name = name;
end

function op = gen_cool_to(S, k)
  [target, valid] = value_for('real', {round(-250 + 500 * rand()) / 10, -10, -40, 30, -60, 60, int16(-12)}, 'argument');
  if isempty(target)
    valid = false;  % a target has no default
  end
  spec = {'Rate', 0, 'nonnegative', {0, 2, 5, 10, 30, 60, []}
          'Duration', [], 'nonnegative', {0, 0.5, 1, 3, []}
          'Tolerance', 0.2, 'positive', {0.05, 0.2, 0.5, 1}
          'SettleTime', 30, 'nonnegative', {0, 5, 30, 60}
          'Wait', true, 'flag', {true, false, 0, 1, int8(1)}
          'Timeout', Inf, 'seconds', {Inf, 5, 30, 120, 600, []}
          'StallTime', 120, 'positive', {5, 30, 120, 300}
          'ProgressFcn', [], 'progress', progress_functions()};
  [args, ok, opts, given] = random_options(spec, 0.35);
  if ok && given.Rate && given.Duration
    ok = false;
  end
  op = new_op('coolTo', k, 'Camera', 'cam.coolTo(v{:});', [{target}, args], '');
  op.Invalid = ~valid || ~ok;
  if op.Invalid
    return;
  end
  target = double(target);
  ramp = 0;
  if given.Duration
    ramp = opts.Duration * 60;
  elseif opts.Rate > 0
    ramp = (abs(target) + 51) / (opts.Rate / 60);
  end
  if opts.Wait && min(opts.Timeout, ramp + cooling_cap(opts.StallTime, opts.SettleTime)) > long_wait()
    op.Values = [op.Values, {'Timeout', 600}];  % a ramp of years, or no stall for ages: a test's wait is shorter
    op.Text = code_text(op.Code, op.Values, k);
    opts.Timeout = 600;
  end
  op.Info = struct('Target', target, 'Opts', opts, 'PreRead', given.Duration || opts.Rate > 0, 'RampTime', ramp);
  if opts.Wait
    op.Budget = min(opts.Timeout, ramp + cooling_cap(opts.StallTime, opts.SettleTime)) + 1e-6;
  end
end

% Waits longer than this, which odd but valid options make, get a timeout.
function seconds = long_wait()
  seconds = 20000;
end

% A cooling or warming wait ends within this long after its ramp: the
% sensor stops coming 0.1 C closer within about 1000 s, and a few faulty
% readings each add a stall time at most.
function cap = cooling_cap(stall, settle)
  cap = 1000 + 8 * stall + settle + 10;
end

function op = gen_warm_up(~, k)
  spec = {'Rate', 3, 'nonnegative', {0, 3, 10, 30}
          'Target', 20, 'real', {20, 10, 25, -10, 60, 15}
          'Tolerance', 0.2, 'positive', {0.2, 0.5, 1}
          'StallTime', 120, 'positive', {10, 60, 120}
          'Timeout', Inf, 'seconds', {Inf, 30, 300}
          'ProgressFcn', [], 'progress', progress_functions()};
  [args, ok, opts] = random_options(spec, 0.3);
  op = new_op('warmUp', k, 'Camera', 'cam.warmUp(v{:});', args, '');
  op.Invalid = ~ok;
  if ok
    if warm_budget(opts) > long_wait()
      op.Values = [op.Values, {'Timeout', 600}];
      op.Text = code_text(op.Code, op.Values, k);
      opts.Timeout = 600;
    end
    op.Info = struct('Target', opts.Target, 'Opts', opts, 'PreRead', true);
    op.Budget = warm_budget(opts);
  end
end

function budget = warm_budget(opts)
  ramp = 0;
  if opts.Rate > 0
    ramp = (abs(opts.Target) + 51) / (opts.Rate / 60);
  end
  budget = min(opts.Timeout, ramp + cooling_cap(opts.StallTime, 0)) + 1e-6;
end

function op = gen_wait_temperature(S, k)
  twin = fuzz_layer_twin();
  [tolerance, tolerance_ok] = value_for('positive', {[], 0.1, 0.2, 0.5}, 'argument');
  [timeout, timeout_ok] = value_for('seconds', {[], Inf, 10, 60, 300}, 'argument');
  args = {tolerance, timeout};
  args = args(1:randi([0, 2]));
  op = new_op('waitTemp', k, 'Camera', 'cam.waitForTemperature(v{:});', args, '');
  op.Invalid = (numel(args) >= 1 && ~tolerance_ok) || (numel(args) == 2 && ~timeout_ok);
  c = S.Coolers(twin.twin_index(S.Objs(k).ID));
  op.Info.Tolerance = default_of(args(1:min(1, end)), [], c.Tolerance);
  op.Info.Timeout = default_of(args(2:end), [], Inf);
  if ~op.Invalid && strcmp(c.Mode, 'regulating')
    bound = max(0, c.RampEnd - brelksim('now')) + cooling_cap(c.StallTime, c.SettleTime);
    if min(op.Info.Timeout, bound) > long_wait()
      op.Values = [args(1:min(1, end)), {600}];
      if isempty(args)
        op.Values = {[], 600};
      end
      op.Text = code_text(op.Code, op.Values, k);
      op.Info.Timeout = 600;
    end
    op.Budget = min(op.Info.Timeout, bound) + 1e-6;
  end
end

function [seconds, valid] = exposure_time()
  [seconds, valid] = value_for('positive', {1e-3, 0.25, 1, 2.5, 6e-7, 4000, single(0.5)}, 'property');
  valid = valid && round(double(seconds) * 1e6) >= 1;
end

function op = gen_expose(~, k, seconds)
  valid = true;
  fuzzed = isempty(seconds);
  if fuzzed
    [seconds, valid] = exposure_time();
  end
  spec = {'Timeout', Inf, 'seconds', {Inf, 0.5, 1, 3, []}
          'ProgressFcn', [], 'progress', progress_functions()};
  [args, ok, opts] = random_options(spec, 0.4 * fuzzed);
  op = new_op('expose', k, 'Camera', 'cam.expose(v{:});', [{seconds}, args], '');
  op.Invalid = ~valid || ~ok;
  op.Info.Seconds = seconds;
  if ~op.Invalid
    op.Info.Timeout = opts.Timeout;
    op.Budget = min(opts.Timeout, round(double(seconds) * 1e6) / 1e6) + 1e-6;
  end
end

function op = gen_wait_exposure(S, k)
  [args, invalid] = timeout_argument({[], Inf, 0.5, 2, 5});
  op = new_op('waitExposure', k, 'Camera', 'cam.waitForExposure(v{:});', args, '');
  op.Invalid = invalid;
  op.Info.Timeout = default_of(args, [], Inf);
  own = S.Objs(k).Own;
  op.Budget = min(op.Info.Timeout, max(0, own.Start + own.Duration - brelksim('now'))) + 1e-6;
end

% A timeout as a method's one argument, or none.
function [args, invalid] = timeout_argument(goods)
  [timeout, valid] = value_for('seconds', goods, 'argument');
  args = {timeout};
  if rand() < 0.3
    args = {};
  end
  invalid = ~isempty(args) && ~valid;
end

function op = gen_move_to(S, k, slot)
  names = S.Objs(k).Names;
  valid = true;
  fuzzed = isempty(slot);  % else a plain move, as a script makes it
  if fuzzed
    r = rand();
    if r < 0.45
      [slot, valid] = value_for('slot', {1, 2, 3, 4, 5, 6, 7, uint8(3)}, 'property');
    elseif r < 0.8
      slot = names{randi(7)};
      if rand() < 0.3
        slot = lower(slot);
      end
    else
      slot = one_of({0, 8, 2.5, 'Z', '', NaN, true, {'1'}, int8(-1)});
    end
  end
  spec = {'Wait', true, 'flag', {true, false, 1}
          'Timeout', [], 'seconds', {[], 0.5, 2, 5, 30}
          'ProgressFcn', [], 'progress', progress_functions()};
  [args, ok, opts] = random_options(spec, 0.3 * fuzzed);
  op = new_op('moveTo', k, 'FilterWheel', 'wheel.moveTo(v{:});', [{slot}, args], '');
  target = NaN;
  if ischar(slot) && size(slot, 1) == 1 && ~isempty(slot)
    target = find(strcmp(names, slot));
    if isempty(target)
      target = find(strcmpi(names, slot));
    end
    valid = isscalar(target);
  elseif ~ischar(slot)
    valid = valid && classify('slot', slot, 'property');
    if valid
      target = double(slot);
    end
  else
    valid = false;
  end
  op.Invalid = ~valid || ~ok;
  if op.Invalid
    return;
  end
  op.Info = struct('Slot', target, 'Opts', opts);
  op.Budget = max(24, max([S.Objs(k).MoveTimeout, 0])) + 1e-6;  % a move under way is waited for first
  if opts.Wait
    move = opts.Timeout;
    if isempty(move)
      move = 16;  % 10 s and 2 s for each of at most 3 steps
    end
    op.Budget = op.Budget + min(move, 600);
    op.Endless = isinf(move);
  end
end

function op = gen_names(k)
  base = {'L', 'R', 'G', 'B', 'Ha', 'OIII', 'SII'};
  r = rand();
  if r < 0.5
    names = base(randperm(7));
    valid = true;
  elseif r < 0.65
    names = base;
    names{randi(7)} = 'ha';  % distinct, yet Ha and ha are the same whatever their case
    valid = numel(unique(names)) == 7;
  else
    names = one_of({base(1:6), [base(1:6), {'L'}], [base(1:6), {''}], [base(1:6), {7}], 'LRGBHOS', ...
                    reshape(base, 7, 1), {}});
    valid = iscell(names) && numel(names) == 7 && all(cellfun(@(n) ischar(n) && ~isempty(n), names)) ...
            && numel(unique(names)) == 7;
  end
  op = new_op('names', k, 'FilterWheel', 'wheel.Names = v{1};', {names}, '');
  op.Invalid = ~valid;
  op.Info.Names = names;
end

function op = gen_option(k)
  name = one_of({'Verbose', 'WarmUpOnClose', 'ProgressFcn'});
  if strcmp(name, 'ProgressFcn')
    [value, valid] = value_for('progress', progress_functions(), 'property');
  else
    [value, valid] = value_for('flag', {true, false, 0, 1, int8(1)}, 'property');
  end
  op = new_op('option', k, 'Camera', sprintf('cam.%s = v{1};', name), {value}, '');
  op.Invalid = ~valid;
end

% Time moving on between steps: some seconds, or to just before or after
% an exposure's or the wheel's end, where a rounding error would show.
function op = gen_advance(S)
  now = brelksim('now');
  events = [[S.Twin.Cams([S.Twin.Cams.Exposing]).End], [S.Twin.Cams([S.Twin.Cams.Moving]).Arrival]];
  events = events(events > now);
  seconds = one_of({0.1, 1, 2.5, 30, 120, 600});
  if ~isempty(events) && rand() < 0.6
    seconds = events(randi(numel(events))) - now + one_of({-1e-3, -5e-7, -1e-8, 0, 1e-8, 1e-3});
  end
  seconds = max(seconds, 1e-9);
  op = new_op('advance', 0, 'Camera', '', {seconds}, sprintf('brelksim(''advance'', %.17g)', seconds));
end

function op = gen_close(~, k)
  op = new_op('close', k, 'Camera', 'cam.close();', {}, '');
  op.Info = struct('Target', 20, 'PreRead', true);
  op.Budget = warm_budget(struct('Rate', 3, 'Target', 20, 'StallTime', 120, 'Timeout', Inf));
end

function op = gen_missing(S, k)
  cases = {'cam.coolTo();', 'cam.expose();', 'cam.startExposure();', 'cam.expose(1, ''Timeout'');'};
  if S.Objs(k).Wheel
    cases = [cases, {'wheel.moveTo();'}];
  end
  if rand() < 0.3
    op = new_op('setWheel', k, 'Camera', 'cam.FilterWheel = v{1};', {one_of({[], 3, zeros(0, 1), 'wheel'})}, '');
    return;
  end
  code = one_of(cases);
  component = 'Camera';
  if strncmp(code, 'wheel', 5)
    component = 'FilterWheel';
  end
  op = new_op('missing', k, component, code, {}, '');
  op.Invalid = true;
end

function fcns = progress_functions()
  fcns = {[], @(info) [], @(info) error('fuzz:progress', 'a failing ProgressFcn')};
end

% --- inputs -------------------------------------------------------------------------

% A value for a check of this kind: mostly one of the plausible ones, else
% one of every class; and whether the layer must take it.
function [value, valid] = value_for(kind, goods, context)
  if rand() < 0.8
    value = goods{randi(numel(goods))};
  else
    value = odd_value();
  end
  valid = classify(kind, value, context);
end

function value = odd_value()
  values = {NaN, Inf, -Inf, 1i, complex(2, 0), sparse(3), true, false, '30', '', 'x', [], zeros(0, 3), ...
            int8([]), single([]), {}, {1}, struct('a', 1), struct([]), @sin, containers.Map(), [1 2], ...
            [1; 2; 3; 4], ones(2, 2), ones(1, 1, 2), int8(5), uint64(7), single(2.5), int32(-3), uint8(255), ...
            int64(-20), int16(-7), uint16(2), uint32(9), logical([1 0]), 1e300, -1e300, 0, -1, 1e-7, 0.5, ...
            NaN(1, 4), sparse(true)};
  value = values{randi(numel(values))};
end

% The rules the layer's help gives a value: numbers are real, non-sparse
% numeric scalars of any class, finite (a timeout may be Inf), in range; a
% flag is a logical or a 0 or 1; as an option or a method's argument, a
% double empty stands for the default.
function ok = classify(kind, v, context)
  if ~strcmp(context, 'property') && is_default(v)
    ok = true;
    return;
  end
  switch kind
    case 'flag'
      ok = isscalar(v) && ~issparse(v) && (islogical(v) || (isnumeric(v) && isreal(v) && (v == 0 || v == 1)));
      return;
    case 'progress'
      ok = is_default(v) || (isa(v, 'function_handle') && isscalar(v));
      return;
  end
  ok = isnumeric(v) && isscalar(v) && isreal(v) && ~issparse(v);
  if ~ok
    return;
  end
  d = double(v);
  ok = ~isnan(d) && (isfinite(d) || strcmp(kind, 'seconds'));
  switch kind
    case 'positive'
      ok = ok && d > 0;
    case 'nonnegative'
      ok = ok && d >= 0;
    case 'percent'
      ok = ok && d >= 0 && d <= 100;
    case 'seconds'
      ok = ok && d > 0;
    case 'slot'
      ok = ok && d >= 1 && d <= 7 && d == round(d);
    case 'readmode'
      ok = ok && d >= 0 && d <= 2147483647 && d == round(d);
    case 'streammode'
      ok = ok && d >= 0 && d <= 255 && d == round(d);
  end
end

function tf = is_default(v)
  tf = isa(v, 'double') && isempty(v) && ~issparse(v);
end

function ok = roi_valid(v, area)
  ok = isnumeric(v) && isreal(v) && ~issparse(v) && isvector(v) && numel(v) == 4;
  if ok
    r = double(v(:)');
    ok = all(isfinite(r)) && all(r == round(r)) && all(r(1:2) >= 0) && all(r(3:4) >= 1) ...
         && r(1) + r(3) <= area(3) && r(2) + r(4) <= area(4);
  end
end

function roi = random_roi(area)
  x = randi([0, area(3) - 1]);
  y = randi([0, area(4) - 1]);
  roi = [x, y, randi([1, area(3) - x]), randi([1, area(4) - y])];
end

% Name-value pairs: a random few of the options in a random order, names
% in any case; now and then one unknown, one not text, or one short. ok
% and opts are the layer's reading of them (the last of a name counts).
function [args, ok, opts, given] = random_options(spec, share)
  args = {};
  for r = randperm(size(spec, 1))
    if rand() < share
      name = spec{r, 1};
      if rand() < 0.2
        name = one_of({lower(name), upper(name)});
      end
      args = [args, {name, value_for(spec{r, 3}, spec{r, 4}, 'option')}];  %#ok<AGROW>
    end
  end
  r = rand() + (share == 0);
  if r < 0.02
    args = [args, {'Bogus', 1}];
  elseif r < 0.04
    args = [args, {one_of({5, {}, ''}), 1}];
  elseif r < 0.06
    args = [args, {spec{randi(size(spec, 1)), 1}}];
  end
  [ok, opts, given] = read_options(spec, args);
end

function [ok, opts, given] = read_options(spec, args)
  names = spec(:, 1)';
  opts = cell2struct(spec(:, 2), names, 1);
  given = cell2struct(num2cell(false(numel(names), 1)), names, 1);
  ok = mod(numel(args), 2) == 0;
  for k = 1:2:numel(args) * ok
    name = args{k};
    match = [];
    if ischar(name) && size(name, 1) == 1 && ~isempty(name)
      match = find(strcmpi(name, names), 1);
    end
    if isempty(match)
      ok = false;
      return;
    end
    [name, default, kind] = spec{match, 1:3};
    value = args{k + 1};
    if ~classify(kind, value, 'option')
      ok = false;
      return;
    end
    given.(name) = strcmp(kind, 'progress') || ~is_default(value);
    if strcmp(kind, 'progress') || ~given.(name)
      opts.(name) = default;
    elseif strcmp(kind, 'flag')
      opts.(name) = logical(value);
    else
      opts.(name) = double(value);
    end
  end
end

function value = default_of(args, fallback, default)
  value = fallback;
  if ~isempty(args) && ~is_default(args{1}) && isnumeric(args{1}) && isscalar(args{1})
    value = double(args{1});
  end
  if isempty(value)
    value = default;
  end
end

function x = double_or_nan(v)
  x = NaN;
  if isnumeric(v) && isscalar(v)
    x = double(v);
  end
end

function x = one_of(list)
  x = list{randi(numel(list))};
end

function text = describe(v)
  if isa(v, 'function_handle')
    text = func2str(v);
  elseif ischar(v) && size(v, 1) == 1
    text = ['''' strrep(v, '''', '''''') ''''];
  elseif isa(v, 'double') && isequal(size(v), [0 0]) && ~issparse(v)
    text = '[]';
  elseif (isnumeric(v) || islogical(v)) && ismatrix(v) && isempty(v)
    text = sprintf('zeros(%d, %d)', size(v));
    if ~isa(v, 'double')
      text = sprintf('%s([])', class(v));
    end
  elseif (isnumeric(v) || islogical(v)) && ismatrix(v) && numel(v) <= 8
    if issparse(v)
      text = sprintf('sparse(%s)', mat2str(full(v), 17));
    elseif isa(v, 'double') || islogical(v)
      text = mat2str(v, 17);
    else
      text = mat2str(v, 'class');
    end
  elseif iscell(v) && numel(v) <= 7 && all(cellfun(@(c) ischar(c) || isnumeric(c), v))
    parts = cellfun(@describe, v, 'UniformOutput', false);
    text = ['{' strjoin(parts(:)', ', ') '}'];
    if size(v, 1) > 1
      text = [text ''''];
    end
  else
    dims = sprintf('%dx', size(v));
    text = sprintf('<%s %s>', dims(1:end - 1), class(v));
  end
end

% --- faults ------------------------------------------------------------------------

% An SDK fault as brelksim scripts it: operation, control (-1: every one,
% or an operation without controls), result and count (0: every later call).
function fault = random_fault()
  faults = {
    'SetBRELKCCDParam', 18, -1;  'SetBRELKCCDParam', 16, -1;  'SetBRELKCCDParam', 6, -1
    'SetBRELKCCDParam', 8, -1;   'SetBRELKCCDParam', 17, -1;  'SetBRELKCCDParam', -1, -1
    'GetBRELKCCDParam', 14, -1;  'GetBRELKCCDParam', 14, 5;   'GetBRELKCCDParam', 14, NaN
    'GetBRELKCCDParam', 16, -1;  'GetBRELKCCDParam', 16, 255; 'GetBRELKCCDParam', 17, -1
    'GetBRELKCCDParam', 17, 78;  'GetBRELKCCDParam', 17, 200; 'GetBRELKCCDParam', 44, 0
    'GetBRELKCCDParam', -1, -1;  'IsBRELKCCDControlAvailable', 17, -1
    'IsBRELKCCDControlAvailable', 62, -1;  'IsBRELKCCDControlAvailable', 20, 5
    'ExpBRELKCCDSingleFrame', -1, -1;  'CancelBRELKCCDExposingAndReadout', -1, -1
    'BeginBRELKCCDLive', -1, -1;  'StopBRELKCCDLive', -1, -1;  'CloseBRELKCCD', -1, -1
    'ReleaseBRELKCCDResource', -1, -1;  'OpenBRELKCCD', -1, 0;  'InitBRELKCCD', -1, -1
    'SetBRELKCCDReadMode', -1, -1;  'SetBRELKCCDResolution', -1, -1;  'GetBRELKCCDChipInfo', -1, -1
    'IsBRELKCCDCFWPlugged', -1, -1};
  row = faults(randi(size(faults, 1)), :);
  count = 0;
  if rand() < 0.7
    count = randi(3);
  end
  fault = struct('Op', row{1}, 'Control', row{2}, 'Result', row{3}, 'Count', count);
end

function script_fault(fault)
  twin = fuzz_layer_twin();
  args = {fault.Result};
  if twin.takes_control(fault.Op)
    control = fault.Control;
    if control < 0
      control = [];
    end
    args = [{control}, args];
  end
  if fault.Count > 0
    args = [args, {fault.Count}];
  end
  brelksim('script', fault.Op, args{:});
end

function text = fault_text(fault)
  twin = fuzz_layer_twin();
  control = '';
  if twin.takes_control(fault.Op)
    control = '[], ';
    if fault.Control >= 0
      control = sprintf('%d, ', fault.Control);
    end
  end
  count = '';
  if fault.Count > 0
    count = sprintf(', %d', fault.Count);
  end
  text = sprintf('brelksim(''script'', ''%s'', %s%g%s)', fault.Op, control, fault.Result, count);
end
