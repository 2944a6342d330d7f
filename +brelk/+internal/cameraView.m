function s = cameraView(what, s, varargin)
%CAMERAVIEW A brelk.Camera as disp and struct show it, without a camera call (internal).
%   s = cameraView('struct', own, settings, device, cooler, wheel, exposure)
%   is brelk.Camera's struct: own the Camera's ID, Open, IsColor,
%   BayerPattern, Sensor, ReadMode, StreamMode and ExposureUnit, in a cell,
%   then its parts (see help brelk.Camera.struct); a Camera loaded from a
%   file has only its settings, and shows what was saved.
%   cameraView('show', s, loaded, cooler, wheel) prints that struct as
%   disp does.
  switch what
    case 'struct'
      s = snapshot(s, varargin{:});
    case 'show'
      show(s, varargin{:});
  end
end

function s = snapshot(own, settings, device, cooler, wheel, exposure)
  s = cell2struct([own, {struct()}], {'ID', 'Open', 'IsColor', 'BayerPattern', 'Sensor', 'ReadMode', 'StreamMode', ...
                                      'ExposureUnit', 'Settings'}, 2);
  if ~isempty(settings)
    s.Settings = settings.Values;
  end
  open = s.Open;
  s.Temperature = NaN;
  s.CoolerPower = NaN;
  s.TemperatureRead = '';
  s.CoolerState = 'off';
  s.TemperatureSetpoint = [];
  s.Setpoint = NaN;
  s.FilterWheel = [];
  s.State = 'closed';
  s.ExposureDuration = NaN;
  s.ExposureStart = '';
  s.Exposures = 0;
  if isempty(device)
    return;  % loaded from a file: what was saved, and nothing else
  end
  utc = @(t) device.utc(t);
  [s.Temperature, s.CoolerPower, t] = cooler.lastReading();
  if ~isnan(t)
    s.TemperatureRead = utc(t);
  end
  if open
    s.CoolerState = cooler.stateAsRead();
    s.TemperatureSetpoint = cooler.setpoint();
    s.Setpoint = cooler.Setpoint;
  end
  if ~isempty(wheel)
    [slot, name] = wheel.lastRead();
    s.FilterWheel = struct('SlotCount', wheel.SlotCount, 'Names', {wheel.Names}, 'Position', slot, 'Filter', name);
  end
  s.Exposures = exposure.Count;
  if open
    s.State = exposure.State;
    if strcmp(s.State, 'exposing')
      s.ExposureDuration = exposure.Duration;
      s.ExposureStart = utc(exposure.Start);
    end
  end
end

function show(s, loaded, cooler, wheel)
  if s.Open
    fprintf('  brelk.Camera %s, open\n', s.ID);
  elseif loaded
    fprintf('  brelk.Camera %s, not connected (loaded from a file)\n', s.ID);
  else
    fprintf('  brelk.Camera %s, closed\n', s.ID);
  end
  if isempty(s.Sensor.ImageSize)
    return;  % it never connected
  end
  kind = 'monochrome';
  if s.IsColor
    kind = strtrim(['colour ' s.BayerPattern]);
  end
  fprintf('    Sensor       %s, %d x %d pixels of %g x %g um\n', kind, s.Sensor.ImageSize, s.Sensor.PixelSize);
  fprintf('    Settings     %s\n', settingsText(s.Settings));
  if isnan(s.Temperature)
    fprintf('    Temperature  not read yet\n');
  else
    fprintf('    Temperature  %.1f C, cooler power %s (read %s)\n', s.Temperature, percentText(s.CoolerPower), ...
            s.TemperatureRead);
  end
  fprintf('    Cooler       %s\n', coolerText(s, cooler));
  w = s.FilterWheel;
  if isempty(w)
    fprintf('    Wheel        none\n');
  elseif isnan(w.Position)
    [~, ~, known] = wheel.lastRead();
    where = 'position not read yet';
    if known
      where = 'moving when last read';
    end
    fprintf('    Wheel        %d slots, %s\n', w.SlotCount, where);
  else
    slot = sprintf('%d', w.Position);
    if ~strcmp(w.Filter, slot)
      slot = sprintf('%s (%s)', slot, w.Filter);
    end
    fprintf('    Wheel        slot %s of %d\n', slot, w.SlotCount);
  end
  fprintf('    Exposure     %s\n', exposureText(s));
end

% The settings the camera accepted, as disp shows them.
function text = settingsText(values)
  names = fieldnames(values);
  parts = {};
  for k = 1:numel(names)
    value = values.(names{k});
    if isempty(value)
      continue;
    end
    if islogical(value)
      shown = mat2str(value);
    elseif isscalar(value)
      shown = sprintf('%g', value);
    else
      shown = mat2str(value);
    end
    if strcmp(names{k}, 'ExposureTime')
      shown = [shown ' s'];
    end
    parts{end + 1} = [names{k} ' ' shown];  %#ok<AGROW>
  end
  text = strjoin(parts, ', ');
  if isempty(parts)
    text = 'none set yet';
  end
end

function text = percentText(value)
  if isnan(value)
    text = 'unreadable';
  else
    text = sprintf('%.0f%%', value);
  end
end

% The cooler's state and setpoint, as disp shows them.
function text = coolerText(s, cooler)
  text = s.CoolerState;
  if ~s.Open
    return;
  end
  target = s.TemperatureSetpoint;
  switch s.CoolerState
    case 'ramping'
      text = sprintf('ramping to %g C, setpoint now %g C', target, s.Setpoint);
    case {'settling', 'at target', 'stalled'}
      if isempty(target)
        text = sprintf('at a fixed %g%% power', cooler.Power);
      else
        text = sprintf('%s, setpoint %g C', s.CoolerState, target);
      end
    case 'warming'
      text = sprintf('warming to %g C, setpoint now %g C', target, s.Setpoint);
  end
end

% The exposure's state, as disp shows it.
function text = exposureText(s)
  text = s.State;
  if strcmp(s.State, 'exposing')
    text = sprintf('exposing %g s from %s', s.ExposureDuration, s.ExposureStart);
  end
  if s.Exposures == 1
    text = [text '; 1 exposure recorded'];
  elseif s.Exposures > 1
    text = sprintf('%s; %d exposures recorded', text, s.Exposures);
  end
end
