classdef brelk_fake_device < handle
%BRELK_FAKE_DEVICE A stand-in for brelk.internal.Device: the camera as the
%   layer's parts ask it, with no toolbox function underneath. Its clock
%   moves only by advance (a Waiter's 'Pause'); the sensor reads
%   Sensor(setpoint), the last setpoint sent (NaN before any); every
%   question is kept in Calls, one row each {what, inputs}, and every event
%   in Notes, {event, fields}. fail(what, mnemonic, message) makes the next
%   question what raise brelk:<component>:<mnemonic> through the asker's
%   Checks.
%     device = brelk_fake_device(@(setpoint) 5);   % a sensor stuck at 5 C
%     waiter = brelk.internal.Waiter(device, @(s) device.advance(s));

  properties
    ID = 'FAKE'
    Sensor = []         % @(setpoint) the temperature read
    Power = 50
  end

  properties (SetAccess = private)
    Clock = 0
    Last = 0
    Time = NaN
    Setpoint = NaN
    Calls = cell(0, 2)
    Notes = cell(0, 2)
    Failing = struct()
  end

  methods
    function obj = brelk_fake_device(sensor)
      obj.Sensor = sensor;
    end

    function advance(obj, seconds)
      obj.Clock = obj.Clock + seconds;
    end

    function fail(obj, what, mnemonic, message)
      obj.Failing.(what) = {mnemonic, message};
    end

    % --- the Connection's part: the clock and the record ----------------------

    function t = now(obj, ~)
      t = obj.Clock;
      obj.Last = t;
    end

    function seconds = since(~, t)
      seconds = t;
    end

    function text = utc(~, t)
      text = sprintf('T+%g', t);
    end

    function note(obj, event, fields, varargin)
      obj.Notes(end + 1, :) = {event, fields};
    end

    % --- the camera's terms ----------------------------------------------------

    function value = temperature(obj, checks)
      obj.asked(checks, 'temperature');
      value = obj.Sensor(obj.Setpoint);
    end

    function value = power(obj, checks, ~)
      obj.asked(checks, 'power');
      value = obj.Power;
    end

    function setpoint(obj, checks, celsius)
      obj.asked(checks, 'setpoint', celsius);
      obj.Setpoint = celsius;
    end

    function fixedPower(obj, checks, percent)
      obj.asked(checks, 'fixedPower', percent);
    end

    function coolerOff(obj, checks)
      obj.asked(checks, 'coolerOff');
      obj.Setpoint = NaN;
    end

    function set(obj, checks, name, varargin)
      obj.asked(checks, ['set ' name], varargin{:});
    end

    function startExposure(obj, checks)
      obj.asked(checks, 'startExposure');
    end

    function stopExposure(obj, checks)
      obj.asked(checks, 'stopExposure');
    end

    function answers(obj, checks)
      obj.asked(checks, 'answers');
    end
  end

  methods (Access = private)
    % A question asked at the clock's present time, or the failure
    % scripted for it.
    function asked(obj, checks, what, varargin)
      obj.Time = obj.Clock;
      obj.Calls(end + 1, :) = {what, varargin};
      key = strrep(what, ' ', '_');
      if isfield(obj.Failing, key)
        failure = obj.Failing.(key);
        obj.Failing = rmfield(obj.Failing, key);
        checks.raise(failure{:});
      end
    end
  end
end
