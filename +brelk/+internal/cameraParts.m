function [device, waiter, cooler, exposure, settings, wheel, actions, own] = cameraParts(checks, id, args)
%CAMERAPARTS The parts of a brelk.Camera, wired and connected (internal).
%   [device, waiter, cooler, exposure, settings, wheel, actions, own] =
%   cameraParts(checks, id, args) reads the options args (see help
%   brelk.Camera), makes the camera's parts, each given the others it
%   needs, and connects the camera. wheel: the brelk.FilterWheel, [] without
%   one. actions: what spans the parts, Reconnect() and the steps of
%   Closing (see Device.close). own: the Camera's IsColor, BayerPattern,
%   Sensor, ReadMode, StreamMode, ExposureUnit and WarmUpOnClose, in a
%   cell. The parts' callbacks reach the other parts, never the Camera: a
%   part holding the Camera would keep it from being deleted. Where
%   connecting fails, what it opened is closed again (see Device.abandon)
%   and the error is raised.
  [opts, given] = checks.options({
    'ReadMode',      0,     @(name, value) checks.number(name, value, 'whole', [0 2147483647])
    'StreamMode',    0,     @(name, value) checks.number(name, value, 'whole', [0 255])
    'Verbose',       false, 'flag'
    'ExposureUnit',  1e6,   'positive'
    'WarmUpOnClose', true,  'flag'
    'ProgressFcn',   [],    'progress'
    'Clock',         [],    'function'
    'Pause',         @pause, 'function'
    'TemperatureInterval', 30, 'seconds'
    'StartTime',     [],    @(name, value) checks.utc(name, value)
    'LogFile',       [],    @(name, value) brelk.internal.RecordFile.absolute(checks, name, value)
    'Rehearse',      false, 'flag'}, args);
  if opts.Rehearse
    [opts.Clock, opts.Pause] = rehearsal(checks, id, given);
  end
  device = brelk.internal.Device(checks, id, opts.Clock, opts.Verbose, opts.StartTime);
  checks.Record = device;
  waiter = brelk.internal.Waiter(device, opts.Pause);
  if given.ProgressFcn
    waiter.ProgressFcn = opts.ProgressFcn;
  end
  if ~isempty(opts.LogFile)
    device.attach(checks, opts.LogFile);
  end
  settings = brelk.internal.Settings(opts.ExposureUnit);
  cooler = device.join(brelk.internal.Cooler());
  % Every wait reads the temperature at least each TemperatureInterval.
  interval = opts.TemperatureInterval;
  waiter.Between = @(t, component) cooler.keepUp(device, component, t, interval);
  exposure = brelk.internal.Exposure(device, checks, cooler, settings, waiter);
  wheel = [];
  try
    info = device.open(checks, opts.ReadMode, opts.StreamMode);
    settings.bound(info.Sensor.EffectiveArea);
    slots = 0;
    if info.Wheel
      wheel = brelk.FilterWheel(checks, device, waiter, exposure);
      slots = wheel.SlotCount;
    end
    device.note('state', struct('Part', 'camera', 'State', 'connected', 'IsColor', info.IsColor, ...
                                'BayerPattern', info.BayerPattern, 'WheelSlots', slots));
  catch err
    device.abandon(checks);
    rethrow(err);
  end
  own = {info.IsColor, info.BayerPattern, info.Sensor, opts.ReadMode, opts.StreamMode, opts.ExposureUnit, ...
         opts.WarmUpOnClose};
  actions.Reconnect = @() reconnect(device, checks, exposure, settings, cooler, opts.ReadMode, opts.StreamMode);
  actions.Closing = {'Abort', @() exposure.abort(); 'Live', @() exposure.stopLive()
                     'WarmUp', @() cooler.warmUp(device, checks, waiter, {}); 'Off', @() cooler.off(device, checks)};
end

% The camera opened anew by its ID, as it was: an exposure under way is
% lost, and every setting it had accepted and the cooler's setpoint or
% power are sent again.
function reconnect(device, checks, exposure, settings, cooler, readMode, streamMode)
  device.reopen(checks, readMode, streamMode);
  exposure.lost(device.now(checks));
  settings.reapply(device, checks);
  cooler.resume(device, checks);
  device.note('state', struct('Part', 'camera', 'State', 'reconnected'));
end

% The 'Clock' and 'Pause' of a rehearsal: the simulator's manual clock,
% which only the waits move. Refused before anything reaches a camera.
function [clock, pause] = rehearsal(checks, id, given)
  if given.Clock || given.Pause
    checks.raise('invalidValue', ['''Rehearse'' runs the camera on the simulator''s clock: give it without ' ...
                                  '''Clock'' and ''Pause''.']);
  end
  if exist('brelksim') ~= 3  %#ok<EXIST> the simulator's controls, a MEX function
    checks.raise('invalidValue', ['''Rehearse'' needs the simulated camera (brelksim), and this toolbox ' ...
                                  'drives a real one: leave ''Rehearse'' out.']);
  end
  if ~any(strcmp(id, {'SIM-MONO', 'SIM-COLOR'}))
    checks.raise('invalidValue', ['''Rehearse'' runs only a simulated camera, ''SIM-MONO'' or ''SIM-COLOR'', ' ...
                                  'not ''%s''.'], id);
  end
  brelksim('clock', 'manual');
  clock = @() brelksim('now');
  pause = @(seconds) brelksim('advance', seconds);
end
