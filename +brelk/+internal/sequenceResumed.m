% The book of the sequence a journal holds (brelk.Sequence.resume): its
% last plan with its options, those given replacing them, and every frame
% its records say was done.
function book = sequenceResumed(journal, varargin)
  checks = brelk.internal.Checks('Sequence');
  plan = brelk.internal.SequencePlan;
  if nargin < 1
    checks.raise('invalidValue', 'resume needs the journal: brelk.Sequence.resume(''night.jsonl'').');
  end
  journal = plan.journalPath(checks, 'The journal', journal);
  [planned, frames, state] = brelk.internal.Journal.load(checks, journal);
  if isempty(planned)
    checks.raise('invalidValue', ['The journal %s holds no sequence plan: brelk.Sequence(steps, ' ...
                                  '''Journal'', file) starts one.'], journal);
  end
  given = planned;
  planned = given.Steps;
  if iscell(planned) && all(cellfun(@(s) isstruct(s) && isscalar(s), planned(:)))
    try
      planned = [planned{:}];
    catch
    end
  end
  if ~(isstruct(planned) && all(isfield(planned, {'Filter', 'Seconds', 'Count'})))
    checks.raise('invalidValue', 'The plan in the journal %s has no steps.', journal);
  end
  planned = planned(:);
  try
    steps = [{planned.Filter}', {planned.Seconds}', {planned.Count}'];
    if isfield(given, 'Settings') && ~isempty(given.Settings)
      settings = given.Settings;
      if isstruct(settings)
        settings = num2cell(settings);
      end
      if ~iscell(settings) || numel(settings) ~= size(steps, 1)
        checks.raise('invalidValue', 'The plan in the journal %s has Settings that do not match its steps.', ...
                     journal);
      end
      steps(:, 4) = settings(:);
    end
    book = brelk.internal.SequenceBook(steps);
  catch err
    checks.raise('invalidValue', 'The plan in the journal %s: %s', journal, err.message);
  end
  spec = plan.optionSpec(checks);
  spec(strcmp(spec(:, 1), 'Journal'), :) = [];
  kept = spec(~ismember(spec(:, 1), {'ProgressFcn', 'EventFcn'}), 1);
  fromPlan = cell(2, 0);
  for k = 1:numel(kept)
    if isfield(given, kept{k})
      fromPlan(:, end + 1) = {kept{k}; plan.fromJournal(kept{k}, given.(kept{k}))};  %#ok<AGROW>
    end
  end
  spec(end + 1, :) = {'AnyCamera', false, 'flag'};
  % An option given here replaces the plan's unread: a heartbeat's folder
  % gone with a reboot must not keep the night from being resumed.
  names = varargin(1:2:end);
  names = names(cellfun(@(n) ischar(n) || (isa(n, 'string') && isscalar(n)), names));
  names = cellfun(@char, names, 'UniformOutput', false);
  fromPlan(:, ismember(lower(fromPlan(1, :)), lower(names))) = [];
  try
    opts = plan.together(checks, checks.options(spec, fromPlan(:)'));
  catch err
    checks.raise('invalidValue', 'The plan in the journal %s: %s', journal, err.message);
  end
  opts = plan.together(checks, checks.options(spec, [fromPlan(:)', varargin]));
  plan.apart(checks, opts.Heartbeat, journal);
  if ~opts.AnyCamera && isfield(given, 'Camera') && ischar(given.Camera) && ~isempty(given.Camera)
    wheel = [];
    if isfield(given, 'Wheel')
      wheel = given.Wheel;
    end
    book.Expected = struct('Camera', given.Camera, 'Wheel', {wheel});
  end
  book.Options = rmfield(opts, 'AnyCamera');
  book.Journal = journal;
  book.Part = brelk.internal.Journal(journal);
  book.adopt(frames, journal);
  if all(book.remaining() == 0)
    book.State = 'done';
  elseif any(strcmp(state, {'failed', 'stopped'}))
    book.State = state;
  elseif ~isempty(state)
    book.State = 'stopped';  % the session died while it ran
  end
end
