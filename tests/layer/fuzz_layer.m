function fuzz_layer(seed, steps, first)
% fuzz_layer(seed, steps[, first]): a seeded, model-based random test of the
% +brelk layer. Random operations on brelk.Camera and brelk.FilterWheel
% objects (both simulated cameras, every option, settings, cooling and
% warming, the wheel by slot and name, exposures, aborts, live view, close,
% clear) run on the manual clock, with inputs of every class and SDK faults
% scripted at random: between steps, and in the middle of an operation from
% inside its 'Clock' (results, counts, failed opens, a clock or pause that
% breaks). Steps come in episodes of 25, each on freshly reset cameras and
% ending with the faults removed, every object made to work or closed.
%
% After every step: the operation returned or raised a documented
% brelk:Camera:* or brelk:FilterWheel:* error (never Octave's own, never one
% without an identifier), and one the model allows (without faults, the one
% it predicts); no wait ran past its bound (its timeout, its stall rule, the
% wheel's or exposure's time; a pause budget ends a hang); an invalidValue
% sent nothing; and each object's setpoint, cooler mode, settings, State and
% Position agree with a twin of the simulated cameras, which follows the
% SDK journal with the scripted faults. A failure raises an error giving the
% command that replays its episode, and the episode's steps up to it.
%
% first (default 1) starts at the episode holding that step, so
% fuzz_layer(seed, step, step) replays the episode of a failing step alone.
% BRELK_LAYER_FUZZ_VERBOSE=1 prints each step before it runs.
%
% Its parts, in this folder: the generator of operations and faults
% (fuzz_layer_generator), the model of what each object should hold and the
% outcomes it allows (fuzz_layer_model), the twin of the simulated cameras
% (fuzz_layer_twin), the checks after each step (fuzz_layer_checks), and the
% clock, pause and objects handed to the layer (fuzz_layer_harness).
%
%   octave-cli --eval "addpath('<build>/mex', 'tests/layer'); fuzz_layer(1, 2000)"
  if nargin < 3 || isempty(first)
    first = 1;
  end
  suite = fileparts(mfilename('fullpath'));
  addpath(fullfile(fileparts(suite), 'support'), '-end');  % the suite's helpers: brelk_test_reset, brelk_settings
  % The current folder comes first on the path: from the checkout's top,
  % its +brelk would stand in for the toolbox's.
  here = pwd;
  cd(suite);
  back = onCleanup(@() cd(here));  %#ok<NASGU> goes back on return
  per = 25;
  verbose = strcmp(getenv('BRELK_LAYER_FUZZ_VERBOSE'), '1');
  fprintf('Layer fuzz: seed %d, steps %d to %d\n', seed, first, steps);
  started = tic;
  outcomes = {};
  strict = 0;
  for episode = ceil(first / per):ceil(steps / per)
    rng(mod(seed * 1000 + episode, 2^32));
    [more, unfaulted] = run_episode(seed, episode, per, min(episode * per, steps), verbose);
    outcomes = [outcomes, more];  %#ok<AGROW>
    strict = strict + unfaulted;
  end
  [names, ~, index] = unique(outcomes);
  counts = accumarray(index(:), 1);
  tally = arrayfun(@(k) sprintf('%d %s', counts(k), names{k}), 1:numel(names), 'UniformOutput', false);
  fprintf('Layer fuzz: %d operations in %.1f s (%d without faults, their outcome predicted): %s\n', ...
          numel(outcomes), toc(started), strict, strjoin(tally, ', '));
end

% --- episodes and steps -----------------------------------------------------------

function [outcomes, strict] = run_episode(seed, episode, per, last, verbose)
  generator = fuzz_layer_generator();
  harness = fuzz_layer_harness();
  model = fuzz_layer_model();
  twin = fuzz_layer_twin();
  brelk_test_reset();
  harness.objects('reset');
  S.Seed = seed;
  S.First = (episode - 1) * per + 1;
  S.Step = S.First;
  S.Verbose = verbose;
  S.History = {};
  S.Outcomes = {};
  S.Strict = 0;
  S.Twin = twin.twin_new();
  S.Objs = model.obj_new('', 0);
  S.Objs(1) = [];
  S.Coolers = [model.cooler_new(), model.cooler_new()];
  for step = S.First:last
    S.Step = step;
    if step == episode * per
      S = cleanup(S);
    else
      S = run_step(S, generator.random_op(S));
    end
  end
  outcomes = S.Outcomes;
  strict = S.Strict;
  evalc('harness.objects(''reset'');');  % a replay ending mid-episode closes what is open
end

% One operation: predicted, run with its budget and faults, then checked
% against the twin and the model, which it updates.
function S = run_step(S, op)
  checks = fuzz_layer_checks();
  harness = fuzz_layer_harness();
  model = fuzz_layer_model();
  twin = fuzz_layer_twin();
  S.History{end + 1} = sprintf('step %d: %s', S.Step, op.Text);
  if S.Verbose
    fprintf('%s\n', S.History{end});
  end
  op.Faulty = ~isempty(S.Twin.Scripts) || ~isempty(op.Inject) || ~isempty(op.Glitch) || op.Stuck > 0;
  [before, logged] = model.object_states(S, op.Obj);
  allowed = model.expect(S, op, op.Faulty, before);
  harness.hooks('arm', op.Budget, op.Inject, op.Glitch, op.Stuck);
  lastwarn('');
  [err, cam] = execute(op);
  H = harness.hooks('take');
  [warning_text, warning_id] = lastwarn();
  [S.Twin, L] = twin.twin_replay(S.Twin, H.Events, op.Obj);

  [S, mnemonic] = checks.check_outcome(S, op, allowed, err, H, L, warning_text, warning_id);
  if strcmp(op.Kind, 'clear') && ~isempty(warning_text) && model.counts(S, op.Obj) == 0
    S.Twin.Cams(twin.twin_index(S.Objs(op.Obj).ID)).Orphan = true;  % its cooler may run on, known to no object
  end
  S = checks.check_wait(S, op, H, mnemonic, logged);
  S = model.update_model(S, op, mnemonic, L, H, before, cam);
  S = checks.check_objects(S);
  if isempty(mnemonic)
    S.Outcomes{end + 1} = 'returned';
  else
    S.Outcomes{end + 1} = mnemonic;
  end
  S.Strict = S.Strict + ~op.Faulty;
end

function [err, cam] = execute(op)
  generator = fuzz_layer_generator();
  harness = fuzz_layer_harness();
  err = [];
  cam = [];
  wheel = [];
  v = op.Values;
  switch op.Kind
    case 'clear'
      evalc('harness.objects(''clear'', op.Obj);');
      return;
    case 'fault'
      generator.script_fault(v{1});
      return;
    case 'heal'
      return;  % done on the twin and the simulator by update_model
    case 'advance'
      brelksim('advance', v{1});
      return;
    case 'open'
    otherwise
      cam = harness.objects('get', op.Obj);
      if ~isempty(strfind(op.Code, 'wheel'))
        wheel = cam.FilterWheel;
      end
  end
  [err, cam] = run_code(op.Code, cam, wheel, v);
end

function [err, cam] = run_code(code, cam, wheel, v)  %#ok<INUSD> the code uses them
  err = [];
  try
    evalc(code);
  catch err
  end
end

% The end of an episode: faults removed; every open object's exposures and
% live view ended; each object whose camera is ready works again (wheel,
% a setting, a reading, an exposure); then each one closes, the last one
% releasing the SDK.
function S = cleanup(S)
  checks = fuzz_layer_checks();
  generator = fuzz_layer_generator();
  model = fuzz_layer_model();
  twin = fuzz_layer_twin();
  S = run_step(S, generator.new_op('heal', 0, 'Camera', '', {}, 'brelksim(''unscript'', ...) for every fault'));
  for k = model.open_objects(S)
    S = run_step(S, generator.new_op('abort', k, 'Camera', 'cam.abortExposure();', {}, ''));
    S = run_step(S, generator.new_op('stopLive', k, 'Camera', 'cam.stopLive();', {}, ''));
  end
  busy = [S.Twin.Cams.Exposing] & [S.Twin.Cams.End] > brelksim('now');
  if any(busy)
    S = run_step(S, generator.new_op('advance', 0, 'Camera', '', {max([S.Twin.Cams(busy).End]) - brelksim('now') + 1e-3}, ''));
  end
  for k = model.open_objects(S)
    if S.Twin.Cams(twin.twin_index(S.Objs(k).ID)).Session ~= 2
      continue;
    end
    if S.Objs(k).Wheel
      S = run_step(S, generator.gen_move_to(S, k, randi(7)));
    end
    S = run_step(S, generator.gen_setting(S, k, 'Gain', 10));
    S = run_step(S, generator.gen_read(S, k, 'Temperature'));
    S = run_step(S, generator.gen_expose(S, k, 0.01));
  end
  ready = arrayfun(@(k) S.Twin.Cams(twin.twin_index(S.Objs(k).ID)).Session == 2, model.open_objects(S));
  order = model.open_objects(S);
  order = [order(ready), order(~ready)];
  for k = order
    S = run_step(S, generator.gen_close(S, k));
  end
  closed_last = ~isempty(order);
  for k = model.open_objects(S)  % what failed while others were open, now the last ones
    S = run_step(S, generator.gen_close(S, k));
  end
  if ~isempty(model.open_objects(S))
    S = checks.fail(S, sprintf('objects %s are still open after closing them with no faults', mat2str(model.open_objects(S))));
  end
  if closed_last && any([S.Twin.Cams.Session] ~= 0)
    S = checks.fail(S, 'every object closed, yet the SDK was not released: a camera is still open');
  end
end
