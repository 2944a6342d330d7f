function fuzz_sequence(seed, nights, first)
% fuzz_sequence(seed, nights[, first]): seeded random nights of
% brelk.Sequence on SIM-MONO's manual clock, with the faults of a bad night
% scripted at random times from inside the camera's 'Clock': the journal's
% disk full for a while (brelkfile's scripted ENOSPC), the camera reset
% (closed and released behind the layer's back), a dropout, the wheel turned
% by hand, an exposure refused. Random plans (filters by name, by slot and
% none) and options ('Retries', 'RetryPause', 'AtEnd', 'CoolTo').
%
% Each night runs once with its faults, then is resumed from its journal,
% the faults gone, until it is done (a camera its end closed, or left
% unanswering, is connected anew as after a crash). After every run: it
% returned or raised a documented brelk:Sequence:*, brelk:Camera:* or
% brelk:FilterWheel:* error, and left no lock. At the end: the sequence is
% done, resume reads it back done, and the journal holds each planned frame
% completed exactly once at its step's slot. A failure raises an error
% naming the command that replays the night alone: fuzz_sequence(seed,
% night, night).
%
%   octave-cli --eval "addpath('<build>/mex', 'tests/layer'); fuzz_sequence(1, 40)"
  if nargin < 3 || isempty(first)
    first = 1;
  end
  suite = fileparts(mfilename('fullpath'));
  addpath(fullfile(fileparts(suite), 'support'), '-end');  % the suite's helpers: brelk_camera, brelk_test_clock
  here = pwd;
  cd(suite);  % the toolbox's +brelk, not a checkout's
  back = onCleanup(@() cd(here));  %#ok<NASGU>
  % Warned as a bad night warns: the disk, and an end the faults broke.
  quiet = [warning('query', 'brelk:Camera:recordFailed'), warning('query', 'brelk:Sequence:endFailed')];
  loud = onCleanup(@() warning(quiet));  %#ok<NASGU>
  warning('off', 'brelk:Camera:recordFailed');
  warning('off', 'brelk:Sequence:endFailed');
  fprintf('Sequence fuzz: seed %d, nights %d to %d\n', seed, first, nights);
  started = tic;
  endings = {};
  for night = first:nights
    rng(mod(seed * 1000 + night, 2^32));
    try
      endings = [endings, run_night()];  %#ok<AGROW>
    catch err
      error('fuzz_sequence:failed', 'Night %d failed (replay: fuzz_sequence(%d, %d, %d)): %s', night, seed, night, ...
            night, err.message);
    end
  end
  [names, ~, index] = unique(endings);
  counts = accumarray(index(:), 1);
  tally = arrayfun(@(k) sprintf('%d %s', counts(k), names{k}), 1:numel(names), 'UniformOutput', false);
  fprintf('Sequence fuzz: %d nights in %.1f s, their first runs: %s\n', nights - first + 1, toc(started), ...
          strjoin(tally, ', '));
end

function ending = run_night()
  brelk_test_reset();
  brelkfile('unscript');
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() remove(file));
  armed = containers.Map({'on'}, {true});
  clock = brelk_test_clock();
  cam = camera(clock);
  % The plan.
  filters = {'L', 'Ha', 'OIII', 1, 2, []};
  seconds = [1 5 30 60];
  steps = cell(randi(3), 3);
  for k = 1:size(steps, 1)
    steps(k, :) = {filters{randi(numel(filters))}, seconds(randi(numel(seconds))), randi(3)};
  end
  ends = {'warmup', 'none', 'close'};
  cool = {[], -10};
  seq = brelk.Sequence(steps, 'Journal', file, 'ProgressFcn', [], 'Retries', randi([0 3]), ...
                       'RetryPause', 10 * randi([0 3]), 'AtEnd', ends{randi(3)}, 'CoolTo', cool{randi(2)});
  % The faults, at times of the night's first hour of camera time.
  resets = containers.Map({'at'}, {zeros(1, 0)});
  faults = {@() brelkfile('script', 'append', 'ENOSPC', randi(30)), ...
            @() reset(resets), ...
            @() brelksim('script', 'OpenBRELKCCD', 0, randi(6)), ...
            @() evalc(sprintf('BRELK_8_SetCFWTarget(''SIM-MONO'', ''%d'')', randi(7) - 1)), ...
            @() brelksim('script', 'ExpBRELKCCDSingleFrame', -1, 1)};
  span = 60 + sum([steps{:, 2}] .* [steps{:, 3}]);
  for k = 1:randi(4)
    fault = faults{randi(numel(faults))};
    clock.when(brelksim('now') + rand() * span, @() fire(armed, fault));
  end
  ending = run_once(seq, cam, file);
  % The faults gone; resumed until done, as after a crash.
  armed('on') = false;
  brelkfile('unscript');
  brelksim('unscript', 'OpenBRELKCCD');
  brelksim('unscript', 'ExpBRELKCCDSingleFrame');
  for again = 1:3
    if strcmp(seq.State, 'done')
      break;
    end
    if strcmp(cam.State, 'closed') || ~cam.answering()
      clear cam;
      cam = camera(clock);
    end
    seq = brelk.Sequence.resume(file, 'ProgressFcn', []);
    run_once(seq, cam, file);
  end
  counts = [steps{:, 3}]';
  expect(strcmp(seq.State, 'done') && isequal(seq.Done, counts), 'not done after three resumes: %s, %s of %s', ...
         seq.State, mat2str(seq.Done'), mat2str(counts'));
  back = brelk.Sequence.resume(file);
  expect(strcmp(back.State, 'done') && isequal(back.Done, counts), 'read back %s, %s of %s', back.State, ...
         mat2str(back.Done'), mat2str(counts'));
  % Each planned frame completed once in the journal, at its step's slot;
  % none of the first run's while a reset took the camera (the first
  % camera's times are the simulator's: both start at 0).
  events = brelk.readLog(file);
  plans = find(strcmp({events.What}, 'plan'));
  first = events(1:min([plans(2:end) - 1, numel(events)]));
  first = first(strcmp({first.Event}, 'exposure') & strcmp({first.Result}, 'completed'));
  for r = resets('at')
    hit = [first.Time] < r & r < [first.Time] + [first.Duration];
    expect(~any(hit), 'a frame counted completed though the camera was reset %g s into it', ...
           r - min([first(hit).Time]));
  end
  taken = events(strcmp({events.Event}, 'exposure') & strcmp({events.Result}, 'completed'));
  taken = taken(~cellfun(@isempty, {taken.Step}));
  names = {'L', 'Ha', 'OIII', '4', '5', '6', '7'};
  for s = 1:size(steps, 1)
    mine = taken([taken.Step] == s);
    filter = steps{s, 1};
    if ischar(filter)
      mine = mine([mine.Slot] == find(strcmp(names, filter)));
    elseif ~isempty(filter)
      mine = mine([mine.Slot] == filter);
    end
    expect(isequal(sort([mine.Index]), 1:steps{s, 3}), 'step %d: frames completed at its slot %s, planned %d', s, ...
           mat2str(sort([mine.Index])), steps{s, 3});
  end
  if ~strcmp(cam.State, 'closed')
    cam.close();
  end
end

function cam = camera(clock)
  cam = brelk_camera('SIM-MONO', 'Clock', @() clock.read(), 'WarmUpOnClose', false);
  cam.FilterWheel.Names(1:3) = {'L', 'Ha', 'OIII'};
end

% One run: it ends as documented, and lets its journal go.
function ending = run_once(seq, cam, file)
  ending = 'done';
  try
    seq.run(cam);
  catch err
    ending = err.identifier;
    expect(~isempty(regexp(err.identifier, '^brelk:(Sequence|Camera|FilterWheel):[a-zA-Z]+$', 'once')), ...
           'run raised %s: %s', err.identifier, err.message);
  end
  expect(exist([file '.lock'], 'file') == 0, 'the lock was left after a run that ended %s', ending);
  expect(~strcmp(seq.State, 'running'), 'still running after run returned');
end

function reset(resets)
  evalc('BRELK_11_CloseCamera(''SIM-MONO'')');
  resets('at') = [resets('at'), brelksim('now')];
end

function fire(armed, fault)
  if armed('on')
    fault();
  end
end

function expect(ok, message, varargin)
  if ~ok
    error('fuzz_sequence:expected', message, varargin{:});
  end
end

function remove(file)
  if exist(file, 'file') == 2
    delete(file);
  end
end
