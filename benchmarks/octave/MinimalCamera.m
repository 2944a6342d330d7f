classdef MinimalCamera < handle
%MINIMALCAMERA The least an object layer spends on each row of bench_layer.
%   A class with no parts: each property or method does only what its row
%   needs, with the SDK calls the brelk.Camera layer makes for it (bench_layer
%   checks them against the simulator's journal): the toolbox function
%   through evalc, its status checked, and the clock and pause handles for
%   the waits, which read the temperature as often as the layer's do. It
%   keeps no log and no record, checks no input and reports no progress.
%
%   cam = MinimalCamera(id, clock, pause)

  properties
    ID
    Clock
    Pause
    Ends = -Inf         % when the exposure under way ends
    LastRead = -Inf     % when the temperature was last read
    Interval = 30       % s between readings in a wait, as the layer's default
  end

  properties (Dependent)
    Gain
    Temperature
    Position
    State
  end

  methods
    function obj = MinimalCamera(id, clock, pause)
      obj.ID = id;
      obj.Clock = clock;
      obj.Pause = pause;
    end

    function set.Gain(obj, value)
      id = obj.ID;  %#ok<NASGU> used by the statement
      s = -1;
      evalc('s = BRELK_6_SetGain(id, value);');
      if s ~= 0
        error('MinimalCamera:failed', 'SetGain failed.');
      end
    end

    function value = get.Gain(~)
      value = [];
    end

    function value = get.Temperature(obj)
      value = obj.read();
    end

    function value = get.Position(obj)
      id = obj.ID;  %#ok<NASGU> used by the statement
      s = -1;
      w = 0;
      evalc('[s, w] = BRELK_8_GetCFWStatus(id);');
      if s ~= 0
        error('MinimalCamera:failed', 'GetCFWStatus failed.');
      end
      value = double(w) - 47;
      if w == 'N'
        value = NaN;
      end
    end

    function value = get.State(obj)
      value = 'idle';
      if obj.Clock() < obj.Ends
        value = 'exposing';
      end
    end

    function startExposure(obj, seconds)
      id = obj.ID;  %#ok<NASGU> used by the statement
      s = -1;
      evalc('s = BRELK_9_BeginSingleExpose(id);');
      if s ~= 0
        error('MinimalCamera:failed', 'BeginSingleExpose failed.');
      end
      obj.Ends = obj.Clock() + seconds;
    end

    function waitForExposure(obj)
    % Polled each second and at the end, the temperature read when due and
    % at the end (the record's).
      t = obj.Clock();
      while t < obj.Ends
        if t >= obj.LastRead + obj.Interval
          obj.read();
        end
        obj.Pause(min(1, obj.Ends - t));
        t = obj.Clock();
      end
      obj.read();
    end

    function waitForTemperature(obj, target, tolerance, settle)
    % A reading every 2 s until it has stayed within tolerance for settle s.
      since = [];
      while true
        temperature = obj.read();
        t = obj.Clock();
        if abs(temperature - target) > tolerance
          since = [];
        elseif isempty(since)
          since = t;
        end
        if ~isempty(since) && t - since >= settle
          return;
        end
        obj.Pause(2);
      end
    end
  end

  methods (Access = private)
    function temperature = read(obj)
      id = obj.ID;  %#ok<NASGU> used by the statements
      s = -1;
      temperature = NaN;
      evalc('[s, temperature] = BRELK_7_GetTemperature(id);');
      if s ~= 0
        error('MinimalCamera:failed', 'GetTemperature failed.');
      end
      evalc('[s, power] = BRELK_7_GetCoolerPWM(id);');
      obj.LastRead = obj.Clock();
    end
  end
end
