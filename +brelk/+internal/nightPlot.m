function f = nightPlot(f, night)
%NIGHTPLOT A night's temperatures and frames drawn into the figure f (internal).
%   f = nightPlot(f, night) clears f and draws what brelk.Camera's
%   plotTemperature and brelk.plotNight show, from night, a struct of:
%     Title      the camera's ID, or what stands for it
%     Readings   struct of columns: UTC (datenum), Temperature, Setpoint
%                (NaN with none), Power (percent, NaN where unread)
%     Tolerance  C around the setpoint, shaded
%     Frames     struct array: From, To (datenum), Filter ('' without),
%                Result ('completed', 'aborted' or 'failed')
%     Retries    datenums of the retries of frames
%     Calls      struct of columns: UTC (datenum), Lost (the call found no
%                camera: 'Open BRELKCCD failed.'), Answered (status 0); a
%                dropout runs from a lost call to the next answered one
%   Against UTC clock time (its date in the title): the sensor and the
%   setpoint (left axis, the setpoint drawn over the sensor's curve), the
%   tolerance shaded around the setpoint, the cooler's power (right axis),
%   each frame a box of its own in a colour of its filter (a frame that did
%   not complete a white box outlined in red), each retry a red triangle at
%   the top, and each dropout a grey band. One legend below the plot names
%   what is there. Each of them has a Tag: 'sensor', 'setpoint', 'power',
%   'tolerance', 'frame', 'retry', 'dropout'.
  readings = night.Readings;
  clf(f);
  x = readings.UTC;
  [ax, temperature, power] = plotyy(axes('Parent', f), x, [readings.Temperature, readings.Setpoint], ...
                                    x, readings.Power);
  sensor = temperature(1);
  setpoint = temperature(2);
  set(sensor, 'LineWidth', 1, 'Tag', 'sensor');
  set(setpoint, 'LineStyle', '--', 'LineWidth', 1.5, 'Color', [0.75 0.1 0.1], 'Tag', 'setpoint');
  set(power, 'Color', [0.93 0.6 0.1], 'Tag', 'power');
  set(ax(2), 'YLim', [0 105], 'YColor', [0.93 0.6 0.1]);  % full power shows below the frame
  % A margin of a degree, so that no curve runs along the frame.
  values = [readings.Temperature; readings.Setpoint + night.Tolerance; readings.Setpoint - night.Tolerance];
  values = values(isfinite(values));
  if isempty(values)
    values = 0;                           % nothing readable: an empty frame
  end
  limits = [min(values), max(values)] + [-1 1];
  span = [min(x), max(x)];
  if span(2) <= span(1)
    span = span(1) + [-1 1] / 1440;       % one reading: a minute either side
  end
  set(ax, 'XLim', span);
  set(ax(1), 'YLim', limits);

  entries = {};
  names = {};
  band = toleranceBand(ax(1), x, readings.Setpoint, night.Tolerance);
  [shades, filters, failed] = frameBoxes(ax(1), night.Frames, limits);
  drops = dropoutBands(ax(1), dropouts(night.Calls), limits, diff(span));
  retries = [];
  if ~isempty(night.Retries)
    retries = line(night.Retries(:)', repmat(limits(2), 1, numel(night.Retries)), 'Parent', ax(1), ...
                   'LineStyle', 'none', 'Marker', 'v', 'MarkerSize', 7, 'Color', [0.85 0 0], ...
                   'MarkerFaceColor', [0.85 0 0], 'Tag', 'retry');
  end
  % The curves in front of every box and band, the setpoint over the
  % sensor: an axes draws its first children last.
  children = get(ax(1), 'Children');
  behind = ismember(children, findobj(ax(1), 'Type', 'patch'));
  front = children(~behind);
  front = [retries(:); setpoint; front(~ismember(front, [retries(:); setpoint]))];
  set(ax(1), 'Children', [front; children(behind)]);

  % Room for both axes' labels, the title and the legend below: octave-
  % cli's gnuplot leaves none of its own beside two y axes.
  set(ax, 'Position', [0.13 0.3 0.72 0.6]);
  ticks(ax, span);
  xlabel(ax(1), 'Time (UTC)');
  ylabel(ax(1), 'Temperature (C)');
  ylabel(ax(2), 'Cooler power (%)');
  days = unique(floor(span));
  date = datestr(days(1), 'yyyy-mm-dd');
  if numel(days) > 1
    date = [date ' to ' datestr(days(end), 'yyyy-mm-dd')];
  end
  title(ax(1), sprintf('Sensor of %s, %s (UTC)', night.Title, date), 'Interpreter', 'none');
  % One legend for both axes: the power's entry is a line of its look
  % drawn nowhere on the temperature's axes.
  powerEntry = line(NaN, NaN, 'Parent', ax(1), 'Color', get(power, 'Color'), 'LineStyle', get(power, 'LineStyle'));
  entries = [sensor; setpoint];
  names = {'Sensor', 'Setpoint'};
  if ~isempty(band)
    entries(end + 1) = band;
    names{end + 1} = sprintf('Tolerance, %g C', night.Tolerance);
  end
  entries(end + 1) = powerEntry;
  names{end + 1} = 'Cooler power';
  entries = [entries; shades(shades ~= 0)'];
  names = [names, strcat({'Frame, '}, filters(shades ~= 0))];
  if ~isempty(failed)
    entries(end + 1) = failed;
    names{end + 1} = 'Frame not completed';
  end
  if ~isempty(retries)
    entries(end + 1) = retries;
    names{end + 1} = 'Retry';
  end
  if ~isempty(drops)
    entries(end + 1) = drops;
    names{end + 1} = 'Camera dropout';
  end
  legend(ax(1), entries, names, 'Location', 'southoutside', 'Orientation', 'horizontal', 'Interpreter', 'none');
end

% The tolerance shaded around the setpoint, one patch for each stretch with
% a setpoint; returns one of them ([] with none).
function band = toleranceBand(ax, x, setpoint, tolerance)
  band = [];
  have = isfinite(setpoint(:)');
  starts = find(have & [true, ~have(1:end - 1)]);
  ends = find(have & [~have(2:end), true]);
  for k = 1:numel(starts)
    run = starts(k):ends(k);
    if numel(run) == 1
      run = [run run];  %#ok<AGROW> one reading: a sliver
    end
    xs = x(run);
    ys = setpoint(run);
    band = patch([xs(:); flipud(xs(:))], [ys(:) + tolerance; flipud(ys(:)) - tolerance], [0.98 0.8 0.8], ...
                 'Parent', ax, 'EdgeColor', 'none', 'Tag', 'tolerance');
  end
end

% Each frame a box of its own, in a colour of its filter with a darker
% edge, so that frames one after another show as so many boxes; each run of
% frames through one filter labelled at its top. A frame that did not
% complete is a white box outlined in red. Returns a box of each filter
% (0 for a filter with no frame completed), the filters' names ('(no
% filter)' without one) and a box not completed ([] with none).
function [shades, filters, failed] = frameBoxes(ax, frames, limits)
  shades = [];
  filters = {};
  failed = [];
  if isempty(frames)
    return;
  end
  names = {frames.Filter};
  names(cellfun(@isempty, names)) = {'(no filter)'};
  filters = unique(names, 'stable');
  colours = [0.74 0.83 0.96; 0.98 0.80 0.66; 0.76 0.91 0.73; 0.93 0.76 0.90; 0.91 0.91 0.70; 0.82 0.82 0.82];
  shades = zeros(1, numel(filters));
  previous = '';
  for k = 1:numel(frames)
    which = find(strcmp(filters, names{k}));
    colour = colours(mod(which - 1, size(colours, 1)) + 1, :);
    completed = strcmp(frames(k).Result, 'completed');
    if completed
      box = patch([frames(k).From frames(k).To frames(k).To frames(k).From], limits([1 1 2 2]), colour, ...
                  'Parent', ax, 'EdgeColor', colour * 0.6, 'Tag', 'frame');
      shades(which) = box;
    else
      box = patch([frames(k).From frames(k).To frames(k).To frames(k).From], limits([1 1 2 2]), [1 1 1], ...
                  'Parent', ax, 'EdgeColor', [0.85 0 0], 'LineStyle', '--', 'LineWidth', 1.5, 'Tag', 'frame');
      if isempty(failed)
        failed = box;
      end
    end
    if ~strcmp(names{k}, previous)
      text(frames(k).From, limits(2), [' ' names{k}], 'Parent', ax, 'VerticalAlignment', 'top', 'FontSize', 8, ...
           'Interpreter', 'none');
    end
    previous = names{k};
  end
end

% The dropouts in the calls, n x 2 [from to]: from a call that found no
% camera to the next call it answered (to the last call where none did).
function spans = dropouts(calls)
  spans = zeros(0, 2);
  k = 1;
  n = numel(calls.UTC);
  while k <= n
    if calls.Lost(k)
      back = find(calls.Answered(k + 1:end), 1);
      if isempty(back)
        last = n;
      else
        last = k + back;
      end
      spans(end + 1, :) = [calls.UTC(k), calls.UTC(last)];  %#ok<AGROW>
      k = last + 1;
    else
      k = k + 1;
    end
  end
end

% Each dropout a grey band, at least a little wide to be seen; returns one
% of them ([] with none).
function band = dropoutBands(ax, dropouts, limits, width)
  band = [];
  for k = 1:size(dropouts, 1)
    from = dropouts(k, 1);
    to = max(dropouts(k, 2), from + width / 200);
    band = patch([from to to from], limits([1 1 2 2]), [0.6 0.6 0.6], 'Parent', ax, 'EdgeColor', 'none', ...
                 'Tag', 'dropout');
  end
end

% Clock times on both axes' x, the second axes' hidden under the first's.
function ticks(ax, span)
  minutes = diff(span) * 1440;
  steps = [1 2 5 10 15 30 60 120 180 360 720];
  step = steps(find(minutes ./ steps <= 8, 1));
  if isempty(step)
    step = 1440;
  end
  step = step / 1440;
  at = (ceil(span(1) / step) * step):step:span(2);
  if isempty(at)
    at = span(1);
  end
  set(ax(1), 'XTick', at, 'XTickLabel', cellstr(datestr(at, 'HH:MM')));
  set(ax(2), 'XTick', at, 'XTickLabel', {});
end
