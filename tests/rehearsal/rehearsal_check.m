function failures = rehearsal_check(journal, runs, endings, takeovers, skips)
%REHEARSAL_CHECK What the rehearsal's sessions left in the journal:
%   failures = rehearsal_check(journal, runs, endings, takeovers, skips)
%   returns the number of failed checks, each printed: every line parses
%   but one a killed session left half written; there were runs runs
%   (plans), takeovers of a dead session's lock, and those runs that ended
%   (not killed) ended in the states endings, in order; skips of them had
%   their warm-up cut short by a second Ctrl-C, leaving the cooler
%   regulating at a setpoint, and every other end switched the cooler off;
%   every planned frame (each step's frames in each of the plan's Repeat
%   cycles) completed exactly once across them, by the frames' own records
%   and by the exposures, and in the plan's order: cycle after cycle, step
%   after step.
  if nargin < 4
    takeovers = 0;
  end
  if nargin < 5
    skips = 0;
  end
  failures = 0;
  lines = regexp(fileread(journal), '\n', 'split');
  lines = lines(~cellfun(@isempty, lines));
  events = cell(size(lines));
  broken = [];
  for k = 1:numel(lines)
    try
      events{k} = jsondecode(lines{k});
    catch
      broken(end + 1) = k;  %#ok<AGROW>
    end
  end
  events = events(setdiff(1:numel(lines), broken));
  plans = find(cellfun(@(e) kind(e, 'sequence', 'plan'), events));
  failures = failures + expect(numel(plans) == runs, 'runs: %d, expected %d', numel(plans), runs);
  locks = find(cellfun(@(e) kind(e, 'sequence', 'lock'), events));
  failures = failures + expect(numel(locks) == takeovers, 'locks taken over: %d, expected %d', numel(locks), takeovers);
  % A half line only where a run was killed: just before the next run began.
  for b = broken
    next = jsondecode(lines{b + 1});
    failures = failures + expect(strcmp(next.Event, 'sequence') && any(strcmp(next.What, {'plan', 'lock'})), ...
                                 'line %d does not parse, and no run began after it: %s', b, lines{b});
  end
  % Each frame's record: an exposure that names its Step and Index, or in
  % the format before, the first exposure after its 'frame' event.
  plan = events{plans(end)};
  counts = [plan.Steps.Count];
  cycles = 1;
  if isfield(plan, 'Repeat')
    cycles = plan.Repeat;
  end
  completed = zeros(numel(counts), max(counts), cycles);
  order = zeros(0, 3);                             % [cycle step index] of each frame completed, as taken
  current = [];
  for k = 1:numel(events)
    e = events{k};
    if strcmp(e.Event, 'sequence')
      current = [];
      if strcmp(e.What, 'frame')
        current = [e.Step, e.Index, 1];
      end
    elseif strcmp(e.Event, 'exposure') && (isfield(e, 'Step') || ~isempty(current))
      if isfield(e, 'Step')
        current = [e.Step, e.Index, 1];
      end
      if isfield(e, 'Cycle')
        current(3) = e.Cycle;
      end
      if strcmp(e.Result, 'completed')
        completed(current(1), current(2), current(3)) = completed(current(1), current(2), current(3)) + 1;
        order(end + 1, :) = current([3 1 2]);  %#ok<AGROW>
      end
      current = [];
    end
  end
  for c = 1:cycles
    for s = 1:numel(counts)
      failures = failures + expect(all(completed(s, 1:counts(s), c) == 1), ...
                                   'cycle %d, step %d: frames completed %s times', c, s, ...
                                   mat2str(completed(s, 1:counts(s), c)));
    end
  end
  failures = failures + expect(isequal(order, sortrows(order)), 'frames completed out of the plan''s order: %s', ...
                               mat2str(order));
  exposures = events(cellfun(@(e) kind(e, 'exposure'), events));
  done = sum(cellfun(@(e) strcmp(e.Result, 'completed'), exposures));
  failures = failures + expect(done == sum(counts) * cycles, 'exposures completed: %d, planned %d', done, ...
                               sum(counts) * cycles);
  % Every run's end: the state it ended in, the cooler off before it, or
  % regulating where a second Ctrl-C cut the warm-up short.
  states = events(cellfun(@(e) kind(e, 'sequence', 'state') && ~strcmp(e.State, 'running'), events));
  ends = cellfun(@(e) e.State, states, 'UniformOutput', false);
  failures = failures + expect(isequal(ends, endings), 'the runs ended %s, not %s', strjoin(ends, ', '), ...
                               strjoin(endings, ', '));
  cut = 0;
  for k = find(cellfun(@(e) kind(e, 'sequence', 'end'), events))
    rest = events(k + 1:end);
    off = find(cellfun(@(e) kind(e, 'state') && strcmp(e.Part, 'cooler') && strcmp(e.State, 'off'), rest), 1);
    closing = find(cellfun(@(e) kind(e, 'sequence', 'state') && ~strcmp(e.State, 'running'), rest), 1);
    next = find(cellfun(@(e) kind(e, 'sequence', 'plan') || kind(e, 'sequence', 'lock'), rest), 1);
    if isempty(closing) || (~isempty(next) && next < closing)
      continue;                                    % killed in its end, or its lines lost to a full disk
    end
    last = rest{closing};
    if isfield(last, 'EndSkipped') && isequal(last.EndSkipped, true)
      cut = cut + 1;
      failures = failures + expect(isempty(off) || off > closing, 'the end at event %d switched the cooler off', k);
      failures = failures + expect(strcmp(last.Cooler, 'regulating') && isnumeric(last.Setpoint) && ...
                                   isscalar(last.Setpoint) && last.Setpoint < 20, ...
                                   'the end at event %d cut short says the cooler is %s', k, last.Cooler);
    else
      failures = failures + expect(~isempty(off) && off < closing, 'the end at event %d did not switch the cooler off', k);
      failures = failures + expect(strcmp(last.Cooler, 'off'), 'the end at event %d says the cooler is %s', k, last.Cooler);
    end
  end
  failures = failures + expect(cut == skips, 'ends cut short by a second Ctrl-C: %d, expected %d', cut, skips);
  fprintf(['rehearsal: %d lines (%d half), %d runs ending %s, %d locks taken over, %d ends cut short, %d frames ' ...
           'completed in %d cycles\n'], numel(lines), numel(broken), numel(plans), ...
          strjoin(ends, ', '), numel(locks), cut, done, cycles);
end

function tf = kind(e, event, what)
  tf = strcmp(e.Event, event) && (nargin < 3 || strcmp(e.What, what));
end

function failed = expect(ok, message, varargin)
  failed = ~ok;
  if failed
    fprintf('rehearsal FAILED: %s\n', sprintf(message, varargin{:}));
  end
end
