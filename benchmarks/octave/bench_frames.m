function [ratio, growth] = bench_frames(mex_folder, frames, long_frames)
% [ratio, growth] = bench_frames(mex_folder, frames, long_frames): the CPU a
% brelk.Sequence with a journal spends between exposures, against its floor,
% and how it grows over a long night (tools/bench.sh, from bench_layer).
%
% A Sequence of `frames` (default 1000) one-second frames runs on SIM-MONO's
% manual clock with a journal, and its CPU time (cputime) per frame is set
% against the floor: the same SDK functions called through evalc, the same
% JSON lines encoded and appended with brelkfile, the exposure, sequence and
% state lines synced as the record syncs them, and the manual clock advanced
% as the frame's wait advances it: what any layer that keeps this record
% must spend. Floor and layer are checked for the same SDK calls a frame
% (brelksim's journal). Then a Sequence of long_frames (default 10000):
% its CPU per frame over the last tenth against the first tenth.
  if nargin < 2 || isempty(frames)
    frames = 1000;
  end
  if nargin < 3 || isempty(long_frames)
    long_frames = 10000;
  end
  addpath(mex_folder);
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() confirm_recursive_rmdir_off(folder));  %#ok<NASGU> removes the journals

  clock = @() brelksim('now');
  advance = @(seconds) brelksim('advance', seconds);
  [cam, id] = fresh_camera(clock, advance);

  % The same SDK calls a frame, from the third frame of a short run of each.
  brelksim('journal', 'on');
  brelksim('clearjournal');
  run_sequence(cam, fullfile(folder, 'check.jsonl'), 3, []);
  layer_calls = frame_calls(brelksim('journal'));
  brelksim('clearjournal');
  floor_frames(id, fullfile(folder, 'check-floor.jsonl'), 3, clock, advance);
  floor_calls = frame_calls(brelksim('journal'));
  if ~isequal(layer_calls, floor_calls)
    error('bench_frames:calls', 'A frame of the floor calls\n  %s\nand one of the layer\n  %s', ...
          strjoin(floor_calls, ', '), strjoin(layer_calls, ', '));
  end
  brelksim('journal', 'off');

  % Warm, then layer and floor in turn, the better of two each.
  run_sequence(cam, fullfile(folder, 'warm.jsonl'), 20, []);
  floor_frames(id, fullfile(folder, 'warm-floor.jsonl'), 20, clock, advance);
  layer = inf;
  base = inf;
  for pass = 1:2
    start = cputime();
    run_sequence(cam, fullfile(folder, sprintf('layer%d.jsonl', pass)), frames, []);
    layer = min(layer, (cputime() - start) / frames);
    start = cputime();
    floor_frames(id, fullfile(folder, sprintf('floor%d.jsonl', pass)), frames, clock, advance);
    base = min(base, (cputime() - start) / frames);
  end
  ratio = layer / base;
  fprintf('\n== A night: brelk.Sequence with a journal, 1 s frames on the manual clock, CPU (cputime) per frame\n');
  fprintf('Floor: the same %d SDK calls a frame through evalc, its JSON lines appended with brelkfile, synced as the record syncs\n', ...
          numel(layer_calls));
  fprintf('  layer %8.3f ms a frame, floor %8.3f ms a frame (%d frames, the better of 2 runs)\n', ...
          layer * 1e3, base * 1e3, frames);
  fprintf('per-frame layer cost to its floor: %.2f\n', ratio);
  cam.close();

  % The long night on a camera of its own, its start apart from the rest.
  [cam, ~] = fresh_camera(clock, advance);
  stamps = zeros(long_frames + 1, 1);
  stamp = @(info) stamp_frame(info.FramesDone + 1);
  stamp_frame(0, long_frames + 1);
  start = tic;
  run_sequence(cam, fullfile(folder, 'long.jsonl'), long_frames, stamp);
  stamps(:) = stamp_frame(-1);
  stamps(end) = cputime();
  took = toc(start);
  tenth = round(long_frames / 10);
  per = diff(stamps);
  first = mean(per(1:tenth));
  last = mean(per(end - tenth + 1:end));
  growth = last / first;
  fprintf('  %d frames in %.0f s: first tenth %.3f ms a frame, last tenth %.3f ms\n', long_frames, took, ...
          first * 1e3, last * 1e3);
  fprintf('per-frame growth over %d frames: %.2f\n', long_frames, growth);
  cam.close();
end

function [cam, id] = fresh_camera(clock, advance)
  brelksim('reset');
  brelksim('clock', 'manual');
  brelksim('journal', 'off');
  id = 'SIM-MONO';
  cam = brelk.Camera(id, 'Clock', clock, 'Pause', advance, 'ProgressFcn', []);
end

function run_sequence(cam, journal, frames, progress)
  seq = brelk.Sequence({[], 1, frames}, 'Journal', journal, 'AtEnd', 'none', 'ProgressFcn', progress);
  seq.run(cam);
  if seq.Done ~= frames
    error('bench_frames:frames', 'The sequence took %d frames of %d.', seq.Done, frames);
  end
end

% The SDK calls of one frame: after the second exposure began, to the
% third, without the OpenBRELKCCD each toolbox function makes first.
function calls = frame_calls(journal)
  journal = journal(~strncmp(journal, 'OpenBRELKCCD', 12));
  begins = find(strncmp(journal, 'ExpBRELKCCDSingleFrame', 22));
  if numel(begins) < 3
    error('bench_frames:calls', 'Fewer than 3 exposures in the simulator''s journal.');
  end
  calls = reshape(journal(begins(2) + 1:begins(3)), 1, []);
end

% The floor's frames: what a frame calls and writes, with nothing between.
function floor_frames(id, journal, frames, clock, advance)
  t0 = clock();
  brelkfile('append', journal, uint8([]), false);
  for k = 1:frames
    t = clock();
    utc = sprintf('%.3f', t);
    write(journal, struct('Time', t - t0, 'UTC', utc, 'Event', 'sequence', 'Camera', id, 'What', 'frame', ...
                          'Step', 1, 'Index', k, 'Attempt', 1, 'Filter', [], 'Seconds', 1), true);
    text = evalc('[s, w] = BRELK_8_GetCFWStatus(id);');
    write(journal, call_line(t - t0, utc, id, 'BRELK_8_GetCFWStatus', s, text), false);
    [temperature, power] = reading(id, journal, t - t0, utc);
    text = evalc('s = BRELK_9_BeginSingleExpose(id);');
    write(journal, call_line(t - t0, utc, id, 'BRELK_9_BeginSingleExpose', s, text), false);
    write(journal, struct('Time', t - t0, 'UTC', utc, 'Event', 'state', 'Camera', id, 'Part', 'exposure', ...
                          'State', 'exposing', 'Duration', 1), true);
    advance(1);
    t = clock();
    ended = sprintf('%.3f', t);
    [ending, ~] = reading(id, journal, t - t0, ended);
    % Still the camera that took the frame: a reset would have lost it.
    text = evalc('[s, x0, y0, x1, y1] = BRELK_7_GetEffective(id);');
    write(journal, call_line(t - t0, ended, id, 'BRELK_7_GetEffective', s, text), false);
    write(journal, struct('Time', t - t0 - 1, 'UTC', ended, 'Event', 'exposure', 'Camera', id, 'Start', utc, ...
                          'Duration', 1, 'Elapsed', 1, 'Result', 'completed', 'Filter', '1', 'Slot', w - 47, ...
                          'TemperatureStart', temperature, 'TemperatureEnd', ending, 'Setpoint', NaN, ...
                          'CoolerPower', power, 'Gain', [], 'Offset', [], 'ROI', [], 'Step', 1, 'Index', k, ...
                          'Attempt', 1), true);
  end
end

function [temperature, power] = reading(id, journal, t, utc)
  text = evalc('[s, temperature] = BRELK_7_GetTemperature(id);');
  write(journal, call_line(t, utc, id, 'BRELK_7_GetTemperature', s, text), false);
  text = evalc('[s, power] = BRELK_7_GetCoolerPWM(id);');
  write(journal, call_line(t, utc, id, 'BRELK_7_GetCoolerPWM', s, text), false);
  write(journal, struct('Time', t, 'UTC', utc, 'Event', 'temperature', 'Camera', id, 'Temperature', temperature, ...
                        'Setpoint', NaN, 'Power', power), false);
end

function line = call_line(t, utc, id, name, status, text)
  line = struct('Time', t, 'UTC', utc, 'Event', 'call', 'Camera', id, 'Function', name, 'Inputs', {{}}, ...
                'Status', status, 'Text', text);
end

function write(journal, fields, sync)
  [ok, reason] = brelkfile('append', journal, [uint8(jsonencode(fields)) uint8(10)], sync);
  if ~ok
    error('bench_frames:write', 'The floor''s journal %s: %s', journal, reason);
  end
end

% stamp_frame(k) notes the CPU time as frame k is tried (its first attempt
% counts); stamp_frame(0, n) starts n stamps; stamp_frame(-1) returns them.
function stamps = stamp_frame(k, n)
  persistent kept
  stamps = [];
  if k == 0
    kept = zeros(n, 1);
  elseif k < 0
    stamps = kept;
  elseif kept(k) == 0
    kept(k) = cputime();
  end
end

function confirm_recursive_rmdir_off(folder)
  if exist('OCTAVE_VERSION', 'builtin')
    confirm_recursive_rmdir(false);
  end
  rmdir(folder, 's');
end
