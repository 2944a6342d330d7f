classdef Cooler < handle
%COOLER A camera's cooler as the layer drives it (internal).
%   Regulation to a target, at once or by a ramp of the setpoint in 0.1 C
%   steps; the rules that end a wait for the target (settled, or stalled);
%   warming up; and the temperature log. What it holds is what the camera
%   accepted: a target, setpoint or mode changes here only after the
%   function that sets it succeeded.
%
%   The brelk.Camera objects open on one ID share one Cooler (the
%   Connection's registry hands it out), so each of them sees the setpoint
%   the camera holds and the last to close knows the cooler was used. Each
%   call is made through the Device, Checks and Waiter of the Camera that
%   asks, so a test can hand it a stand-in Device.
%
%   Ending a wait. The sensor makes progress when it comes 0.1 C closer to
%   where it should be (during a ramp, the ramp's present setpoint; after
%   it, the target), or keeps within the tolerance of a moving ramp. A
%   wait is at its target once every reading for SettleTime seconds was
%   within the tolerance; it has stalled when StallTime seconds passed with
%   no progress and no settling under way. Either ends it, whatever the
%   cooler's power reads, so no cooling or warming wait goes on for ever.

  properties (SetAccess = private)
    Mode = 'off'        % 'off', 'regulating', 'warming' or 'fixed' (a set CoolerPower)
    Target = []         % where regulation or the warm-up goes; [] when off or fixed
    Setpoint = NaN      % what the camera holds now (a ramp's step); NaN with none
    Ramp = []           % From, To, Rate (C/s), Start (raw time) while it moves
    Tolerance = 0.2
    StallTime = 120
    SettleTime = 30
    Stalled = false     % the last wait for the target stalled
    Used = false        % switched on, and not switched off since
    Power = NaN         % percent, in the mode 'fixed'
    LastRead = -Inf     % raw time of the last temperature reading
  end

  properties
    Watcher = []        % called with (temperature, power) after each reading: a sequence's guards; [] for none
  end

  properties (Access = private)
    InSince = []        % raw time since which every reading is within tolerance
    % The temperature log: Readings.Rows of raw Time, Temperature,
    % Setpoint, Power, the first Readings.Count used, grown by doubling and
    % taken out of the property while written (see Connection).
    Readings = struct('Rows', zeros(0, 4), 'Count', 0)
    Latest = NaN        % the last temperature that could be read
  end

  properties (Constant)
    Step = 0.1          % C: the ramp's steps, and the least that is progress
    Poll = 2            % s between the readings of a cooling or warming wait
    Margin = 1e-9       % s: times that add up to a span reach it within this
  end

  methods
    % --- commands -----------------------------------------------------------

    function coolTo(obj, device, checks, waiter, target, args)
    %COOLTO brelk.Camera's coolTo(target, args{:}): the setpoint set at
    %   once, or a ramp from the present temperature at 'Rate' or over
    %   'Duration'; then the wait for the target, unless 'Wait' is false.
      target = checks.number('The target temperature', target, 'celsius');
      [opts, given] = checks.options({
        'Rate',        0,    'nonnegative'
        'Duration',    [],   'nonnegative'
        'Tolerance',   0.2,  'positive'
        'SettleTime',  30,   'nonnegative'
        'Wait',        true, 'flag'
        'Timeout',     Inf,  'seconds'
        'StallTime',   120,  'positive'
        'ProgressFcn', waiter.ProgressFcn, 'progress'}, args);
      if given.Rate && given.Duration
        checks.raise('invalidValue', 'Give coolTo a ''Rate'' or a ''Duration'', not both.');
      end
      rate = opts.Rate / 60;
      start = target;
      if given.Duration || rate > 0
        start = obj.read(device, checks);
      end
      if given.Duration
        rate = abs(target - start) / (opts.Duration * 60);  % Duration 0: Inf, at once
      end
      obj.regulate(device, checks, target, start, rate, opts.Tolerance, opts.StallTime, opts.SettleTime);
      if opts.Wait
        obj.waitCooling(device, checks, waiter, opts.Timeout, opts.ProgressFcn);
      end
    end

    function setTarget(obj, device, checks, target)
    %SETTARGET Regulation to target at once, by the last wait's rules, and no
    %   wait (brelk.Camera's TemperatureSetpoint).
      obj.regulate(device, checks, target, target, 0, obj.Tolerance, obj.StallTime, obj.SettleTime);
    end

    function waitFor(obj, device, checks, waiter, tolerance, timeout)
    %WAITFOR brelk.Camera's waitForTemperature: [] for a default.
      tolerance = checks.argument('The tolerance', tolerance, 'positive', obj.Tolerance);
      timeout = checks.argument('The timeout', timeout, 'seconds', Inf);
      switch obj.Mode
        case 'regulating'
          obj.again(tolerance);
          obj.waitCooling(device, checks, waiter, timeout, waiter.ProgressFcn);
        case 'warming'
          obj.waitWarming(device, checks, waiter, tolerance, obj.StallTime, timeout, waiter.ProgressFcn);
        otherwise
          checks.raise('invalidOperation', ...
                       '%s has no temperature setpoint to wait for: use coolTo or TemperatureSetpoint.', device.ID);
      end
    end

    function warmUp(obj, device, checks, waiter, args)
    %WARMUP The warm-up's ramp and wait, up to where the cooler is switched
    %   off (brelk.Camera's warmUp with the options args; close's with none).
      opts = checks.options({
        'Rate',        3,   'nonnegative'
        'Target',      20,  'celsius'
        'Tolerance',   0.2, 'positive'
        'StallTime',   120, 'positive'
        'Timeout',     Inf, 'seconds'
        'ProgressFcn', waiter.ProgressFcn, 'progress'}, args);
      temperature = obj.read(device, checks);
      if isnan(temperature)
        % Unreadable now: a sensor that may be cold is warmed up from the
        % setpoint it was held at, or from where it was last read.
        temperature = obj.setpoint();
        if isempty(temperature)
          temperature = obj.Latest;
        end
      end
      if ~(temperature >= opts.Target - opts.Tolerance)
        if isnan(temperature)
          temperature = opts.Target;  % nothing known: the target at once
        end
        obj.start(device, checks, 'warming', opts.Target, temperature, opts.Rate / 60);
        obj.waitWarming(device, checks, waiter, opts.Tolerance, opts.StallTime, opts.Timeout, opts.ProgressFcn);
      end
    end

    function regulate(obj, device, checks, target, from, rate, tolerance, stallTime, settleTime)
    %REGULATE Regulation to target (C): at once when rate (C/s) is 0 or Inf,
    %   else by a ramp from the temperature from.
      obj.start(device, checks, 'regulating', target, from, rate, struct('Tolerance', tolerance));
      obj.Tolerance = tolerance;
      obj.StallTime = stallTime;
      obj.SettleTime = settleTime;
    end

    function fixed(obj, device, checks, percent)
    %FIXED The cooler at a fixed power instead of regulating; 0 is off.
      device.fixedPower(checks, percent);
      obj.stopped();
      if percent > 0
        obj.Mode = 'fixed';
        obj.Power = percent;
        obj.Used = true;
      end
      obj.changed(device, struct('Power', percent));
    end

    function off(obj, device, checks)
      device.coolerOff(checks);
      obj.stopped();
      obj.changed(device, struct());
    end

    function hold(obj, device)
    %HOLD A warm-up stopped where it is: the cooler regulates at the
    %   setpoint the camera holds now, its ramp no longer moved. No call: the
    %   camera regulates there already.
      if strcmp(obj.Mode, 'warming') && ~isnan(obj.Setpoint)
        obj.Mode = 'regulating';
        obj.Target = obj.Setpoint;
        obj.Ramp = [];
        obj.InSince = [];
        obj.changed(device, struct('Target', obj.Target, 'Setpoint', obj.Setpoint, 'Rate', 0));
      end
    end

    function resume(obj, device, checks)
    %RESUME What the cooler was doing, sent again to a camera opened anew:
    %   the setpoint it held (a ramp goes on from there), or its fixed power.
      switch obj.Mode
        case {'regulating', 'warming'}
          device.setpoint(checks, obj.Setpoint);
        case 'fixed'
          device.fixedPower(checks, obj.Power);
      end
    end

    function next = keepUp(obj, device, checks, t, interval)
    %KEEPUP Reads the temperature when the last reading is interval seconds
    %   old at the raw time t; returns the seconds until the next is due.
      if t - obj.LastRead >= interval - obj.Margin
        obj.read(device, checks);
      end
      next = max(0, obj.LastRead + interval - t);
    end

    function [mode, setpoint] = held(obj, open)
    %HELD The mode and the setpoint the camera holds ([] with none) as
    %   known here, reading nothing; 'off' for a camera not open.
      mode = 'off';
      setpoint = [];
      if open
        mode = obj.Mode;
        if ~isnan(obj.Setpoint) && any(strcmp(mode, {'regulating', 'warming'}))
          setpoint = obj.Setpoint;
        end
      end
    end

    function again(obj, tolerance)
    %AGAIN The target is waited for again, within tolerance: no longer stalled.
      obj.Tolerance = tolerance;
      obj.Stalled = false;
    end

    % --- readings -----------------------------------------------------------

    function [temperature, power] = read(obj, device, checks)
    %READ The temperature and the cooler's power, added to the log, after
    %   moving a ramp on. The power is only logged and shown (NaN where it
    %   cannot be read): a camera that cannot tell it still has a temperature.
      ramp = obj.Ramp;
      if ~isempty(ramp)
        obj.follow(device, checks);
        ramp = obj.Ramp;
      end
      temperature = device.temperature(checks);
      t = device.Time;
      power = device.power(checks, true);
      % The reading into the log, and whether the sensor is settling: within
      % the tolerance of the target, reading after reading, once a ramp is
      % over. Here and not in a method of its own: a call costs a reading
      % as much as the log.
      readings = obj.Readings;
      obj.Readings = [];
      n = readings.Count + 1;
      if n > size(readings.Rows, 1)
        readings.Rows(max(64, 2 * n), 4) = 0;
      end
      setpoint = obj.Setpoint;
      readings.Rows(n, :) = [t, temperature, setpoint, power];
      readings.Count = n;
      obj.Readings = readings;
      obj.LastRead = t;
      if ~isnan(temperature)
        obj.Latest = temperature;
      end
      if strcmp(obj.Mode, 'regulating') && isempty(ramp) && abs(temperature - obj.Target) <= obj.Tolerance
        if isempty(obj.InSince)
          obj.InSince = t;
        end
      else
        obj.InSince = [];
      end
      device.note('temperature', struct('Temperature', temperature, 'Setpoint', setpoint, 'Power', power), t, true);
      watcher = obj.Watcher;
      if ~isempty(watcher)
        obj.Watcher = [];  % what it reads does not call it again
        restore = onCleanup(@() rewatch(obj, watcher));
        watcher(temperature, power);
      end
    end

    function temperature = latest(obj)
    %LATEST The temperature last read that could be read, NaN before any.
      temperature = obj.Latest;
    end

    function value = setpoint(obj)
    %SETPOINT The target regulation or the warm-up goes to; [] without one.
      if any(strcmp(obj.Mode, {'regulating', 'warming'}))
        value = obj.Target;
      else
        value = [];
      end
    end

    function value = state(obj, device, checks)
    %STATE 'off', 'ramping', 'settling', 'at target', 'warming' or 'stalled'.
      if strcmp(obj.Mode, 'regulating') && ~obj.Stalled
        obj.read(device, checks);
      end
      value = obj.stateAsRead();
    end

    function value = stateAsRead(obj)
    %STATEASREAD The state as the last reading left it, reading nothing.
      switch obj.Mode
        case 'regulating'
          if obj.Stalled
            value = 'stalled';
          elseif ~isempty(obj.Ramp)
            value = 'ramping';
          elseif obj.settled()
            value = 'at target';
          else
            value = 'settling';
          end
        case 'fixed'
          value = 'settling';
        otherwise
          value = obj.Mode;
      end
    end

    function [temperature, power, t] = lastReading(obj)
    %LASTREADING The last reading: temperature, power and raw time; NaN
    %   for each before any.
      [temperature, power, t] = deal(NaN);
      readings = obj.Readings;
      if readings.Count > 0
        temperature = readings.Rows(readings.Count, 2);
        power = readings.Rows(readings.Count, 4);
        t = readings.Rows(readings.Count, 1);
      end
    end

    function log = temperatureLog(obj, origin)
    %TEMPERATURELOG The readings, with Time in seconds since origin (raw).
      readings = obj.Readings.Rows(1:obj.Readings.Count, :);
      log = struct('Time', readings(:, 1) - origin, 'Temperature', readings(:, 2), ...
                   'Setpoint', readings(:, 3), 'Power', readings(:, 4));
    end

    % --- the steps of the waits (see Waiter.wait) ---------------------------

    function s = newWait(obj)
    %   With the rules' constants, read once for every poll of the wait.
      s = struct('Mark', [], 'Since', [], 'Last', [], 'Margin', obj.Margin, 'Step', obj.Step, 'Poll', obj.Poll);
    end

    function [done, s, interval, info, pending] = coolingStep(obj, device, checks, s, ~)
    %   A stall ends the wait with temperatureNotReached (see Waiter.wait).
      [temperature, power] = obj.read(device, checks);
      % What the reading left, read once: each property read costs a poll
      % about as much as a builtin's call. The last reading's time, which is
      % the Watcher's where it read the temperature too.
      t = obj.LastRead;
      ramp = obj.Ramp;
      inSince = obj.InSince;
      settleTime = obj.SettleTime;
      margin = s.Margin;
      done = isempty(ramp) && ~isempty(inSince) && t - inSince >= settleTime - margin;
      info = struct('Temperature', temperature, 'Setpoint', obj.Setpoint, 'Power', power, 'Target', obj.Target, ...
                    'TimeLeft', timeLeft(ramp, t, strcmp(obj.Mode, 'regulating'), inSince, settleTime, 0));
      if ~done
        s = progress(s, temperature, obj.Tolerance, t, info.Target, info.Setpoint, ramp, s.Step);
        if t - s.Since >= obj.StallTime - margin && isempty(inSince)
          obj.Stalled = true;
          obj.changed(device, struct('Target', obj.Target, 'Stalled', true));
          where = sprintf('has stayed at %.2f C, %.2f C from the target %g C', temperature, ...
                          abs(temperature - obj.Target), obj.Target);
          if isnan(temperature)
            where = sprintf('temperature could not be read, the target %g C', obj.Target);
          end
          done = true;
          info.Outcome = 'stalled';
          info.Raise = {'temperatureNotReached', sprintf('%s: the sensor %s, with %s for %g s.', device.ID, where, ...
                                                         powerText(power), obj.LastRead - s.Since)};
        end
      end
      interval = s.Poll;
      if nargout > 4
        pending = sprintf('the sensor is at %.2f C, not within %g C of %g C', temperature, obj.Tolerance, obj.Target);
      end
    end

    function [done, s, interval, info, pending] = warmingStep(obj, device, checks, s, ~)
    %   Ends within s.Tolerance of the target, or where the sensor comes no
    %   closer for s.StallTime (an ambient colder than the target).
      [temperature, power] = obj.read(device, checks);
      done = temperature >= obj.Target - s.Tolerance;
      ramp = obj.Ramp;
      info = struct('Temperature', temperature, 'Setpoint', obj.Setpoint, 'Power', power, 'Target', obj.Target, ...
                    'TimeLeft', timeLeft(ramp, obj.LastRead, strcmp(obj.Mode, 'regulating'), obj.InSince, ...
                                         obj.SettleTime, s.Tolerance));
      if ~done
        s = progress(s, temperature, s.Tolerance, obj.LastRead, info.Target, info.Setpoint, ramp, s.Step);
        done = obj.LastRead - s.Since >= s.StallTime - s.Margin;
        if done
          info.Outcome = 'stalled';
        end
      end
      interval = s.Poll;
      if nargout > 4
        pending = sprintf('the sensor is at %.2f C, still warming to %g C', temperature, obj.Target);
      end
    end
  end

  methods (Access = private)
    function waitCooling(obj, device, checks, waiter, timeout, progress)
      waiter.wait(checks, 'cooling', @(s, t) obj.coolingStep(device, checks, s, t), obj.newWait(), timeout, progress);
    end

    function waitWarming(obj, device, checks, waiter, tolerance, stallTime, timeout, progress)
      s = obj.newWait();
      s.Tolerance = tolerance;
      s.StallTime = stallTime;
      waiter.wait(checks, 'warming', @(s, t) obj.warmingStep(device, checks, s, t), s, timeout, progress);
    end

    function start(obj, device, checks, mode, target, from, rate, details)
    %   A ramp starts at the temperature from on the 0.1 C grid, so that its
    %   steps are round figures, and ends on the target exactly.
      ramp = [];
      first = target;
      from = onGrid(from);
      if rate > 0 && isfinite(rate) && from ~= target
        first = from;
        ramp = struct('From', from, 'To', target, 'Rate', rate, 'Start', NaN);
      end
      device.setpoint(checks, first);
      if ~isempty(ramp)
        ramp.Start = device.Time;
      end
      obj.Mode = mode;
      obj.Target = target;
      obj.Setpoint = first;
      obj.Ramp = ramp;
      obj.Stalled = false;
      obj.InSince = [];
      obj.Used = true;
      obj.Power = NaN;
      fields = struct('Target', target, 'Setpoint', first, 'Rate', rate * 60);
      if nargin > 7
        fields.Tolerance = details.Tolerance;  % the record's plot shades it
      end
      obj.changed(device, fields);
    end

    function changed(obj, device, details)
      fields = struct('Part', 'cooler', 'State', obj.Mode);
      names = fieldnames(details);
      for k = 1:numel(names)
        fields.(names{k}) = details.(names{k});
      end
      device.note('state', fields);
    end

    function stopped(obj)
      obj.Mode = 'off';
      obj.Target = [];
      obj.Setpoint = NaN;
      obj.Ramp = [];
      obj.Stalled = false;
      obj.InSince = [];
      obj.Used = false;
      obj.Power = NaN;
    end

    % The ramp's setpoint for now, sent when it has moved a step; the ramp
    % ends once the setpoint is the target, or where the camera refuses a
    % step.
    function follow(obj, device, checks)
      ramp = obj.Ramp;
      if isempty(ramp)
        return;
      end
      moved = ramp.Rate * (device.now(checks) - ramp.Start);
      span = abs(ramp.To - ramp.From);
      if moved >= span - 1e-9
        setpoint = ramp.To;
      else
        steps = floor(moved / obj.Step + 1e-9);
        setpoint = onGrid(ramp.From + sign(ramp.To - ramp.From) * steps * obj.Step);
      end
      if setpoint ~= obj.Setpoint
        try
          device.setpoint(checks, setpoint);
        catch err
          % The camera holds the step before: the ramp ends there, so that
          % later readings do not send the refused step again.
          obj.Ramp = [];
          obj.Target = obj.Setpoint;
          obj.changed(device, struct('Target', obj.Target, 'Setpoint', obj.Setpoint, 'Rate', 0));
          rethrow(err);
        end
        obj.Setpoint = setpoint;
      end
      if setpoint == ramp.To
        obj.Ramp = [];
      end
    end

    function tf = settled(obj)
      tf = ~isempty(obj.InSince) && obj.LastRead - obj.InSince >= obj.SettleTime - obj.Margin;
    end

  end
end

% The nearest tenth of a degree, as the double a script would write for it.
function rewatch(cooler, watcher)
  cooler.Watcher = watcher;
end

function value = onGrid(value)
  value = round(value * 10) / 10;
end

function text = powerText(power)
  if isnan(power)
    text = 'the cooler''s power unreadable';
  else
    text = sprintf('the cooler at %.0f%% power', power);
  end
end

% The least time a wait has left, in seconds, at the reading of time t: the
% rest of the ramp until its setpoint is within margin (C) of the target,
% and for regulation the rest of the settle time. Given the cooler's state
% as read, so that a poll reads each property once.
function seconds = timeLeft(ramp, t, regulating, inSince, settleTime, margin)
  seconds = 0;
  if ~isempty(ramp)
    moved = ramp.Rate * (t - ramp.Start);
    seconds = max(0, (abs(ramp.To - ramp.From) - margin - moved) / ramp.Rate);
  end
  if regulating
    settling = 0;
    if ~isempty(inSince)
      settling = t - inSince;
    end
    seconds = seconds + max(0, settleTime - settling);
  end
end

% Progress toward where the sensor should be (during a ramp its setpoint,
% else the target), at the reading of time t. A reading counts only with
% the one before it (the one of the two farther from where it should be),
% so that one stray reading neither ends a wait nor moves its mark: s.Mark
% is that temperature at the last progress, s.Since its time (from the
% wait's first reading), s.Last the reading before and its time. step: the
% least that is progress.
function s = progress(s, temperature, tolerance, t, target, setpoint, ramp, step)
  if isempty(s.Since)
    s.Since = t;               % the stall time runs from the first poll
  end
  if isnan(temperature)
    return;                    % unreadable: no progress, nothing to compare with
  end
  reference = target;
  if ~isempty(ramp)
    reference = setpoint;
  end
  if isempty(s.Last)
    s.Last = [temperature, t];
    return;
  end
  candidate = [temperature, t];
  if abs(s.Last(1) - reference) > abs(temperature - reference)
    candidate = s.Last;
  end
  s.Last = [temperature, t];
  tracking = ~isempty(ramp) && abs(candidate(1) - reference) <= tolerance;
  if isempty(s.Mark)
    toward = 0;                % the first mark: nothing to come closer than
    s.Mark = candidate(1);
  else
    toward = (candidate(1) - s.Mark) * sign(reference - s.Mark);
  end
  if tracking || toward >= step - 1e-9
    s.Mark = candidate(1);
    s.Since = candidate(2);
  end
end
