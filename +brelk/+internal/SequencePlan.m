classdef SequencePlan
%SEQUENCEPLAN A sequence's plan checked (internal): its steps and options.
%   Static, called as a sequence is made or resumed, never per frame:
%     SequencePlan.checkedSteps(checks, steps)  the steps, each row checked
%     SequencePlan.optionSpec(checks)        the options' table for Checks.options
%     SequencePlan.together(checks, opts)    the options that go only together
%     SequencePlan.newJournal(checks, file)  a journal for a new sequence
%     SequencePlan.apart(checks, heartbeat, journal)  a heartbeat not on the journal
%     SequencePlan.journalPath(checks, name, file)  a journal's file, absolute
%     SequencePlan.journalOptions(opts)      the options as the plan line keeps them
%     SequencePlan.fromJournal(name, value)  an option as the plan line gave it back
%     SequencePlan.sky(bounds)               which of 'StartAt', 'EndAt' are 'dusk' or 'dawn'

  methods (Static)
    function spec = optionSpec(checks)
      spec = {
        'CoolTo',      [],       'celsius'
        'CoolingRate', 0,        'nonnegative'
        'Journal',     [],       'text'
        'Retries',     2,        @(name, value) checks.number(name, value, 'whole', [0 100])
        'RetryPause',  30,       'nonnegative'
        'OnStall',     'stop',   @(name, value) checks.choice(name, value, {'stop', 'continue'})
        'AtEnd',       'warmup', @(name, value) checks.choice(name, value, {'warmup', 'close', 'none'})
        'ProgressFcn', brelk.internal.SequenceNews.defaultLine(), 'progress'
        'Repeat',      1,        @(name, value) repeats(checks, name, value)
        'StartAt',     [],       @(name, value) bound(checks, name, value)
        'EndAt',       [],       @(name, value) bound(checks, name, value)
        'Site',        [],       @(name, value) siteOf(checks, name, value)
        'Twilight',    'astronomical', @(name, value) checks.choice(name, value, {'civil', 'nautical', 'astronomical'})
        'CoolLead',    [],       'nonnegative'
        'Tolerance',   1,        'positive'
        'CoolingTimeout', [],    'positive'
        'EventFcn',    [],       'progress'
        'Heartbeat',   [],       @(name, value) brelk.internal.RecordFile.absolute(checks, name, value)
        'MaxHumidity', [],       'percent'
        'OnHumid',     'warn',   @(name, value) checks.choice(name, value, {'warn', 'stop'})};
    end

    % The options that make sense only together, checked as a whole.
    function opts = together(checks, opts)
      if isinf(opts.Repeat) && isempty(opts.EndAt)
        checks.raise('invalidValue', ['Option ''Repeat'' Inf needs ''EndAt'': a night that repeats its steps ' ...
                                      'without end stops at a time, or at dawn.']);
      end
      sky = brelk.internal.SequencePlan.sky({opts.StartAt, opts.EndAt});
      if any(sky) && isempty(opts.Site)
        names = {'StartAt', 'EndAt'};
        given = {opts.StartAt, opts.EndAt};
        k = find(sky, 1);
        checks.raise('invalidValue', ['Option ''%s'' ''%s'' needs ''Site'', [latitude longitude] in degrees, north ' ...
                                      'and east positive.'], names{k}, given{k});
      end
      if ~isempty(opts.StartAt) && ~isempty(opts.EndAt) && ~any(sky)
        if checks.utc('', opts.EndAt) <= checks.utc('', opts.StartAt)
          checks.raise('invalidValue', 'Option ''EndAt'' (%s) must come after ''StartAt'' (%s).', opts.EndAt, opts.StartAt);
        end
      end
    end

    % A heartbeat is rewritten whole at every beat: on the journal (or its
    % lock) it would replace the night's record with one line.
    function apart(checks, heartbeat, journal)
      if isempty(heartbeat) || isempty(journal)
        return;
      end
      same = @brelk.internal.RecordFile.same;
      if same(heartbeat, journal) || same(heartbeat, [journal '.lock'])
        checks.raise('invalidValue', ['Option ''Heartbeat'' names %s, the journal''s own file: the heartbeat is ' ...
                                      'rewritten whole at every beat.'], heartbeat);
      end
    end

    function steps = checkedSteps(checks, steps)
      if ~(iscell(steps) && ismatrix(steps) && any(size(steps, 2) == [3 4]) && size(steps, 1) >= 1)
        checks.raise('invalidValue', ['The steps must be a cell array of rows {filter, seconds, count}, such as ' ...
                                      '{''L'', 60, 10; ''Ha'', 300, 6}, not %s.'], checks.describe(steps));
      end
      for k = 1:size(steps, 1)
        filter = steps{k, 1};
        name = sprintf('Step %d''s filter', k);
        if checks.isDefault(filter)
          filter = [];
        elseif ischar(filter) || isa(filter, 'string')
          filter = checks.text(name, filter);
        elseif isnumeric(filter)
          filter = checks.number(name, filter, 'whole', [1 255]);
        else
          checks.refuse(name, 'a filter name, a slot number or [] for none', filter);
        end
        steps{k, 1} = filter;
        steps{k, 2} = checks.number(sprintf('Step %d''s seconds', k), steps{k, 2}, 'positive');
        steps{k, 3} = checks.number(sprintf('Step %d''s count', k), steps{k, 3}, 'whole', [1 1e6]);
        if size(steps, 2) == 4
          steps{k, 4} = stepSettings(checks, k, steps{k, 4});
        end
      end
    end

    % A new journal: one that names a plan already is resume's (a plan line cut
    % by a killed session names none), and one that cannot be written is
    % refused now rather than at night.
    function file = newJournal(checks, file)
      file = brelk.internal.SequencePlan.journalPath(checks, 'Option ''Journal''', file);
      existed = exist(file, 'file') == 2;
      if existed
        try
          holds = brelk.internal.Journal.holdsPlan(file);
        catch err
          checks.raise('invalidValue', 'The journal %s cannot be read: %s', file, err.message);
        end
        if holds
          checks.raise('invalidValue', ['The journal %s holds a sequence already: brelk.Sequence.resume(''%s'') ' ...
                                        'goes on with it; give another file for a new one.'], file, file);
        end
      end
      [id, message] = fopen(file, 'a');
      if id < 0
        checks.raise('invalidValue', 'The journal %s cannot be opened for appending: %s', file, message);
      end
      fclose(id);
      if ~existed
        delete(file);
      end
    end

    % The journal's file as the layer keeps it: absolute, so that a cd during
    % the night changes nothing, and a regular file (or a new one).
    function file = journalPath(checks, name, file)
      file = brelk.internal.RecordFile.absolute(checks, name, file);
    end

    % The options as the plan line keeps them: no functions, and a Repeat
    % without end written as the text 'Inf' (JSON has no infinity).
    function opts = journalOptions(opts)
      opts = rmfield(opts, intersect(fieldnames(opts), {'ProgressFcn', 'EventFcn'}));
      if isinf(opts.Repeat)
        opts.Repeat = 'Inf';
      end
    end

    % An option as the plan line gave it back.
    function value = fromJournal(name, value)
      switch name
        case 'Repeat'
          if ischar(value) && strcmp(value, 'Inf')
            value = Inf;
          end
        case 'Site'
          if isnumeric(value)
            value = reshape(value, 1, []);
          end
      end
    end

    % Which of the bounds given are the sky's: 'dusk' or 'dawn'.
    function tf = sky(bounds)
      tf = cellfun(@(b) ischar(b) && any(strcmp(b, {'dusk', 'dawn'})), bounds);
    end
  end
end

function value = repeats(checks, name, value)
  ok = isnumeric(value) && isscalar(value) && isreal(value) && ~issparse(value) && ...
       (value == Inf || (value >= 1 && value <= 1e6 && value == round(value)));
  if ~ok
    checks.refuse(name, 'a whole number from 1 to 1000000, or Inf with ''EndAt''', value);
  end
  value = double(value);
end

% 'dusk', 'dawn' or a UTC time as ISO 8601 text, kept as a char row.
function value = bound(checks, name, value)
  text = value;
  if isa(text, 'string') && isscalar(text) && ~ismissing(text)
    text = char(text);
  end
  ok = ischar(text) && isrow(text) && (any(strcmpi(text, {'dusk', 'dawn'})) || ...
       ~isempty(regexp(text, '^\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?Z?$', 'once')));
  if ok && any(strcmpi(text, {'dusk', 'dawn'}))
    value = lower(text);
    return;
  end
  if ok
    try
      checks.utc(name, text);
    catch
      ok = false;
    end
  end
  if ~ok
    checks.refuse(name, '''dusk'', ''dawn'' or a UTC time as ISO 8601 text, such as ''2026-12-10T21:30:00Z''', value);
  end
  value = text;
end

function site = siteOf(checks, name, site)
  ok = isnumeric(site) && isreal(site) && ~issparse(site) && isvector(site) && any(numel(site) == [2 3]);
  if ok
    site = reshape(double(site), 1, []);
    ok = site(1) >= -90 && site(1) <= 90 && site(2) >= -180 && site(2) < 360 && all(isfinite(site));
  end
  if ~ok
    checks.refuse(name, ['[latitude longitude] in degrees, or [latitude longitude elevation] with the elevation ' ...
                         'in metres: latitude from -90 to 90, longitude from -180 to below 360'], site);
  end
end

% A step's camera settings: [] for none, or a scalar struct of the
% Camera's settable properties, each checked as the Camera checks it.
function settings = stepSettings(checks, k, settings)
  if checks.isDefault(settings)
    settings = [];
    return;
  end
  name = sprintf('Step %d''s settings', k);
  if ~(isstruct(settings) && isscalar(settings))
    checks.refuse(name, 'a struct of camera settings, such as struct(''Gain'', 30), or [] for none', settings);
  end
  known = {'Gain', 'Offset', 'Brightness', 'Contrast', 'Traffic', 'Gamma', 'DDR', 'ROI', 'WhiteBalanceRed', ...
           'WhiteBalanceGreen', 'WhiteBalanceBlue'};
  fields = fieldnames(settings);
  for f = 1:numel(fields)
    field = fields{f};
    label = sprintf('Step %d''s %s', k, field);
    value = settings.(field);
    switch field
      case {'Gain', 'Offset', 'Brightness', 'Contrast', 'Traffic', 'WhiteBalanceRed', 'WhiteBalanceGreen', ...
            'WhiteBalanceBlue'}
        value = checks.number(label, value, 'real');
      case 'Gamma'
        value = checks.number(label, value, 'positive');
      case 'DDR'
        value = checks.flag(label, value);
      case 'ROI'
        if ~(isnumeric(value) && isreal(value) && numel(value) == 4 && all(value == round(value)) && all(value >= 0))
          checks.refuse(label, 'a vector of 4 whole numbers, [x y width height]', value);
        end
        value = reshape(double(value), 1, 4);
      otherwise
        checks.raise('invalidValue', '%s names ''%s'', which is no setting of brelk.Camera; the settings are %s.', ...
                     name, field, strjoin(known, ', '));
    end
    settings.(field) = value;
  end
end

