classdef Camera < brelk.internal.Object
%CAMERA A cooled camera of the BRELK toolbox as one object: settings, cooling, exposures.
%   cam = brelk.Camera(id) connects to the camera with that ID ('SIM-MONO'
%   or 'SIM-COLOR' on the simulated camera), given as a char row or a
%   string scalar: it sets the read mode and the stream mode, initialises
%   the camera, and reads the sensor's geometry, whether the camera is
%   colour and whether a filter wheel is attached. A read that fails while
%   connecting raises its error (it is never taken for a missing feature),
%   and a camera opened before the failure is closed again, unless another
%   brelk.Camera is open (closing releases the SDK, and so every camera).
%   It is built on the BRELK_* functions, which stay as they are underneath:
%   it checks every status, waits where the camera needs time, and raises an
%   error (see Errors) where a call fails.
%
%   cam = brelk.Camera(id, Name, Value, ...) takes these options; names are
%   char rows or string scalars, whatever their case, and [] gives an
%   option its default:
%     'ReadMode'       the read mode, a whole number from 0 to 2147483647
%                      (default 0)
%     'StreamMode'     the stream mode, a whole number from 0 to 255
%                      (default 0)
%     'Verbose'        false (default): the lines the functions print are
%                      kept in cam.Log and not shown; true shows them too
%     'ExposureUnit'   the camera's exposure-time units per second (default
%                      1e6: microseconds, as on the simulated camera);
%                      exposure times are rounded to whole units
%     'WarmUpOnClose'  true (default): close warms the sensor up first when
%                      the cooler was used
%     'ProgressFcn'    where long waits report progress (see Progress);
%                      [] for nowhere
%     'Clock'          a function handle returning the time in seconds as a
%                      finite real scalar (default: the computer's clock). It
%                      is called once here; a reading that is not a finite
%                      real scalar, or earlier than the one before, raises
%                      brelk:Camera:invalidOperation, so a broken clock never
%                      makes a wait endless.
%     'Pause'          a function handle that waits the seconds it is given
%                      (default: @pause)
%     'TemperatureInterval'  seconds of camera time (default 30): every wait,
%                      exposures included, reads the temperature at least
%                      this often, so that TemperatureLog covers the session
%     'StartTime'      the UTC that time 0 (connecting) stands for, as ISO
%                      8601 text such as '2026-12-10T21:00:00Z' (default:
%                      the computer's time when connecting): the UTC of
%                      every record, repeatable on a manual clock
%     'LogFile'        a file the camera's record is appended to as it
%                      happens, one JSON object a line: every call with its
%                      status and text, every temperature reading, every
%                      exposure's record, every change of state and every
%                      error, each line on disk before the call that made it
%                      returns (see brelk.readLog). A relative name is taken
%                      from the current folder now; a folder, a device or a
%                      file in a missing folder is refused. A write the
%                      system refuses (a full disk) warns
%                      brelk:Camera:recordFailed, with the reason, each time
%     'Rehearse'       true: a rehearsal on the simulated camera ('SIM-MONO'
%                      or 'SIM-COLOR'), on the simulator's manual clock, so
%                      that every wait passes at once while the camera's
%                      time moves on as it would (default false). It sets
%                      brelksim('clock', 'manual'), which stays so for every
%                      simulated camera until brelksim('clock', 'real'),
%                      and gives the camera a 'Clock' and 'Pause' that
%                      follow it: @() brelksim('now') and
%                      @(s) brelksim('advance', s). It is refused
%                      (brelk:Camera:invalidValue) for a camera that is not
%                      simulated, and with 'Clock' or 'Pause'.
%
%   Example (drop 'Rehearse', true to run in real time, as a real camera does)
%     cam = brelk.Camera('SIM-MONO', 'Rehearse', true);
%     cam.Gain = 30;
%     cam.coolTo(-10, 'Rate', 5);        % a ramp of 5 C a minute, then settle
%     cam.FilterWheel.moveTo('3');       % a slot by name
%     cam.expose(2);                     % two seconds
%     cam.close();                       % warms up, cooler off, closes
%
%   Properties, read only:
%     ID              the camera ID
%     IsColor         true for a colour camera
%     BayerPattern    its colour filter pattern, such as 'RGGB'; '' for a
%                     monochrome camera (or a pattern the camera does not name)
%     Sensor          struct: ChipSize [width height] in mm, ImageSize
%                     [width height] in pixels, PixelSize [width height] in
%                     um, EffectiveArea and OverscanArea [x y width height]
%                     in pixels
%     FilterWheel     the attached brelk.FilterWheel, or [] without one
%     ReadMode, StreamMode, ExposureUnit   as given when connecting
%   Properties written through to the camera when set; reading one gives
%   the value the camera accepted last through this object, [] before that.
%   A value the camera refuses leaves the one before:
%     Gain, Offset, Brightness, Contrast, Traffic   finite real numbers
%     WhiteBalanceRed, WhiteBalanceGreen, WhiteBalanceBlue   finite real
%                     numbers (colour cameras)
%     Gamma           a finite number above 0
%     ExposureTime    seconds, above 0, sent as whole camera units (seconds
%                     * ExposureUnit, rounded); reads back as sent
%     DDR             true or false
%     ROI             [x y width height], a vector of 4: whole pixels
%                     within the effective area, x and y counted from its
%                     corner
%   Properties read from the camera on each access:
%     Temperature     the sensor temperature, C (added to TemperatureLog)
%     CoolerPower     the cooler's power, percent. Setting it (0 to 100)
%                     runs the cooler at that fixed power instead of
%                     regulating to a setpoint; 0 switches it off.
%     Humidity, Pressure   where the camera has the sensor
%   Cooling:
%     TemperatureSetpoint  the target the cooler regulates to, C; [] when
%                     there is none. Setting it starts regulation there at
%                     once, and no wait (coolTo ramps and waits).
%     CoolerState     'off'; 'ramping' (a coolTo ramp moving the
%                     setpoint); 'settling' (not yet at target, or at a
%                     fixed CoolerPower); 'at target' (every reading within
%                     the tolerance of the target for the settle time);
%                     'warming' (warmUp under way); 'stalled' (the cooler
%                     could not reach the target, see coolTo)
%     TemperatureLog  struct of column vectors Time (s since connecting),
%                     Temperature, Setpoint (NaN with none), Power (percent,
%                     NaN where unread): one row per temperature read, by
%                     Temperature, CoolerState and every cooling wait
%   Exposures:
%     State           'idle', 'exposing', 'live' or 'closed'
%     PercentCompleted  how far the running exposure is, 0 to 100; after it,
%                     where it ended (100, or less when aborted)
%     Exposures       struct array, one element per exposure started:
%                     Start (UTC, ISO 8601 with milliseconds and a Z), Time
%                     (s since connecting), Duration (s, as asked), Elapsed
%                     (s it ran), Result ('completed', 'aborted' or
%                     'failed'), Filter (the wheel's name; '' without a
%                     wheel), Slot (NaN without), TemperatureStart,
%                     TemperatureEnd (read as the end is seen; the latest
%                     reading when it is seen by reading State), Setpoint
%                     (NaN with none), CoolerPower, Gain, Offset, ROI ([]
%                     where never set)
%   Everything else:
%     Log             struct array, one element per toolbox function called
%                     (the last 100000): Time (s since connecting),
%                     Function, Inputs (after the ID), Status, Text (what it
%                     printed)
%     Verbose, WarmUpOnClose, ProgressFcn   the options, settable
%
%   Methods (each has its own help too, e.g. help brelk.Camera.coolTo):
%     coolTo(target, Name, Value, ...)
%         Regulates to target (C) and waits until the sensor has been within
%         'Tolerance' of it (default 0.2 C) for 'SettleTime' (default 30 s).
%         'Rate' (C per minute; default 0, at once) or 'Duration' (minutes)
%         moves the setpoint there from the present temperature in steps of
%         0.1 C. 'Wait' (default true; false returns at once, and the ramp
%         moves on as the camera is read). 'Timeout' (seconds, default
%         Inf). 'StallTime' (seconds, default 120): when the sensor has come
%         no 0.1 C closer to where it should be for that long, whatever
%         the cooler's power, CoolerState becomes 'stalled' and
%         brelk:Camera:temperatureNotReached is raised. 'ProgressFcn'.
%     warmUp(Name, Value, ...)
%         Moves the setpoint up from the present temperature to 'Target'
%         (default 20 C) at 'Rate' (default 3 C per minute), until the
%         sensor is within 'Tolerance' (default 0.2 C) of the target or
%         has come no 0.1 C closer for 'StallTime' (default 120 s), as
%         where the ambient is colder than the target; then switches the
%         cooler off. 'Timeout' (default Inf), 'ProgressFcn'.
%     waitForTemperature(tolerance, timeout)
%         Waits for the target of coolTo or TemperatureSetpoint, by the
%         rules of coolTo (tolerance default: the last coolTo's; timeout
%         default Inf; [] for either default).
%     startExposure(seconds)   sets ExposureTime where it differs, starts
%                              one exposure and returns
%     waitForExposure(timeout) waits until its time has passed (timeout
%                              default Inf, or [])
%     expose(seconds, 'Timeout', t, 'ProgressFcn', f)   both of the above
%     abortExposure()          cancels it; nothing when none runs
%     startLive(), stopLive()  live exposure, which runs until stopped
%     close()                  ends exposures, warms up where the cooler was
%                              used (WarmUpOnClose), cooler off, closes;
%                              after a failure, call it again to finish
%     reconnect()              opens a camera that dropped out again by its
%                              ID, as it was: read and stream mode,
%                              initialisation, every setting it had
%                              accepted, the cooler's setpoint or power
%     disp(cam), struct(cam)   the camera as last seen, without a camera
%                              call: its ID, open or closed, the sensor,
%                              the settings it accepted, the temperature
%                              and power last read, the cooler's state and
%                              setpoint, the wheel's slot and name, the
%                              exposure's state (help brelk.Camera.struct)
%     plotTemperature(figure)  TemperatureLog against UTC: temperature,
%                              setpoint and its tolerance, power on a
%                              second axis, every exposure and dropout;
%                              returns the figure (a new one without it)
%   The toolbox downloads no frames: an exposure is done when its whole
%   time has passed on the clock, and the layer waits for exactly that.
%   While the filter wheel turns, an exposure is refused; while an exposure
%   runs, the wheel is.
%
%   Progress. Long waits (cooling, warm-up, the filter wheel, long
%   exposures) call ProgressFcn(info) after every poll of the camera, with
%   info a struct: ID, Operation ('cooling', 'warming', 'wheel' or
%   'exposure'), Elapsed (seconds of the wait, 0 on the first poll), Done,
%   Outcome ('' while the wait goes on; then 'done', 'stalled', 'timed
%   out' or 'failed', and a wait that ends in an error reports once more
%   with it), and for cooling and warming Temperature, Setpoint (the
%   ramp's present one), Power, Target and TimeLeft (the least seconds
%   left: the rest of the ramp and of the settle time), for the wheel
%   Position, Target and Filter (the target's name), for an exposure
%   PercentCompleted, Duration and TimeLeft. The default prints a line
%   per 30 s of camera time, and one as every wait ends:
%     SIM-MONO cooling to -10.0 C: sensor 1.5 C, setpoint -4.0 C, power 100%, 1:30 elapsed, at least 3:30 left
%     SIM-MONO cooling: at target -10.0 C after 4:20 (sensor -10.0 C, power 86%)
%     SIM-MONO filter wheel: moved to slot 5 (Ha) after 0:01
%     SIM-MONO exposure: exposed 60 s after 1:00
%   and 'stalled at ...', 'timed out after ...' or 'failed after ...'.
%   'ProgressFcn', [] silences it, for the camera or for one call. A
%   ProgressFcn that raises an error is shown as the warning
%   brelk:Camera:progressFcnFailed, and the wait goes on.
%
%   Errors are MException objects with the identifier brelk:Camera:<mnemonic>;
%   where a toolbox function failed, the message says what failed, then
%   quotes the call and the line it printed, such as "The camera has no
%   humidity sensor. BRELK_7_GetHumidity('SIM-MONO'): Camera don't support
%   humidity function.":
%     brelk:Camera:notConnected      the camera did not open ('Open BRELKCCD
%                                    failed.'): a wrong ID, or unplugged;
%                                    or an object loaded from a file
%     brelk:Camera:sdkFailed         a function returned -1 otherwise
%     brelk:Camera:notSupported      the camera lacks the feature (Humidity
%                                    and Pressure on SIM-MONO)
%     brelk:Camera:invalidValue      a value or option that is not scalar,
%                                    not real, NaN, sparse, of the wrong
%                                    class or out of range; raised before
%                                    anything is sent to the camera
%     brelk:Camera:invalidOperation  not now: an exposure while one runs or
%                                    while the wheel turns, waiting for a
%                                    temperature with no setpoint, plotting
%                                    an empty log; a clock that fails or
%                                    runs back, a wait whose 'Clock' its
%                                    'Pause' does not move
%     brelk:Camera:timeout           a wait ran out of its 'Timeout'
%     brelk:Camera:temperatureNotReached   the cooler stalled (see coolTo)
%     brelk:Camera:closed            the camera was closed; raised before
%                                    anything else is checked
%   For example:
%     try
%       cam.coolTo(-40);
%     catch err
%       if strcmp(err.identifier, 'brelk:Camera:temperatureNotReached')
%         cam.coolTo(-10);
%       else
%         rethrow(err);
%       end
%     end
%
%   Several cameras. BRELK_11_CloseCamera also releases the SDK, which
%   closes every camera: close stops this camera's exposures and cooler and
%   leaves the release to the last brelk.Camera to close. Objects open on
%   one ID share its cooler: each reads the setpoint the camera holds, and
%   the last of them to close warms up when any used the cooler. clear, or
%   any other end of the last reference to a Camera, closes it (delete),
%   never raising an error. isequal, disp and struct make no camera call.
%   A Camera saved to a file and loaded again is a record only: it reaches
%   no camera, and deleting it closes nothing.
%
%   See also brelk.FilterWheel, brelk.Sequence, brelk.plotNight,
%   brelk.framesTable, brelk.readLog, brelksim.

  properties (SetAccess = private)
    ID = ''
    IsColor = false
    BayerPattern = ''
    Sensor = struct('ChipSize', [], 'ImageSize', [], 'PixelSize', [], 'EffectiveArea', [], ...
                    'OverscanArea', [])
    ReadMode = 0
    StreamMode = 0
    ExposureUnit = 1e6
  end

  properties (Dependent, SetAccess = private)
    Temperature
    Humidity
    Pressure
    CoolerState
    State
    PercentCompleted
    TemperatureLog
    Log
    Exposures
  end

  properties (Dependent)
    FilterWheel
    Gain
    Offset
    ExposureTime
    Brightness
    Contrast
    Gamma
    Traffic
    DDR
    ROI
    WhiteBalanceRed
    WhiteBalanceGreen
    WhiteBalanceBlue
    CoolerPower
    TemperatureSetpoint
    Verbose
    WarmUpOnClose
    ProgressFcn
  end


  properties (Access = private)
    Checks = []
    Settings = []
    WarmUp = true
    Opened = false      % the camera opened while connecting
    Closed = false
    Pending = []        % the steps of a close that failed, tried again
  end

  % The parts that reach the camera: not saved, so that a Camera loaded
  % from a file reaches none.
  properties (Access = private, Transient)
    Conn = []
    Waiter = []
    Cooler = []
    Exposure = []
    Wheel = []
    Between = []        % what every wait does between its polls: the temperature readings
  end

  methods
    function obj = Camera(id, varargin)
      checks = brelk.internal.Checks('Camera');
      obj.Checks = checks;
      if nargin < 1
        checks.raise('invalidValue', 'Give the camera ID: brelk.Camera(''SIM-MONO'').');
      end
      id = checks.text('The camera ID', id);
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
        'Rehearse',      false, 'flag'}, varargin);
      if opts.Rehearse
        [opts.Clock, opts.Pause] = rehearsal(checks, id, given);
      end
      obj.ID = id;
      obj.ReadMode = opts.ReadMode;
      obj.StreamMode = opts.StreamMode;
      obj.ExposureUnit = opts.ExposureUnit;
      obj.WarmUp = opts.WarmUpOnClose;
      conn = brelk.internal.Connection(checks, id, opts.Clock, opts.Verbose, opts.StartTime);
      checks.Record = conn;
      waiter = brelk.internal.Waiter(conn, opts.Pause);
      if given.ProgressFcn
        waiter.ProgressFcn = opts.ProgressFcn;
      end
      obj.Waiter = waiter;
      if ~isempty(opts.LogFile)
        conn.attach(checks, opts.LogFile);
      end
      obj.Conn = conn;
      obj.Settings = brelk.internal.Settings(opts.ExposureUnit);
      cooler = conn.join(brelk.internal.Cooler());
      obj.Cooler = cooler;
      % The parts' own callbacks reach the other parts, never the Camera:
      % a part holding the Camera would keep it from being deleted.
      interval = opts.TemperatureInterval;
      obj.Between = @(t, component) cooler.keepUp(conn, component, t, interval);
      obj.Exposure = brelk.internal.Exposure();
      obj.Exposure.Finisher = @(record, looking, tag) finished(record, looking, tag, cooler, conn, checks);
      try
        obj.connect();
      catch err
        obj.abandon();
        rethrow(err);
      end
    end

    function value = get.FilterWheel(obj)
      value = obj.Wheel;
    end
    function set.FilterWheel(obj, value)
      % Octave writes the wheel back after cam.FilterWheel.Names(k) = ...,
      % which changed the wheel itself; anything else, another camera's
      % wheel too, would replace it.
      if ~(isequal(value, obj.Wheel) || (isempty(value) && isempty(obj.Wheel)))
        obj.Checks.raise('invalidOperation', 'The FilterWheel of %s is its own and cannot be set.', obj.ID);
      end
    end

    % --- settings, written through (see brelk.internal.Settings) --------------

    function set.Gain(obj, value)
      obj.write('Gain', value);
    end
    function value = get.Gain(obj)
      value = obj.Settings.Values.Gain;
    end
    function set.Offset(obj, value)
      obj.write('Offset', value);
    end
    function value = get.Offset(obj)
      value = obj.Settings.Values.Offset;
    end
    function set.ExposureTime(obj, value)
      obj.write('ExposureTime', value);
    end
    function value = get.ExposureTime(obj)
      value = obj.Settings.Values.ExposureTime;
    end
    function set.Brightness(obj, value)
      obj.write('Brightness', value);
    end
    function value = get.Brightness(obj)
      value = obj.Settings.Values.Brightness;
    end
    function set.Contrast(obj, value)
      obj.write('Contrast', value);
    end
    function value = get.Contrast(obj)
      value = obj.Settings.Values.Contrast;
    end
    function set.Gamma(obj, value)
      obj.write('Gamma', value);
    end
    function value = get.Gamma(obj)
      value = obj.Settings.Values.Gamma;
    end
    function set.Traffic(obj, value)
      obj.write('Traffic', value);
    end
    function value = get.Traffic(obj)
      value = obj.Settings.Values.Traffic;
    end
    function set.DDR(obj, value)
      obj.write('DDR', value);
    end
    function value = get.DDR(obj)
      value = obj.Settings.Values.DDR;
    end
    function set.ROI(obj, value)
      obj.write('ROI', value);
    end
    function value = get.ROI(obj)
      value = obj.Settings.Values.ROI;
    end
    function set.WhiteBalanceRed(obj, value)
      obj.write('WhiteBalanceRed', value);
    end
    function value = get.WhiteBalanceRed(obj)
      value = obj.Settings.Values.WhiteBalanceRed;
    end
    function set.WhiteBalanceGreen(obj, value)
      obj.write('WhiteBalanceGreen', value);
    end
    function value = get.WhiteBalanceGreen(obj)
      value = obj.Settings.Values.WhiteBalanceGreen;
    end
    function set.WhiteBalanceBlue(obj, value)
      obj.write('WhiteBalanceBlue', value);
    end
    function value = get.WhiteBalanceBlue(obj)
      value = obj.Settings.Values.WhiteBalanceBlue;
    end

    % --- readings ---------------------------------------------------------------

    function value = get.Temperature(obj)
      obj.ensureOpen();
      value = obj.Cooler.read(obj.Conn, obj.Checks);
    end

    function value = get.CoolerPower(obj)
      obj.ensureOpen();
      value = obj.Conn.require(obj.Checks, 'BRELK_7_GetCoolerPWM');
    end
    function set.CoolerPower(obj, value)
      obj.ensureOpen();
      value = obj.Checks.number('CoolerPower', value, 'percent');
      obj.Cooler.fixed(obj.Conn, obj.Checks, value);
    end

    function value = get.Humidity(obj)
      obj.ensureOpen();
      value = obj.Conn.require(obj.Checks, 'BRELK_7_GetHumidity');
    end

    function value = get.Pressure(obj)
      obj.ensureOpen();
      value = obj.Conn.require(obj.Checks, 'BRELK_7_GetPressure');
    end

    % --- cooling ----------------------------------------------------------------

    function value = get.TemperatureSetpoint(obj)
      value = [];
      if ~isempty(obj.Cooler)
        value = obj.Cooler.setpoint();
      end
    end
    function set.TemperatureSetpoint(obj, value)
      obj.ensureOpen();
      value = obj.Checks.number('TemperatureSetpoint', value, 'celsius');
      cooler = obj.Cooler;
      cooler.regulate(obj.Conn, obj.Checks, value, value, 0, cooler.Tolerance, cooler.StallTime, ...
                      cooler.SettleTime);
    end

    function value = get.CoolerState(obj)
      if ~obj.isOpen()
        value = 'off';
      else
        value = obj.Cooler.state(obj.Conn, obj.Checks);
      end
    end

    function value = get.TemperatureLog(obj)
      if isempty(obj.Cooler)
        value = struct('Time', zeros(0, 1), 'Temperature', zeros(0, 1), 'Setpoint', zeros(0, 1), ...
                       'Power', zeros(0, 1));
      else
        value = obj.Cooler.temperatureLog(obj.Conn.Origin);
      end
    end

    function coolTo(obj, target, varargin)
    %COOLTO Cool the sensor to a target temperature, with a ramp, and wait for it.
    %   cam.coolTo(target) sets the cooler's setpoint to target (C) and waits
    %   until every reading of the sensor for 30 s has been within 0.2 C of
    %   it.
    %   cam.coolTo(target, Name, Value, ...) takes these options ([] for a
    %   default):
    %     'Rate'        C per minute: the setpoint moves from the present
    %                   temperature to the target in steps of 0.1 C at this
    %                   rate; 0 (default) sets the target at once
    %     'Duration'    minutes the ramp takes, instead of 'Rate'
    %     'Tolerance'   how close counts as there, C (default 0.2)
    %     'SettleTime'  seconds of readings within the tolerance that count
    %                   as there (default 30: several readings, 2 s apart,
    %                   so that a regulator's overshoot or one stray
    %                   reading does not end the wait; 0 for one reading)
    %     'Wait'        true (default); false returns once the ramp is set
    %                   up (it moves on whenever the camera is read:
    %                   Temperature, CoolerState, waitForTemperature)
    %     'Timeout'     seconds of waiting before brelk:Camera:timeout
    %                   (default Inf)
    %     'StallTime'   seconds (default 120): when the sensor has come no
    %                   0.1 C closer to where it should be (the ramp's
    %                   present setpoint, then the target) for this long,
    %                   and is not settling, the target cannot be reached,
    %                   whatever the cooler's power reads: CoolerState
    %                   becomes 'stalled' and
    %                   brelk:Camera:temperatureNotReached is raised. A
    %                   sensor that keeps within the tolerance of a ramp's
    %                   setpoint is making progress.
    %     'ProgressFcn' for this call (see help brelk.Camera); [] for none
    %   The setpoint is kept only once the camera accepted it: a refused
    %   one leaves the cooler as it was. The cooler goes on regulating after
    %   the error; warmUp or another target ends it.
    %
    %   Example
    %     cam.coolTo(-10, 'Rate', 3, 'Timeout', 1800)
      obj.ensureOpen();
      checks = obj.Checks;
      if nargin < 2
        checks.raise('invalidValue', 'coolTo needs the target temperature in C.');
      end
      target = checks.number('The target temperature', target, 'celsius');
      [opts, given] = checks.options({
        'Rate',        0,    'nonnegative'
        'Duration',    [],   'nonnegative'
        'Tolerance',   0.2,  'positive'
        'SettleTime',  30,   'nonnegative'
        'Wait',        true, 'flag'
        'Timeout',     Inf,  'seconds'
        'StallTime',   120,  'positive'
        'ProgressFcn', obj.Waiter.ProgressFcn, 'progress'}, varargin);
      if given.Rate && given.Duration
        checks.raise('invalidValue', 'Give coolTo a ''Rate'' or a ''Duration'', not both.');
      end
      cooler = obj.Cooler;
      rate = opts.Rate / 60;
      start = target;
      if given.Duration || rate > 0
        start = cooler.read(obj.Conn, checks);
      end
      if given.Duration
        rate = abs(target - start) / (opts.Duration * 60);  % Duration 0: Inf, at once
      end
      cooler.regulate(obj.Conn, checks, target, start, rate, opts.Tolerance, opts.StallTime, opts.SettleTime);
      if opts.Wait
        obj.waitCooling(opts.Timeout, opts.ProgressFcn);
      end
    end

    function waitForTemperature(obj, tolerance, timeout)
    %WAITFORTEMPERATURE Wait until the sensor is at the setpoint's target.
    %   cam.waitForTemperature() waits, by the rules of coolTo, until every
    %   reading of the sensor for the settle time has been within the
    %   tolerance of the last coolTo (0.2 C by default) of the target set
    %   by coolTo or TemperatureSetpoint, moving a ramp on as it goes.
    %   cam.waitForTemperature(tolerance, timeout) takes the tolerance in C
    %   and a timeout in seconds (default Inf; [] for either default),
    %   after which brelk:Camera:timeout is raised. A stalled cooler raises
    %   brelk:Camera:temperatureNotReached, as in coolTo; with no setpoint
    %   the camera accepted, brelk:Camera:invalidOperation. After a warmUp
    %   that timed out, the camera holds the warm-up's setpoint: the wait
    %   is for its target, by the warm-up's rule, and the cooler is left on.
      obj.ensureOpen();
      checks = obj.Checks;
      cooler = obj.Cooler;
      if nargin < 2
        tolerance = [];
      end
      if nargin < 3
        timeout = [];
      end
      tolerance = checks.argument('The tolerance', tolerance, 'positive', cooler.Tolerance);
      timeout = checks.argument('The timeout', timeout, 'seconds', Inf);
      switch cooler.Mode
        case 'regulating'
          cooler.again(tolerance);
          obj.waitCooling(timeout, obj.Waiter.ProgressFcn);
        case 'warming'
          obj.waitWarming(tolerance, cooler.StallTime, timeout, obj.Waiter.ProgressFcn);
        otherwise
          checks.raise('invalidOperation', ...
                       '%s has no temperature setpoint to wait for: use coolTo or TemperatureSetpoint.', obj.ID);
      end
    end

    function warmUp(obj, varargin)
    %WARMUP Ramp the sensor up to a warm target, then switch the cooler off.
    %   cam.warmUp() moves the setpoint up from the present temperature at
    %   3 C per minute to 20 C. It finishes when the sensor is within 0.2 C
    %   of the target, or when it has come no 0.1 C closer to where it
    %   should be for 'StallTime', as where the ambient is colder than the
    %   target; then it switches the cooler off. A sensor at or above the
    %   target only has its cooler switched off.
    %   cam.warmUp(Name, Value, ...) takes these options ([] for a default):
    %     'Rate'       C per minute (default 3); 0 sets the target at once
    %     'Target'     C (default 20)
    %     'Tolerance'  C (default 0.2)
    %     'StallTime'  seconds (default 120)
    %     'Timeout'    seconds before brelk:Camera:timeout (default Inf);
    %                  the cooler is then left as it is
    %     'ProgressFcn'  for this call (see help brelk.Camera); [] for none
      obj.ensureOpen();
      checks = obj.Checks;
      obj.warmWait(checks.options(obj.warmUpOptions(), varargin));
      obj.Cooler.off(obj.Conn, checks);
    end

    % --- exposures --------------------------------------------------------------

    function value = get.State(obj)
      % The clock only tells while a single exposure runs.
      if obj.Closed || isempty(obj.Conn)
        value = 'closed';
        return;
      end
      exposure = obj.Exposure;
      value = exposure.State;
      if strcmp(value, 'exposing')
        value = exposure.at(obj.Conn.now(obj.Checks), true);
      end
    end

    function value = get.PercentCompleted(obj)
      if ~obj.isOpen()
        value = 0;
        if ~isempty(obj.Exposure)
          value = obj.Exposure.Percent;
        end
      else
        value = obj.Exposure.percentAt(obj.Conn.now(obj.Checks), true);
      end
    end

    function value = get.Exposures(obj)
      value = [];
      if obj.isOpen() && strcmp(obj.Exposure.State, 'exposing')
        obj.Exposure.at(obj.Conn.now(obj.Checks), true);
      end
      if ~isempty(obj.Exposure)
        value = obj.Exposure.Records;
      end
      if isempty(value)
        value = brelk.internal.Exposure.record();
        value = value([]);
      end
    end

    function startExposure(obj, seconds)
    %STARTEXPOSURE Start a single exposure and return at once.
    %   cam.startExposure(seconds) sets ExposureTime to seconds (rounded to
    %   whole camera units) where it differs and starts one exposure. An
    %   exposure or live view under way, or a filter wheel that turns,
    %   raises brelk:Camera:invalidOperation and sends nothing.
      obj.ensureOpen();
      checks = obj.Checks;
      if nargin < 2
        checks.raise('invalidValue', 'startExposure needs the exposure time in seconds.');
      end
      [seconds, asked] = obj.Settings.prepare(checks, 'ExposureTime', seconds, 'The exposure time');
      conn = obj.Conn;
      exposure = obj.Exposure;
      state = exposure.at(conn.now(checks));
      if ~strcmp(state, 'idle')
        checks.raise('invalidOperation', 'Cannot start an exposure: %s is %s.', obj.ID, state);
      end
      slot = NaN;
      filter = '';
      if ~isempty(obj.Wheel)
        [slot, filter] = obj.Wheel.where(checks);
        if isnan(slot)
          checks.raise('invalidOperation', 'Cannot start an exposure: the filter wheel of %s is turning.', obj.ID);
        end
      end
      [temperature, power] = obj.Cooler.read(conn, checks);
      setpoint = obj.Cooler.setpoint();
      if isempty(setpoint)
        setpoint = NaN;
      end
      values = obj.Settings.Values;
      % Through the part: in Octave a static method named by its package
      % goes by the function brelk, which searches the path (brelk_package).
      record = exposure.record(conn.Recorder.utc(conn.Time), conn.since(conn.Time), asked, filter, slot, ...
                               temperature, setpoint, power, values.Gain, values.Offset, values.ROI);
      try
        if isempty(values.ExposureTime) || values.ExposureTime ~= seconds  % isequal: far more dear
          obj.Settings.write(conn, checks, 'ExposureTime', seconds);
        end
        conn.require(checks, 'BRELK_9_BeginSingleExpose');
      catch err
        exposure.failed(record);
        rethrow(err);
      end
      % Timed from after the call returned: never shorter than the camera's.
      t = conn.now(checks);
      record.Start = conn.Recorder.utc(t);
      record.Time = conn.since(t);
      exposure.started(t, seconds, record);
      conn.note('state', struct('Part', 'exposure', 'State', 'exposing', 'Duration', seconds), t, true);
    end

    function waitForExposure(obj, timeout)
    %WAITFOREXPOSURE Wait until the running exposure's time has passed.
    %   cam.waitForExposure() returns once the exposure started last has
    %   run its whole time (at once when none runs).
    %   cam.waitForExposure(timeout) raises brelk:Camera:timeout after
    %   timeout seconds instead (default Inf, or []). Live view raises
    %   brelk:Camera:invalidOperation: it runs until stopLive. A camera
    %   that stops answering meanwhile (brelk:Camera:notConnected) has lost
    %   the exposure: its record in Exposures says 'failed'.
      obj.ensureOpen();
      if nargin < 2
        timeout = [];
      end
      timeout = obj.Checks.argument('The timeout', timeout, 'seconds', Inf);
      obj.waitExposure(timeout, obj.Waiter.ProgressFcn);
    end

    function expose(obj, seconds, varargin)
    %EXPOSE Take a single exposure: start it and wait for it.
    %   cam.expose(seconds) is startExposure(seconds) then waitForExposure.
    %   cam.expose(seconds, 'Timeout', t, 'ProgressFcn', f) passes a timeout
    %   (default Inf) and a progress function for the wait ([] for none).
      obj.ensureOpen();
      checks = obj.Checks;
      if nargin < 2
        checks.raise('invalidValue', 'expose needs the exposure time in seconds.');
      end
      opts = checks.options({
        'Timeout',     Inf, 'seconds'
        'ProgressFcn', obj.Waiter.ProgressFcn, 'progress'}, varargin);
      obj.startExposure(seconds);
      obj.waitExposure(opts.Timeout, opts.ProgressFcn);
    end

    function abortExposure(obj)
    %ABORTEXPOSURE Cancel the running exposure; nothing when none runs.
      obj.ensureOpen();
      t = obj.Conn.now(obj.Checks);
      if strcmp(obj.Exposure.at(t), 'exposing')
        obj.Conn.require(obj.Checks, 'BRELK_9_StopSingleCapture');
        obj.Exposure.aborted(t);
      end
    end

    function startLive(obj)
    %STARTLIVE Start live exposure, which runs until stopLive.
    %   A single exposure under way raises brelk:Camera:invalidOperation;
    %   live view already running is left as it is.
      obj.ensureOpen();
      state = obj.Exposure.at(obj.Conn.now(obj.Checks));
      if strcmp(state, 'live')
        return;
      end
      if ~strcmp(state, 'idle')
        obj.Checks.raise('invalidOperation', 'Cannot start live exposure: %s is %s.', obj.ID, state);
      end
      obj.Conn.require(obj.Checks, 'BRELK_10_BeginLiveExpose');
      obj.Exposure.live(true);
      obj.Conn.note('state', struct('Part', 'exposure', 'State', 'live'));
    end

    function stopLive(obj)
    %STOPLIVE Stop live exposure; nothing when it is not running.
      obj.ensureOpen();
      if strcmp(obj.Exposure.State, 'live')
        obj.Conn.require(obj.Checks, 'BRELK_10_StopLiveCapture');
        obj.Exposure.live(false);
        obj.Conn.note('state', struct('Part', 'exposure', 'State', 'idle'));
      end
    end

    % --- the rest ---------------------------------------------------------------

    function value = get.Log(obj)
      if isempty(obj.Conn)
        value = struct('Time', {}, 'Function', {}, 'Inputs', {}, 'Status', {}, 'Text', {});
        value = value(:);
      else
        value = obj.Conn.callLog();
      end
    end

    function value = get.Verbose(obj)
      value = ~isempty(obj.Conn) && obj.Conn.Verbose;
    end
    function set.Verbose(obj, value)
      obj.ensureOpen();
      obj.Conn.Verbose = obj.Checks.flag('Verbose', value);
    end

    function value = get.WarmUpOnClose(obj)
      value = obj.WarmUp;
    end
    function set.WarmUpOnClose(obj, value)
      obj.ensureOpen();
      obj.WarmUp = obj.Checks.flag('WarmUpOnClose', value);
    end

    function value = get.ProgressFcn(obj)
      value = [];
      if ~isempty(obj.Waiter)
        value = obj.Waiter.ProgressFcn;
      end
    end
    function set.ProgressFcn(obj, value)
      obj.ensureOpen();
      obj.Waiter.ProgressFcn = obj.Checks.progress('ProgressFcn', value);
    end

    function reconnect(obj)
    %RECONNECT Open the camera again by its ID, as it was, after it dropped out.
    %   cam.reconnect() is for a camera that stopped answering (its calls
    %   raising brelk:Camera:notConnected, as when its cable was out for a
    %   while): it cancels what may still run, sets the read mode and the
    %   stream mode, initialises the camera, and sends again every setting
    %   the camera had accepted and the cooler's setpoint (a ramp goes on
    %   from there) or fixed power. The filter wheel keeps its names. An
    %   exposure under way is lost: its record in Exposures says 'failed'.
    %   A step that fails raises its error; reconnect can be called again.
      obj.ensureOpen();
      conn = obj.Conn;
      checks = obj.Checks;
      conn.call(checks, 'BRELK_9_StopSingleCapture');
      conn.call(checks, 'BRELK_10_StopLiveCapture');
      conn.require(checks, 'BRELK_2_SetReadMode', obj.ReadMode);
      conn.require(checks, 'BRELK_3_SetStreamMode', obj.StreamMode);
      conn.require(checks, 'BRELK_4_InitCamera');
      obj.Exposure.lost(conn.now(checks));
      obj.Settings.reapply(conn, checks);
      obj.Cooler.resume(conn, checks);
      conn.note('state', struct('Part', 'camera', 'State', 'reconnected'));
    end

    function close(obj)
    %CLOSE Warm up where needed, switch the cooler off and close the camera.
    %   cam.close() ends an exposure or live view under way; warms the
    %   sensor up first (warmUp with its defaults) when the cooler was used,
    %   by this object or another one on the same ID, and WarmUpOnClose is
    %   true; switches the cooler off; and calls BRELK_11_CloseCamera, which
    %   closes the camera and releases the SDK. While other brelk.Camera
    %   objects are open the SDK stays: the last one to close releases it.
    %   While another Camera on the same ID is open, close only lets go of
    %   this object and leaves the camera to it.
    %   Each step is tried even when one before it fails, and the first
    %   failure is raised at the end; the object then stays open, and close
    %   can be called again to finish what failed. Closing a closed camera
    %   does nothing.
      if isempty(obj.Conn) || obj.Closed
        return;
      end
      conn = obj.Conn;
      [same, others] = conn.others();
      if same == 0
        obj.shutDown(others);
      end
      conn.leave();
      obj.Closed = true;
      if ~isempty(obj.Wheel)
        obj.Wheel.detach();
      end
      conn.note('state', struct('Part', 'camera', 'State', 'closed'));
      files = conn.Recorder.Files;
      for k = 1:numel(files)
        conn.detach(files{k});
      end
    end

    function delete(obj)
      % Closes without raising: a failure is only a warning here, and the
      % object is counted out all the same, since no close can follow; the
      % last Camera would never release the SDK.
      try
        obj.close();
      catch err
        try
          if ~obj.Closed && ~isempty(obj.Conn)
            obj.Conn.leave();
          end
          warning(err.identifier, '%s', err.message);
        catch
          % Octave's exit deletes what is left where even the object's own
          % properties are out of reach.
        end
      end
    end

    function f = plotTemperature(obj, f)
    %PLOTTEMPERATURE Plot the temperature log: temperature, setpoint, power and frames.
    %   f = cam.plotTemperature() plots TemperatureLog in a new figure
    %   against UTC clock time (the date in the title): the sensor
    %   temperature and the setpoint (C, left axis; the setpoint dashed,
    %   over the sensor's curve), the last coolTo's tolerance shaded around
    %   the setpoint, and the cooler's power (percent, right axis). Each
    %   exposure is a box of its own over its span, in a colour of its
    %   filter and labelled with its name where the filter changes; one that
    %   did not complete is a white box outlined in red; each time the
    %   camera stopped answering is a grey band. The legend, below the plot,
    %   names each.
    %   Returns the figure. cam.plotTemperature(f) draws into the figure f
    %   instead, such as an invisible one to save to a file:
    %     f = cam.plotTemperature(figure('Visible', 'off'));
    %     print(f, '-dpng', 'cooling.png');  % '-dpngcairo' in octave-cli
    %   It works after close too. An empty log raises
    %   brelk:Camera:invalidOperation. brelk.plotNight draws the same from
    %   a journal or a 'LogFile', with a sequence's retries.
      readings = obj.TemperatureLog;
      if isempty(readings.Time)
        obj.Checks.raise('invalidOperation', ...
                         'No temperature of %s has been read yet: there is nothing to plot.', obj.ID);
      end
      if nargin < 2
        f = figure();
      elseif ~(isscalar(f) && ishghandle(f) && strcmp(get(f, 'Type'), 'figure'))
        obj.Checks.raise('invalidValue', 'plotTemperature takes a figure, such as figure(''Visible'', ''off'').');
      end
      night = brelk.internal.cameraNight(obj.ID, obj.Conn.Recorder.StartTime, readings, obj.Exposures, obj.Log, ...
                                         obj.Cooler.Tolerance);
      f = brelk.internal.nightPlot(f, night);
    end


    function disp(obj)
      % No camera calls here: displaying an object should not change its logs.
      if ~isscalar(obj)
        ids = arrayfun(@(c) c.ID, obj, 'UniformOutput', false);
        fprintf('  %s brelk.Camera array: %s\n', obj.sizeText(), strjoin(ids(:)', ', '));
        return;
      end
      s = obj.struct();
      if s.Open
        fprintf('  brelk.Camera %s, open\n', s.ID);
      elseif isempty(obj.Conn)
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
      fprintf('    Cooler       %s\n', coolerText(s, obj.Cooler));
      wheel = s.FilterWheel;
      if isempty(wheel)
        fprintf('    Wheel        none\n');
      elseif isnan(wheel.Position)
        [~, ~, known] = obj.Wheel.lastRead();
        where = 'position not read yet';
        if known
          where = 'moving when last read';
        end
        fprintf('    Wheel        %d slots, %s\n', wheel.SlotCount, where);
      else
        slot = sprintf('%d', wheel.Position);
        if ~strcmp(wheel.Filter, slot)
          slot = sprintf('%s (%s)', slot, wheel.Filter);
        end
        fprintf('    Wheel        slot %s of %d\n', slot, wheel.SlotCount);
      end
      fprintf('    Exposure     %s\n', exposureText(s));
    end

    function s = struct(obj)
    %STRUCT What the camera is and was last seen doing, as a struct, without
    %   a camera call: ID, Open, IsColor, BayerPattern, Sensor, ReadMode,
    %   StreamMode, ExposureUnit, Settings (the value the camera accepted
    %   of each setting, [] where never set), Temperature and CoolerPower
    %   (last read, NaN before), TemperatureRead (its UTC; '' before),
    %   CoolerState (as last read), TemperatureSetpoint (the target, [] with
    %   none), Setpoint (what the cooler holds now, a ramp's step; NaN),
    %   FilterWheel (SlotCount, Names, Position and Filter as last read, NaN
    %   and '' while it moved or before it was read; [] without a wheel),
    %   State ('idle', 'exposing', 'live' or 'closed'), ExposureDuration and
    %   ExposureStart (UTC) of the exposure under way (NaN and '' with
    %   none), and Exposures (how many ended, as Exposures holds them). An
    %   array gives a struct array of the same size.
      if ~isscalar(obj)
        s = arrayfun(@(c) c.struct(), obj, 'UniformOutput', false);
        s = reshape([s{:}], size(obj));
        return;
      end
      open = obj.isOpen();
      settings = struct();
      if ~isempty(obj.Settings)
        settings = obj.Settings.Values;
      end
      s = struct('ID', obj.ID, 'Open', open, 'IsColor', obj.IsColor, 'BayerPattern', obj.BayerPattern, ...
                 'Sensor', obj.Sensor, 'ReadMode', obj.ReadMode, 'StreamMode', obj.StreamMode, ...
                 'ExposureUnit', obj.ExposureUnit, 'Settings', settings, 'Temperature', NaN, 'CoolerPower', NaN, ...
                 'TemperatureRead', '', 'CoolerState', 'off', 'TemperatureSetpoint', [], 'Setpoint', NaN, ...
                 'FilterWheel', [], 'State', 'closed', 'ExposureDuration', NaN, 'ExposureStart', '', ...
                 'Exposures', 0);
      if isempty(obj.Conn)
        return;  % loaded from a file: what was saved, and nothing else
      end
      utc = @(t) obj.Conn.Recorder.utc(t);
      [s.Temperature, s.CoolerPower, t] = obj.Cooler.lastReading();
      if ~isnan(t)
        s.TemperatureRead = utc(t);
      end
      if open
        s.CoolerState = obj.Cooler.stateAsRead();
        s.TemperatureSetpoint = obj.Cooler.setpoint();
        s.Setpoint = obj.Cooler.Setpoint;
      end
      if ~isempty(obj.Wheel)
        [slot, name] = obj.Wheel.lastRead();
        s.FilterWheel = struct('SlotCount', obj.Wheel.SlotCount, 'Names', {obj.Wheel.Names}, ...
                               'Position', slot, 'Filter', name);
      end
      exposure = obj.Exposure;
      s.Exposures = exposure.Count;
      if open
        s.State = exposure.State;
        if strcmp(s.State, 'exposing')
          s.ExposureDuration = exposure.Duration;
          s.ExposureStart = utc(exposure.Start);
        end
      end
    end
  end

  methods (Hidden)
    function [count, record] = exposuresSince(obj, before)
    %EXPOSURESSINCE How many records Exposures holds, and the one after
    %   the first before of them ([] when there is none), as Exposures
    %   tells them but without making the whole list (a sequence's frames).
      count = 0;
      record = [];
      if obj.isOpen() && strcmp(obj.Exposure.State, 'exposing')
        obj.Exposure.at(obj.Conn.now(obj.Checks), true);
      end
      if ~isempty(obj.Exposure)
        count = obj.Exposure.Count;
        if count > before
          record = obj.Exposure.recordAt(before + 1);
        end
      end
    end

    function added = record(obj, file)
    %RECORD Records every event in file too, from now on (a sequence's
    %   journal); false when it was recorded to already, as the 'LogFile'.
      obj.ensureOpen();
      added = obj.Conn.attach(obj.Checks, obj.Checks.text('The record file', file));
    end

    function unrecord(obj, file)
      if ~isempty(obj.Conn)
        obj.Conn.detach(file);
      end
    end

    function reason = recordFailure(obj, file)
    %RECORDFAILURE The system's reason for the first write to file (a
    %   record file attached) that failed since it was attached; '' if none.
      reason = '';
      if ~isempty(obj.Conn)
        reason = obj.Conn.Recorder.failure(file);
      end
    end

    function rest(obj, seconds)
    %REST Lets seconds pass on the camera's clock, reading the temperature
    %   as every wait does (a sequence's pause before it tries again). A
    %   reading that fails is in the record and does not end the pause:
    %   the camera it waits for may be the one that does not answer.
      obj.ensureOpen();
      seconds = obj.Checks.number('The pause', seconds, 'nonnegative');
      ends = obj.Conn.now(obj.Checks) + seconds;
      between = obj.Between;
      obj.Waiter.wait(obj.Checks, 'pause', @(s, t) resting(s, t, ends), [], Inf, [], @(t, checks) tolerant(between, t, checks));
    end

    function note(obj, event, fields)
    %NOTE Records an event of what drives the camera (a sequence's steps).
      if ~isempty(obj.Conn)
        obj.Conn.note(event, fields);
      end
    end

    % What a brelk.Sequence drives the camera with besides its public
    % members (internal, for it alone): the journal attached and detached
    % (record, unrecord), its own events (note; noteTo once the camera is
    % closed), a pause (rest), a frame whose line on disk names its step
    % (exposeFrame), whether the camera still answers as the session it
    % was opened in (answering), the cooler as the end leaves it
    % (coolerNow, holdCooler), what writing a record file met
    % (recordFailure), the camera's clock as UTC (utcNow), and a call after
    % every temperature reading (watch).

    function noteTo(obj, file, event, fields)
    %NOTETO Records an event in file alone, also after close detached it
    %   (the last word of a sequence whose end closed the camera).
      if isempty(obj.Conn)
        return;
      end
      added = obj.Conn.attach(obj.Checks, file);
      cleanup = onCleanup(@() detachIf(obj.Conn, file, added));
      if added
        obj.Conn.Recorder.write(event, fields, obj.Conn.Last);
      else
        obj.Conn.note(event, fields);
      end
    end

    function exposeFrame(obj, seconds, tag, progress)
    %EXPOSEFRAME expose(seconds) whose line on disk also carries the fields
    %   of the struct tag (a sequence's Step, Index and Attempt), and which
    %   counts completed only where the camera answers after its time as
    %   the session that started it; else its record says 'failed' and the
    %   camera's error is raised. progress: the wait's ProgressFcn, [] for
    %   none.
      obj.ensureOpen();
      obj.Exposure.Tag = tag;
      try
        obj.expose(seconds, 'ProgressFcn', progress);
      catch err
        obj.Exposure.Tag = [];
        rethrow(err);
      end
      obj.Exposure.Tag = [];
    end

    function tf = answering(obj)
    %ANSWERING True when the camera answers as the session it was opened
    %   in; false when it was reset (or does not answer at all), so that
    %   only a reconnect brings it back.
      tf = obj.isOpen();
      if tf
        tf = obj.Conn.call(obj.Checks, 'BRELK_7_GetEffective') == 0;
      end
    end

    function [mode, setpoint] = coolerNow(obj)
    %COOLERNOW The cooler's mode ('off', 'regulating', 'warming' or
    %   'fixed') and the setpoint the camera holds ([] with none), as this
    %   object knows them: no call.
      mode = 'off';
      setpoint = [];
      if ~isempty(obj.Cooler) && obj.isOpen()
        mode = obj.Cooler.Mode;
        if ~isnan(obj.Cooler.Setpoint) && any(strcmp(mode, {'regulating', 'warming'}))
          setpoint = obj.Cooler.Setpoint;
        end
      end
    end

    function seconds = utcNow(obj)
    %UTCNOW The camera's clock now as UTC, POSIX seconds (after
    %   'StartTime'): when a sequence's night starts and ends. Also once
    %   the camera was closed.
      if isempty(obj.Conn)
        obj.ensureOpen();
      end
      seconds = obj.Conn.Recorder.StartTime + obj.Conn.since(obj.Conn.now(obj.Checks));
    end

    function watch(obj, fcn)
    %WATCH fcn(temperature, power) is called after every temperature
    %   reading ([] for none): a sequence's heartbeat and humidity guard.
      if ~isempty(obj.Cooler)
        obj.Cooler.Watcher = fcn;
      end
    end

    function holdCooler(obj)
    %HOLDCOOLER A warm-up cut short: the cooler goes on regulating at the
    %   setpoint the camera holds, never switched off cold.
      if obj.isOpen()
        obj.Cooler.hold(obj.Conn);
      end
    end
  end


  methods (Access = private)
    function ensureOpen(obj)
      if isempty(obj.Conn)
        obj.Checks.raise('notConnected', ...
                         'This brelk.Camera was loaded from a file and reaches no camera: brelk.Camera(''%s'') connects.', ...
                         obj.ID);
      end
      if obj.Closed
        obj.Checks.raise('closed', '%s has been closed.', obj.ID);
      end
    end

    function tf = isOpen(obj)
      tf = ~isempty(obj.Conn) && ~obj.Closed;
    end

    function write(obj, name, value)
      if obj.Closed || isempty(obj.Conn)
        obj.ensureOpen();
      end
      obj.Settings.write(obj.Conn, obj.Checks, name, value);
    end

    function connect(obj)
      conn = obj.Conn;
      checks = obj.Checks;
      [status, text] = conn.call(checks, 'BRELK_2_SetReadMode', obj.ReadMode);
      obj.Opened = ~said(text, 'Open BRELKCCD failed.');
      if status ~= 0
        checks.failed(obj.ID, 'BRELK_2_SetReadMode', {obj.ReadMode}, text);
      end
      conn.require(checks, 'BRELK_3_SetStreamMode', obj.StreamMode);
      conn.require(checks, 'BRELK_4_InitCamera');
      [chipW, chipH, imageW, imageH, pixelW, pixelH] = conn.require(checks, 'BRELK_7_GetChipInfo');
      effective = cell(1, 4);
      overscan = cell(1, 4);
      [effective{:}] = conn.require(checks, 'BRELK_7_GetEffective');
      [overscan{:}] = conn.require(checks, 'BRELK_7_GetOverscan');
      obj.Sensor = struct('ChipSize', [chipW chipH], 'ImageSize', double([imageW imageH]), ...
                          'PixelSize', [pixelW pixelH], 'EffectiveArea', double([effective{:}]), ...
                          'OverscanArea', double([overscan{:}]));
      obj.Settings.bound(obj.Sensor.EffectiveArea);
      % A monochrome camera fails the colour guard; a colour one with a
      % pattern code the toolbox does not know still counts as colour. Any
      % other failure is a failed read, not a feature.
      [status, text, pattern] = conn.call(checks, 'BRELK_7_GetDebayer');
      if status == 0
        obj.IsColor = true;
        obj.BayerPattern = char(pattern(:)');
      elseif said(text, 'Debayer format error.')
        obj.IsColor = true;
      elseif ~said(text, 'Camera don''t support color function.')
        checks.failed(obj.ID, 'BRELK_7_GetDebayer', {}, text);
      end
      [status, text] = conn.call(checks, 'BRELK_8_CheckCFWPlug');
      slots = 0;
      if status == 0
        obj.Wheel = brelk.FilterWheel(checks, conn, obj.Waiter, obj.Exposure, obj.Between);
        slots = obj.Wheel.SlotCount;
      elseif ~said(text, 'Camera don''t support CFW control function.') && ~said(text, 'No CFW is connected to camera.')
        checks.failed(obj.ID, 'BRELK_8_CheckCFWPlug', {}, text);
      end
      conn.note('state', struct('Part', 'camera', 'State', 'connected', 'IsColor', obj.IsColor, ...
                                'BayerPattern', obj.BayerPattern, 'WheelSlots', slots));
    end

    % A constructor that failed: what it opened is closed again when no
    % other Camera is open (closing releases the SDK, and so every camera),
    % and it is counted out.
    function abandon(obj)
      [same, others] = obj.Conn.others();
      if obj.Opened && same == 0 && others == 0
        obj.Conn.call(obj.Checks, 'BRELK_11_CloseCamera');
      end
      obj.Conn.leave();
      obj.Closed = true;
    end

    % The camera's part of close, when this is the last Camera on its ID:
    % each step is tried even when one before fails, and a step that failed
    % is tried again by the next close. Once the camera itself is closed,
    % nothing else is left to do.
    function shutDown(obj, others)
      if isempty(obj.Pending)
        obj.Pending = struct('Abort', true, 'Live', true, 'WarmUp', obj.Cooler.Used && obj.WarmUp, 'Off', true);
      end
      p = obj.Pending;
      failure = [];
      [p.Abort, failure] = attempt(p.Abort, failure, @() obj.abortExposure());
      [p.Live, failure] = attempt(p.Live, failure, @() obj.stopLive());
      warming = obj.Checks.options(obj.warmUpOptions(), {});
      [p.WarmUp, failure] = attempt(p.WarmUp && p.Off, failure, @() obj.warmWait(warming));
      [p.Off, failure] = attempt(p.Off, failure, @() obj.Cooler.off(obj.Conn, obj.Checks));
      obj.Pending = p;
      if others == 0
        [closing, failure] = attempt(true, failure, @() obj.Conn.require(obj.Checks, 'BRELK_11_CloseCamera'));
        if ~closing
          return;  % closed: exposures end and the cooler stops with it
        end
      end
      if ~isempty(failure)
        rethrow(failure);
      end
    end

    function spec = warmUpOptions(obj)
      spec = {
        'Rate',        3,   'nonnegative'
        'Target',      20,  'celsius'
        'Tolerance',   0.2, 'positive'
        'StallTime',   120, 'positive'
        'Timeout',     Inf, 'seconds'
        'ProgressFcn', obj.Waiter.ProgressFcn, 'progress'};
    end

    % The warm-up's ramp and wait, up to where the cooler is switched off.
    function warmWait(obj, opts)
      cooler = obj.Cooler;
      conn = obj.Conn;
      checks = obj.Checks;
      temperature = cooler.read(conn, checks);
      if isnan(temperature)
        % Unreadable now: a sensor that may be cold is warmed up from the
        % setpoint it was held at, or from where it was last read.
        temperature = cooler.setpoint();
        if isempty(temperature)
          temperature = cooler.latest();
        end
      end
      if ~(temperature >= opts.Target - opts.Tolerance)
        if isnan(temperature)
          temperature = opts.Target;  % nothing known: the target at once
        end
        cooler.warm(conn, checks, opts.Target, temperature, opts.Rate / 60);
        obj.waitWarming(opts.Tolerance, opts.StallTime, opts.Timeout, opts.ProgressFcn);
      end
    end

    function waitWarming(obj, tolerance, stallTime, timeout, progress)
      cooler = obj.Cooler;
      conn = obj.Conn;
      checks = obj.Checks;
      s = cooler.newWait();
      s.Tolerance = tolerance;
      s.StallTime = stallTime;
      obj.Waiter.wait(checks, 'warming', @(s, t) cooler.warmingStep(conn, checks, s, t), s, timeout, progress, ...
                      obj.Between);
    end

    function waitCooling(obj, timeout, progress)
      cooler = obj.Cooler;
      conn = obj.Conn;
      checks = obj.Checks;
      obj.Waiter.wait(checks, 'cooling', @(s, t) cooler.coolingStep(conn, checks, s, t), cooler.newWait(), ...
                      timeout, progress, obj.Between);
    end

    function waitExposure(obj, timeout, progress)
      exposure = obj.Exposure;
      state = exposure.at(obj.Conn.now(obj.Checks));
      if strcmp(state, 'live')
        obj.Checks.raise('invalidOperation', '%s is in live view, which runs until stopLive.', obj.ID);
      end
      if strcmp(state, 'exposing')
        try
          obj.Waiter.wait(obj.Checks, 'exposure', @(s, t) exposure.step(s, t), [], timeout, progress, obj.Between);
        catch err
          % A camera that stopped answering during the exposure did not
          % take it, whatever the clock says when it is next read.
          if strcmp(err.identifier, 'brelk:Camera:notConnected')
            exposure.lost(obj.Conn.Time);
          end
          rethrow(err);
        end
      end
    end
  end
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

% The Exposure part's Finisher: an exposure's record completed as it ends,
% with the temperature then (NaN where it cannot be read, which the record
% on disk shows as an error), and written to the record on disk with the
% fields of tag. An end seen by looking at a property (State) takes the
% latest reading instead: reading a property does not call the camera. A
% tagged exposure (a sequence's frame) is completed only where the camera
% answers as the session that took it (see answers): one reset meanwhile
% took the frame with it, and failure is the error that tells.
function [record, failure] = finished(record, looking, tag, cooler, conn, checks)
  failure = [];
  if looking
    record.TemperatureEnd = cooler.latest();
  elseif ~strcmp(record.Result, 'failed')
    try
      record.TemperatureEnd = cooler.read(conn, checks);
    catch
    end
  end
  line = record;
  if ~isempty(tag)
    if strcmp(record.Result, 'completed')
      try
        answers(conn, checks);
      catch failure
        record.Result = 'failed';
        line.Result = 'failed';
      end
    end
    names = fieldnames(tag);
    for k = 1:numel(names)
      line.(names{k}) = tag.(names{k});
    end
  end
  conn.note('exposure', line);
end

% A read that only a camera still in the session it was opened in answers:
% after a reset (closed and released, or a power blip) the camera is open
% again at the next call but not initialised, and refuses it.
function answers(conn, checks)
  conn.require(checks, 'BRELK_7_GetEffective');
end

function detachIf(conn, file, added)
  if added
    conn.detach(file);
  end
end

% The step of a wait that only lets time pass.
function [done, s, interval, info, pending] = resting(s, t, ends)
  done = t >= ends;
  interval = ends - t;
  info = struct();
  pending = 'the pause is not over';
end

% The readings of a pause: after one fails, the rest of the pause passes
% without them.
function next = tolerant(between, t, checks)
  try
    next = between(t, checks);
  catch err
    if strcmp(err.identifier, 'Octave:interrupt')
      rethrow(err);
    end
    next = Inf;
  end
end

% Runs one step of close while it is pending: whether it is still pending
% after, and the first failure so far.
function [pending, failure] = attempt(pending, failure, step)
  if ~pending
    return;
  end
  try
    step();
    pending = false;
  catch err
    if isempty(failure)
      failure = err;
    end
  end
end

function tf = said(text, line)
  tf = any(strcmp(strsplit(text, newline), line));
end
