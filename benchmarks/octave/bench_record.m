function ratios = bench_record(mex_folder, sizes, rounds, folder)
% ratios = bench_record(mex_folder, sizes, rounds, folder): what reading a
% night's record back costs against its floor, the least any reader of its
% JSON lines must spend: fileread of the file and one jsondecode of its
% lines joined as a JSON array [l1,l2,...] (tools/bench.sh):
%
%   octave-cli --eval "addpath('benchmarks/octave'); bench_record('<mex folder>')"
%
% For each size (default 1000, 10000 and 100000 lines) a format 2 journal
% of a sequence's night is made (record_journal: calls, temperature
% readings, exposures, the sequence's lines, 11 lines a frame) in folder
% (default a temporary one, removed after), then brelk.readLog and
% brelk.Sequence.resume are timed against the floor in one process: the
% rounds (default 5) take turns, reader and floor alternating which goes
% first, and the best of each counts. A resume that takes over 20 s is
% run once. Then, for the largest, the peak memory each takes above what
% a fresh process held before, against the file's size
% (bench_record_memory, Linux). A format 1 journal is read too, to show
% that it reads whole. Returns [readLog, resume] ratios for the largest
% size.
  if nargin < 2 || isempty(sizes)
    sizes = [1000 10000 100000];
  end
  if nargin < 3 || isempty(rounds)
    rounds = 5;
  end
  made = nargin < 4 || isempty(folder);
  if made
    folder = tempname();
  end
  if ~exist(folder, 'dir')
    mkdir(folder);
  end
  addpath(mex_folder);
  cleanup = onCleanup(@() tidy(folder, made));
  ratios = [NaN NaN];
  fprintf('%8s %10s %10s %10s %10s %8s %10s %8s\n', 'lines', 'bytes', 'floor s', 'readLog s', 'ratio', ...
          'us/line', 'resume s', 'ratio');
  for n = sizes
    file = fullfile(folder, sprintf('night%d.jsonl', n));
    bytes = record_journal(file, n, 2);
    lines = count_lines(file);
    floor_s = inf;
    read_s = inf;
    resume_s = inf;
    for pass = 1:rounds
      if mod(pass, 2) == 1
        floor_s = min(floor_s, timed(@() floor_read(file)));
        read_s = min(read_s, timed(@() quiet_read(file)));
      else
        read_s = min(read_s, timed(@() quiet_read(file)));
        floor_s = min(floor_s, timed(@() floor_read(file)));
      end
      if pass == 1 || resume_s < 20
        resume_s = min(resume_s, timed(@() quiet_resume(file)));
      end
    end
    fprintf('%8d %10d %10.3f %10.3f %10.2f %8.1f %10.3f %8.2f\n', lines, bytes, floor_s, read_s, read_s / floor_s, ...
            1e6 * read_s / lines, resume_s, resume_s / floor_s);
    ratios = [read_s / floor_s, resume_s / floor_s];
  end
  fprintf('readLog ratio to the jsondecode floor: %.2f (%d lines)\n', ratios(1), lines);
  fprintf('resume ratio to the jsondecode floor: %.2f (%d lines)\n', ratios(2), lines);

  % Memory, the largest file: what each takes at its peak above what a
  % fresh process held before (a process that has run them holds the
  % memory it freed, and its peak tells nothing).
  here = fileparts(mfilename('fullpath'));
  steps = {'floor', 'readLog', 'resume'};
  peaks = NaN(1, 3);
  held = NaN(1, 3);
  for k = 1:3
    [status, output] = system(sprintf(['octave-cli --no-init-file --no-history --quiet --eval ' ...
                                       '"addpath(''%s''); bench_record_memory(''%s'', ''%s'', ''%s'')" 2>/dev/null'], ...
                                      here, mex_folder, file, steps{k}));
    if status == 0
      figures = sscanf(output, '%f');
      if numel(figures) == 2
        peaks(k) = figures(1);
        held(k) = figures(2);
      end
    end
  end
  megabytes = bytes / 2^20;
  fprintf(['memory at its peak, file %.1f MB: floor %.1f MB (%.1fx the file), readLog %.1f MB (%.1fx), ' ...
           'resume %.1f MB (%.1fx); readLog above the floor: %.1f MB (%.1fx the file)\n'], megabytes, peaks(1), ...
          peaks(1) / megabytes, peaks(2), peaks(2) / megabytes, peaks(3), peaks(3) / megabytes, ...
          peaks(2) - peaks(1), (peaks(2) - peaks(1)) / megabytes);
  fprintf(['memory above what each returns (its peak less what it holds after): floor %.1f MB (%.1fx the ' ...
           'file), readLog %.1f MB (%.1fx), resume %.1f MB (%.1fx)\n'], peaks(1) - held(1), ...
          (peaks(1) - held(1)) / megabytes, peaks(2) - held(2), (peaks(2) - held(2)) / megabytes, ...
          peaks(3) - held(3), (peaks(3) - held(3)) / megabytes);

  % A format 1 journal, of today's files: read whole.
  old = fullfile(folder, 'format1.jsonl');
  record_journal(old, 1000, 1);
  lastwarn('');
  events = brelk.readLog(old);
  [~, identifier] = lastwarn();
  seq = quiet_resume(old);
  fprintf('format 1 journal: %d of %d lines read, warning ''%s'', resume: %d frames of %d done\n', numel(events), ...
          count_lines(old), identifier, sum(seq.Done), sum([seq.Steps{:, 3}]));
end

function x = floor_read(file)
  text = fileread(file);
  x = jsondecode(['[' strrep(text(1:end - 1), char(10), ',') ']']);
end

function events = quiet_read(file)
  events = brelk.readLog(file);
end

function seq = quiet_resume(file)
  seq = brelk.Sequence.resume(file, 'ProgressFcn', []);
end

% The time action takes to return its result (not to free it after).
function seconds = timed(action)
  start = tic;
  result = action();  %#ok<NASGU> held until timed
  seconds = toc(start);
  clear result;
end

function n = count_lines(file)
  id = fopen(file, 'r');
  n = sum(fread(id, Inf, '*uint8') == 10);
  fclose(id);
end

function tidy(folder, made)
  if made
    rmdir(folder, 's');
  end
end
