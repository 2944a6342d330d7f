classdef Journal < handle
%JOURNAL A sequence's journal (internal): its plan, its frames read back, its owner.
%   The camera writes the journal's lines (brelk.internal.Recorder, format
%   2: Camera on every line); this part says what a sequence puts in it and
%   what it reads back out of it:
%     Journal.planFields(steps, options, wheel)  the plan line's fields:
%                  Steps always a JSON array, Wheel the wheel's names ([]
%                  without one), the options
%     Journal.holdsPlan(file)  whether file names a plan already, as
%                  brelk.readLog reads it: a plan line that was cut does not
%     Journal.replay(events)  the last plan, the frames' records with the
%                  step and index they were taken for, the last state
%     Journal.load(checks, file)  the same of a file, reading only its
%                  sequence and exposure lines (resume)
%     Journal.counts(frames, filter, slot)  which records count as done
%                  frames of a step
%   and, as an object, the file a running sequence owns:
%     j = Journal(file)       file: absolute (RecordFile.absolute)
%     j.acquire(checks)  takes the lock beside it for this process
%                  (brelk.internal.JournalLock); a live owner raises
%                  journalBusy; a dead owner's lock is taken over, and the
%                  fields of the 'lock' line that records it returned
%     j.release()             lets the lock go (also on delete)
%     j.failure(cam)          why writing the journal failed, '' while it
%                  never did

  properties (SetAccess = private)
    File = ''
  end

  properties (Access = private)
    Lock = []           % the JournalLock while this process owns the journal
  end

  methods
    function obj = Journal(file)
      obj.File = file;
    end

    function tookOver = acquire(obj, checks)
    %ACQUIRE The journal this process's alone for the run: a second runner,
    %   here or in another session, raises brelk:Sequence:journalBusy
    %   naming the owner. A lock a dead process left is taken over:
    %   tookOver is then the fields of the sequence's 'lock' events that
    %   record it (What aside), one element per lock taken over, else [].
      tookOver = [];
      if ~isempty(obj.Lock)
        return;
      end
      lock = brelk.internal.JournalLock(obj.File);
      [owned, owner, before, reason] = lock.acquire();
      if ~owned && isempty(owner)
        checks.raise('journalFailed', 'The lock of the journal %s cannot be made: %s', obj.File, reason);
      elseif ~owned
        checks.raise('journalBusy', ['The journal %s is in use by %s: one run at a time writes a journal; ' ...
                                     'wait for it to end, or stop it.'], obj.File, owner.Text);
      end
      obj.Lock = lock;
      if ~isempty(before)
        tookOver = struct('TookOver', {before.Text}, 'PID', {before.PID}, 'Host', {before.Host}, ...
                          'Since', {before.Since});
      end
    end

    function release(obj)
      lock = obj.Lock;
      obj.Lock = [];
      if ~isempty(lock)
        try
          lock.release();
        catch
        end
      end
    end

    function delete(obj)
      obj.release();
    end

    function reason = failure(obj, cam)
      reason = cam.recordFailure(obj.File);
    end
  end

  methods (Static)
    function events = read(checks, file)
    %READ The events of a journal (brelk.readLog); one that cannot be
    %   read is the caller's invalidValue, with the reader's message.
      events = refused(checks, @() brelk.readLog(file));
    end

    function [plan, frames, state] = load(checks, file)
    %LOAD What replay gives of the journal file, read for it alone: only
    %   its sequence and exposure lines are taken out of the reader's key
    %   sets, never the union of every line (brelk.readLog's), which a long
    %   night's calls and readings make many times the file's size. The same
    %   plan, frames and state as replay(read(checks, file)), the same
    %   warning.
      kinds = {'sequence', 'exposure'};
      groups = refused(checks, @() feval('brelk.internal.readRecord', file, 'values', kinds));
      % The fields readLog's events would have, in its order: the plan is
      % given with them all, [] where its line has none.
      united = {'Time', 'UTC', 'Event'};
      for k = 1:numel(groups)
        fresh = groups(k).Names;
        united = [united, fresh(~ismember(fresh, united))];  %#ok<AGROW>
      end
      persistent exposure  % its fields, asked once: in Octave a call by package name costs milliseconds
      if isempty(exposure)
        exposure = brelk.internal.Exposure.fields();
      end
      wanted = [{'Time', 'UTC', 'Event', 'What', 'State', 'Camera', 'Step', 'Index', 'Cycle', 'OutOfTolerance'}, ...
                exposure];
      names = united(ismember(united, wanted));
      % The events of the sets, a row each in the file's order, as columns
      % of the fields names, [] where a line has none: each set's rows put
      % in their places at once, not gathered and then sorted, which would
      % hold them twice. lines: their line numbers, set after set.
      lines = vertcat(groups.Lines, zeros(0, 1));
      [sorted, order] = sort(lines);
      place = zeros(size(lines));
      place(order) = 1:numel(lines);
      values = cell(numel(lines), numel(names));
      row = 0;
      for k = 1:numel(groups)
        m = numel(groups(k).Lines);
        if m == 0
          continue;
        end
        [present, field] = ismember(groups(k).Names, names);
        values(place(row + (1:m)), field(present)) = groups(k).Values(:, present);
        row = row + m;
      end
      [plan, frames, state] = replayed(values, names);
      if isempty(plan)
        return;
      end
      % The last plan, with every field of the file.
      last = sorted(find(strcmp(values(:, strcmp(names, 'Event')), 'sequence') ...
                         & strcmp(values(:, strcmp(names, 'What')), 'plan'), 1, 'last'));
      for k = 1:numel(groups)
        at = find(groups(k).Lines == last);
        if ~isempty(at)
          values = cell(1, numel(united));
          [~, field] = ismember(groups(k).Names, united);
          values(field) = groups(k).Values(at, :);
          plan = cell2struct(values, united, 2);
          return;
        end
      end
    end

    function fields = planFields(steps, options, wheel)
    %PLANFIELDS The plan line's fields: Steps (Filter, Seconds, Count),
    %   always written as an array (a cell: jsonencode writes a 1x1 struct
    %   as an object); Wheel, the camera's wheel names, [] without a wheel;
    %   then the options.
      fields = struct();
      fields.Steps = num2cell(struct('Filter', steps(:, 1), 'Seconds', steps(:, 2), 'Count', steps(:, 3)));
      if size(steps, 2) == 4
        % Beside the steps, not in them: a step's ROI would nest too deep.
        fields.Settings = reshape(steps(:, 4), 1, []);
      end
      if isempty(wheel)
        fields.Wheel = [];
      else
        fields.Wheel = reshape(wheel, 1, []);
      end
      names = fieldnames(options);
      for k = 1:numel(names)
        fields.(names{k}) = options.(names{k});
      end
    end

    function tf = holdsPlan(file)
    %HOLDSPLAN True when file holds a whole plan line, as brelk.readLog
    %   reads it. A file with no plan's text at all is not parsed.
      tf = false;
      if exist(file, 'file') ~= 2 || isempty(strfind(fileread(file), '"plan"'))
        return;
      end
      % Only whether a plan is there: the lines skipped are resume's to tell.
      state = warning('query', 'brelk:readLog:skippedLines');
      restore = onCleanup(@() warning(state));
      warning('off', 'brelk:readLog:skippedLines');
      events = brelk.readLog(file);
      tf = ~isempty(brelk.internal.Journal.planIndices(events));
    end

    function [plan, frames, state] = replay(events)
    %REPLAY What a journal's events hold: the last plan ([] for none), the
    %   records of the frames taken since its first plan, each with its Step
    %   and Index and Cycle (1 where the line has none), and the last state a run wrote ('' for none). An exposure
    %   line of format 2 (it names its Camera) is a frame only where it
    %   carries its own Step and Index; one of format 1 is the frame of the
    %   'frame' event just before it, with no other event of the sequence
    %   or exposure between them. Vectorised over the events, and only the
    %   few of the sequence and the exposures are taken out of the whole: a
    %   journal of a long night is read back in about the time its parsing
    %   takes.
      n = numel(events);
      if n == 0
        [plan, frames, state] = replayed(cell(0, 0), {});
        return;
      end
      fields = reshape(fieldnames(events), 1, []);
      [plan, frames, state] = replayed(reshape(struct2cell(events(:)), numel(fields), [])', fields);
    end

    function done = counts(frames, filter, slot)
    %COUNTS Which of a step's frames' records count as its done frames:
    %   completed, and at the step's filter where it has one (slot, the
    %   wheel's slot for it, NaN where unknown: then the record's filter
    %   name or slot number is compared). A frame taken at another slot,
    %   the wheel having been turned by hand, is not the step's.
      done = strcmp({frames.Result}, 'completed');
      if isempty(filter) || ~any(done)
        return;
      end
      slots = [frames.Slot];
      if ~isnan(slot)
        done = done & slots == slot;
      elseif ischar(filter)
        done = done & strcmpi({frames.Filter}, filter);
      else
        done = done & slots == filter;
      end
    end

    function frames = noFrames()
      names = [brelk.internal.Exposure.fields(), {'Step', 'Index', 'Cycle', 'OutOfTolerance'}];
      frames = cell2struct(cell(numel(names), 0), names, 1);
    end

    function plans = planIndices(events)
      plans = [];
      if isempty(events) || ~all(isfield(events, {'Event', 'What'}))
        return;
      end
      own = find(strcmp({events.Event}, 'sequence'));
      plans = own(strcmp({events(own).What}, 'plan'));
    end
  end
end

% What replay gives of the events as a cell, a row an event, of the
% fields named: the columns it needs taken out of it, not the struct array
% (load has the cells; a struct array's field or subset is dear in Octave).
function [plan, frames, state] = replayed(events, fields)
  % The parts that never change, asked once: in Octave a call by
  % package name costs milliseconds, more than a short journal's replay.
  persistent none names numbers
  if isempty(names)
    none = brelk.internal.Journal.noFrames();
    names = brelk.internal.Exposure.fields();
    % The fields a record holds NaN in where nothing is known, written null.
    blank = struct2cell(brelk.internal.Exposure.record());
    numbers = cellfun(@(v) isnumeric(v) && isscalar(v) && isnan(v), blank);
  end
  frames = none;
  plan = [];
  state = '';
  n = size(events, 1);
  has = @(name) any(strcmp(fields, name));
  if n == 0 || ~has('Event') || ~has('What')
    return;
  end
  % A field at a time, then the lines wanted: no struct of the events.
  column = @(name) events(:, find(strcmp(fields, name), 1));
  kinds = column('Event');
  sequence = strcmp(kinds, 'sequence')';
  own = find(sequence);
  whats = column('What');
  whats = whats(own);
  plans = own(strcmp(whats, 'plan'));
  if isempty(plans)
    return;
  end
  plan = cell2struct(events(plans(end), :), fields, 2);
  states = own(strcmp(whats, 'state'));
  if ~isempty(states)
    given = column('State');
    if ischar(given{states(end)})
      state = given{states(end)};
    end
  end
  exposure = strcmp(kinds, 'exposure')';
  taken = find(exposure);
  taken = taken(taken > plans(1));
  if isempty(taken)
    return;
  end
  named = false(size(taken));
  if has('Camera')
    named = reshape(~cellfun('isempty', column('Camera')), 1, []);
    named = named(taken);
  end
  % Format 2: the exposure's own Step and Index.
  tagged = false(size(taken));
  twin = has('Step') && has('Index');
  if twin
    allSteps = column('Step');
    tagged = named & reshape(~cellfun('isempty', allSteps(taken)), 1, []);
  end
  % Format 1: the 'frame' event just before, with nothing between.
  old = ~named;
  source = zeros(size(taken));
  if any(old)
    at = 1:n;
    frame = false(1, n);
    frame(own(strcmp(whats, 'frame'))) = true;
    last = cummax(sequence .* at);
    seen = cumsum(exposure);
    oldAt = taken(old);
    before = last(oldAt);
    paired = before > plans(1);
    paired(paired) = frame(before(paired)) & seen(oldAt(paired)) - seen(before(paired)) == 1;
    source(old) = before .* paired;
  end
  keep = tagged | source > 0;
  picked = taken(keep);
  source = source(keep);
  if isempty(picked)
    return;
  end
  count = numel(picked);
  steps = cell(count, 1);
  indices = steps;
  cycles = steps;
  if twin
    steps = allSteps(picked);
    indices = column('Index');
    indices = indices(picked);
  end
  if has('Cycle')
    allCycles = column('Cycle');
    cycles = allCycles(picked);
  end
  if any(source > 0)
    from = source(source > 0);
    given = column('Step');  % as a frame line's own Step: an error where no line has one
    steps(source > 0) = given(from);
    given = column('Index');
    indices(source > 0) = given(from);
    if has('Cycle')
      cycles(source > 0) = allCycles(from);
    end
  end
  cycles(cellfun('isempty', cycles)) = {1};  % a plan without cycles: its one
  outside = num2cell(false(count, 1));
  if has('OutOfTolerance')
    given = column('OutOfTolerance');
    given = given(picked);
    filled = ~cellfun('isempty', given);
    outside(filled) = given(filled);
  end
  values = cell(count, numel(names) + 4);
  for f = find(ismember(names, fields))
    field = column(names{f});
    field = field(picked);
    if numbers(f)
      field(cellfun('isempty', field)) = {NaN};  % NaN was written as null
    elseif strcmp(names{f}, 'ROI')
      filled = ~cellfun('isempty', field);
      given = field(filled);
      if ~isempty(given) && all(cellfun('isclass', given, 'double') & cellfun('size', given, 1) == 4 & cellfun('size', given, 2) == 1)
        field(filled) = num2cell([given{:}]', 2);  % rows, all at once: jsondecode gives columns
      else
        field(filled) = cellfun(@(v) reshape(v, 1, []), given, 'UniformOutput', false);
      end
    end
    values(:, f) = field;
  end
  values(:, end - 3) = steps;
  values(:, end - 2) = indices;
  values(:, end - 1) = cycles;
  values(:, end) = outside;
  frames = cell2struct(values, [names, {'Step', 'Index', 'Cycle', 'OutOfTolerance'}], 2);
end

% What read gives, the reader's own error made the caller's invalidValue
% with the reader's message.
function out = refused(checks, read)
  try
    out = read();
  catch err
    if isempty(regexp(err.identifier, '^brelk:readLog:', 'once'))
      rethrow(err);
    end
    checks.raise('invalidValue', '%s', err.message);
  end
end
