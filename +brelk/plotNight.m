function f = plotNight(journal, f)
%PLOTNIGHT Plot a night's temperatures and frames from its journal, after the night.
%   f = brelk.plotNight(journal) reads the record file journal (a
%   sequence's 'Journal' or a camera's 'LogFile', given as a char row or a
%   string scalar) with brelk.readLog and draws, in a new figure, what
%   brelk.Camera's plotTemperature draws, without a camera: against UTC
%   clock time (the date in the title), the sensor temperature and the
%   setpoint (C, left axis; the setpoint dashed, over the sensor's curve),
%   the tolerance shaded around the setpoint (the last coolTo's, as the
%   record has it; 0.2 C where it does not say), the cooler's power
%   (percent, right axis), each exposure a box of its own in a colour of
%   its filter (one that did not complete a white box outlined in red),
%   each retry of a sequence's frame a red triangle at the top, and each
%   time the camera stopped answering a grey band, until it answered again.
%   The legend
%   below the plot names each. Lines of either format of the record are
%   read; a journal resumed after a crash holds several sessions, drawn on
%   one time axis.
%   f = brelk.plotNight(journal, f) draws into the figure f instead ([]
%   for a new one), such as an invisible one to save to a file. Returns
%   the figure. A journal that cannot be read or holds no temperature
%   reading, or an f that is not a figure, raises
%   brelk:plotNight:invalidValue.
%
%   Example
%     f = brelk.plotNight('night.jsonl', figure('Visible', 'off'));
%     print(f, '-dpng', 'night.png');      % '-dpngcairo' in octave-cli
%
%   See also brelk.readLog, brelk.framesTable, brelk.Camera.
  checks = brelk.internal.Checks('plotNight');
  if nargin < 1
    checks.raise('invalidValue', 'plotNight needs the name of a journal, such as ''night.jsonl''.');
  end
  file = checks.text('The journal', journal);
  if nargin < 2 || checks.isDefault(f)
    f = [];
  elseif ~isFigure(f)
    checks.raise('invalidValue', 'plotNight takes a figure, such as figure(''Visible'', ''off''), not %s.', ...
                 checks.describe(f));
  end
  events = brelk.internal.Journal.read(checks, file);
  night = journalNight(events, file);
  if isempty(night.Readings.UTC)
    checks.raise('invalidValue', 'The journal %s holds no temperature reading: there is nothing to plot.', file);
  end
  if isempty(f)
    f = figure();
  end
  f = brelk.internal.nightPlot(f, night);
end

function tf = isFigure(f)
  try
    tf = isscalar(f) && ~ischar(f) && ishghandle(f) && strcmp(get(f, 'Type'), 'figure');
  catch
    tf = false;
  end
end

% What brelk.internal.nightPlot draws, from the events of a record.
function night = journalNight(events, file)
  kinds = {};
  if ~isempty(events)
    kinds = {events.Event};
  end
  [~, name, extension] = fileparts(file);
  night.Title = [name extension];
  if isfield(events, 'Camera')
    named = find(cellfun(@(c) ischar(c) && ~isempty(c), {events.Camera}), 1);
    if ~isempty(named)
      night.Title = events(named).Camera;
    end
  end
  readings = events(strcmp(kinds, 'temperature'));
  night.Readings = struct('UTC', brelk.internal.utcDays({readings.UTC}), ...
                          'Temperature', numbers(readings, 'Temperature'), ...
                          'Setpoint', numbers(readings, 'Setpoint'), 'Power', numbers(readings, 'Power'));
  keep = ~isnan(night.Readings.UTC);
  night.Readings = structfun(@(column) column(keep), night.Readings, 'UniformOutput', false);
  night.Tolerance = 0.2;
  if isfield(events, 'Tolerance')
    given = numbers(events(strcmp(kinds, 'state')), 'Tolerance');
    given = given(~isnan(given));
    if ~isempty(given)
      night.Tolerance = given(end);
    end
  end
  exposures = events(strcmp(kinds, 'exposure'));
  from = brelk.internal.utcDays(texts(exposures, 'Start'));
  to = from + numbers(exposures, 'Elapsed') / 86400;
  filters = texts(exposures, 'Filter');
  results = texts(exposures, 'Result');
  night.Frames = struct('From', num2cell(from), 'To', num2cell(to), 'Filter', filters, 'Result', results);
  night.Frames = night.Frames(~isnan(from) & ~isnan(to));
  night.Retries = zeros(0, 1);
  if isfield(events, 'What')
    steps = events(strcmp(kinds, 'sequence'));
    retries = steps(strcmp(texts(steps, 'What'), 'retry'));
    night.Retries = brelk.internal.utcDays({retries.UTC});
  end
  calls = events(strcmp(kinds, 'call'));
  said = texts(calls, 'Text');
  night.Calls = struct('UTC', brelk.internal.utcDays({calls.UTC}), ...
                       'Lost', ~cellfun(@isempty, strfind(said, 'Open BRELKCCD failed.')), ...
                       'Answered', numbers(calls, 'Status') == 0);
end

% A field of each event as a column of numbers: NaN where it is empty (a
% JSON null) or not a number.
function values = numbers(events, field)
  values = NaN(numel(events), 1);
  if ~isfield(events, field)
    return;
  end
  for k = 1:numel(events)
    value = events(k).(field);
    if isnumeric(value) && isscalar(value)
      values(k) = double(value);
    end
  end
end

% A field of each event as a column cell of char rows: '' where it is not
% text.
function values = texts(events, field)
  values = repmat({''}, numel(events), 1);
  if ~isfield(events, field)
    return;
  end
  for k = 1:numel(events)
    value = events(k).(field);
    if ischar(value)
      values{k} = value;
    end
  end
end
