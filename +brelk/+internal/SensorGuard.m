classdef SensorGuard < handle
%SENSORGUARD A running sequence's watch on the sensor (internal).
%   The cooling waits and their timeout, 'Tolerance' before each frame,
%   'MaxHumidity', and the readings the heartbeat carries:
%     g = SensorGuard(book, news, bounds)   for one run
%     g.humidityOn(cam)       refuses a camera that reads no humidity when
%                             'MaxHumidity' needs it, before anything is sent
%     g.cooled(cam, wait)     a cooling wait; a stall recorded and acted on
%     g.coolingTimeout(cam, ramp)  the seconds a cooling wait may last
%     g.inTolerance(cam)      the sensor within 'Tolerance', or waited for
%     g.blocks(cam, seconds)  true when no frame of these seconds may start:
%                             the humidity, or 'EndAt' (NightBounds.pastEnd)
%     g.watched(cam, temperature, power)  after every temperature reading,
%                             where g.Watches
%   Guarded, the identifier of a stall or cooling timeout that stops the
%   run; Humid, the humidity that stopped the frames ([] while none).

  properties (SetAccess = private)
    Guarded = ''        % the identifier of a stall or cooling timeout that stops the run
    Humid = []          % the humidity that stops the frames ('OnHumid' 'stop'), [] while none
    Watches = false     % it wants every temperature reading (watched): for 'MaxHumidity' or 'Heartbeat'
  end

  properties (Access = private)
    Book = []
    News = []
    Bounds = []
    Opts = struct()
    Damp = false        % 'MaxHumidity' is given: the humidity is read
    Beats = false       % 'Heartbeat' is given
    Stalled = false     % the sensor stalled, and has not been back within 'Tolerance' since
    Above = false       % the humidity read above 'MaxHumidity' last time
  end

  methods
    function obj = SensorGuard(book, news, bounds)
      obj.Book = book;
      obj.News = news;
      obj.Bounds = bounds;
      obj.Opts = book.Options;
      obj.Damp = ~isempty(book.Options.MaxHumidity);
      obj.Beats = ~isempty(book.Options.Heartbeat);
      obj.Watches = obj.Damp || obj.Beats;
    end

    % 'MaxHumidity' needs a camera that reads its humidity: one that cannot
    % is refused before anything is sent (the reading sends nothing).
    function humidityOn(obj, cam)
      if isempty(obj.Opts.MaxHumidity)
        return;
      end
      try
        cam.Humidity;
      catch err
        if ~strcmp(err.identifier, 'brelk:Camera:notSupported')
          rethrow(err);
        end
        obj.Book.Checks.raise('invalidValue', ['Option ''MaxHumidity'' needs a camera that reads its humidity, and ' ...
                                               '%s has no humidity sensor.'], cam.ID);
      end
    end

    % A wait for the temperature: a stall is recorded, and with 'OnStall'
    % 'continue' the night goes on at whatever temperature the sensor holds.
    % A wait that outlasts 'CoolingTimeout' is a stall too: it is not tried
    % again, so that no cooling wait of a run goes on for long. True when
    % the sensor was waited for and got there.
    function there = cooled(obj, cam, wait)
      there = false;
      try
        wait();
        there = true;
        obj.Stalled = false;
      catch err
        if ~any(strcmp(err.identifier, {'brelk:Camera:temperatureNotReached', 'brelk:Camera:timeout'}))
          rethrow(err);
        end
        readings = cam.TemperatureLog.Temperature;
        stall = struct('Target', obj.Opts.CoolTo, 'Temperature', readings(end));
        line = stall;
        line.Message = err.message;
        obj.News.note(cam, 'stall', line);
        obj.News.event(cam, 'stall', err.message, stall);
        obj.Stalled = true;
        if strcmp(obj.Opts.OnStall, 'stop')
          obj.Guarded = err.identifier;
          rethrow(err);
        end
      end
    end

    % The seconds a cooling wait may last: 'CoolingTimeout', by default the
    % ramp's planned time from the sensor's temperature and 15 minutes.
    function seconds = coolingTimeout(obj, cam, ramp)
      opts = obj.Opts;
      seconds = opts.CoolingTimeout;
      if isempty(seconds)
        seconds = 15 * 60;
        if ramp && opts.CoolingRate > 0
          seconds = seconds + abs(cam.Temperature - opts.CoolTo) / opts.CoolingRate * 60;
        end
      end
    end

    % Before a frame: the sensor within 'Tolerance' of 'CoolTo', or waited
    % for by the cooler's rule. With 'OnStall' 'continue', a sensor that
    % stalled is not waited for again until it is back within it; false
    % when the frame is taken out of tolerance.
    function within = inTolerance(obj, cam)
      opts = obj.Opts;
      within = true;
      if isempty(opts.CoolTo)
        return;
      end
      within = abs(cam.Temperature - opts.CoolTo) <= opts.Tolerance;
      if within
        obj.Stalled = false;
      elseif ~obj.Stalled
        timeout = obj.coolingTimeout(cam, false);
        within = obj.cooled(cam, @() cam.waitForTemperature(opts.Tolerance, timeout)) && ...
                 abs(cam.Temperature - opts.CoolTo) <= opts.Tolerance;
      end
    end

    % After every temperature reading of the run: the heartbeat.
    function watched(obj, cam, temperature, power)
      obj.Book.Reading = [temperature power];
      if obj.Damp
        obj.damp(cam);
      end
      if obj.Beats
        obj.News.beat(cam);
      end
    end

    % Before a frame, and again once the camera is ready for it: the
    % frames stop on a damp sensor, or where the frame could not end by
    % 'EndAt'. Neither is asked where its option is not given: a frame's
    % calls are the night's cost.
    function tf = blocks(obj, cam, seconds)
      tf = (obj.Damp && obj.stopsHumid(cam)) || ...
           (isfinite(obj.Book.Bounds.End) && obj.Bounds.pastEnd(cam, seconds));
    end
  end

  methods (Access = private)
    function tf = stopsHumid(obj, cam)
      obj.damp(cam);
      tf = ~isempty(obj.Humid);
      if tf && isempty(obj.Book.Over)
        obj.Book.Over = 'MaxHumidity';
        fprintf('%s: the humidity reads %g%%, above ''MaxHumidity'' %g%%: no more frames; the night ends.\n', ...
                cam.ID, obj.Humid, obj.Opts.MaxHumidity);
        if exist('OCTAVE_VERSION', 'builtin')
          fflush(stdout);
        end
      end
    end

    % The humidity read against 'MaxHumidity', before each frame and with
    % every temperature reading: above it, recorded and told once as it
    % rises above, and with 'OnHumid' 'stop' no more frames (see stopsHumid).
    % A reading that fails is in the record and changes nothing.
    function damp(obj, cam)
      limit = obj.Opts.MaxHumidity;
      if isempty(limit) || ~isempty(obj.Book.Over)
        return;
      end
      try
        humidity = cam.Humidity;
      catch err
        if strcmp(err.identifier, 'Octave:interrupt')
          rethrow(err);
        end
        return;
      end
      action = obj.Opts.OnHumid;
      if humidity > limit
        if ~obj.Above
          obj.Above = true;
          fields = struct('Humidity', humidity, 'MaxHumidity', limit, 'OnHumid', action);
          obj.News.quietNote(cam, 'humidity', fields);
          if strcmp(action, 'stop')
            what = 'no more frames are taken';
          else
            what = 'the frames go on';
          end
          obj.News.event(cam, 'humidity', sprintf('%s: the humidity reads %g%%, above %g%%: %s.', cam.ID, humidity, ...
                                                  limit, what), fields);
        end
        if strcmp(action, 'stop')
          obj.Humid = humidity;
        end
      else
        obj.Above = false;
      end
    end
  end
end
