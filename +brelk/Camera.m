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
    Closed = false
  end

  % The parts that reach the camera (brelk.internal.cameraParts wires them):
  % not saved, so that a Camera loaded from a file reaches none.
  properties (Access = private, Transient)
    Device = []
    Waiter = []
    Cooler = []
    Exposure = []
    Wheel = []
    Actions = []        % what spans the parts: Reconnect, and the steps of Closing
    Ready = false       % connected and not closed: one property read on every call
  end

  methods
    function obj = Camera(id, varargin)
      checks = brelk.internal.Checks('Camera');
      obj.Checks = checks;
      if nargin < 1
        checks.raise('invalidValue', 'Give the camera ID: brelk.Camera(''SIM-MONO'').');
      end
      obj.ID = checks.text('The camera ID', id);
      [obj.Device, obj.Waiter, obj.Cooler, obj.Exposure, obj.Settings, obj.Wheel, obj.Actions, own] = ...
        brelk.internal.cameraParts(checks, obj.ID, varargin);
      [obj.IsColor, obj.BayerPattern, obj.Sensor, obj.ReadMode, obj.StreamMode, obj.ExposureUnit, obj.WarmUp] = own{:};
      obj.Ready = true;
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
      if ~obj.Ready, obj.ensureOpen(); end
      value = obj.Cooler.read(obj.Device, obj.Checks);
    end

    function value = get.CoolerPower(obj)
      if ~obj.Ready, obj.ensureOpen(); end
      value = obj.Device.power(obj.Checks);
    end
    function set.CoolerPower(obj, value)
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Cooler.fixed(obj.Device, obj.Checks, obj.Checks.number('CoolerPower', value, 'percent'));
    end

    function value = get.Humidity(obj)
      if ~obj.Ready, obj.ensureOpen(); end
      value = obj.Device.humidity(obj.Checks);
    end

    function value = get.Pressure(obj)
      if ~obj.Ready, obj.ensureOpen(); end
      value = obj.Device.pressure(obj.Checks);
    end

    % --- cooling (see brelk.internal.Cooler) -------------------------------------

    function value = get.TemperatureSetpoint(obj)
      value = [];
      if ~isempty(obj.Cooler)
        value = obj.Cooler.setpoint();
      end
    end
    function set.TemperatureSetpoint(obj, value)
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Cooler.setTarget(obj.Device, obj.Checks, obj.Checks.number('TemperatureSetpoint', value, 'celsius'));
    end

    function value = get.CoolerState(obj)
      value = 'off';
      if obj.isOpen()
        value = obj.Cooler.state(obj.Device, obj.Checks);
      end
    end

    function value = get.TemperatureLog(obj)
      if isempty(obj.Cooler)
        value = struct('Time', zeros(0, 1), 'Temperature', zeros(0, 1), 'Setpoint', zeros(0, 1), ...
                       'Power', zeros(0, 1));
      else
        value = obj.Cooler.temperatureLog(obj.Device.Origin);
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
      if ~obj.Ready, obj.ensureOpen(); end
      if nargin < 2
        obj.Checks.raise('invalidValue', 'coolTo needs the target temperature in C.');
      end
      obj.Cooler.coolTo(obj.Device, obj.Checks, obj.Waiter, target, varargin);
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
      if ~obj.Ready, obj.ensureOpen(); end
      if nargin < 2
        tolerance = [];
      end
      if nargin < 3
        timeout = [];
      end
      obj.Cooler.waitFor(obj.Device, obj.Checks, obj.Waiter, tolerance, timeout);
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
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Cooler.warmUp(obj.Device, obj.Checks, obj.Waiter, varargin);
      obj.Cooler.off(obj.Device, obj.Checks);
    end

    % --- exposures (see brelk.internal.Exposure) ---------------------------------

    function value = get.State(obj)
      % The clock only tells while a single exposure runs.
      if ~obj.Ready
        value = 'closed';
        return;
      end
      exposure = obj.Exposure;
      value = exposure.State;
      if strcmp(value, 'exposing')
        value = exposure.at(obj.Device.now(obj.Checks), true);
      end
    end

    function value = get.PercentCompleted(obj)
      value = 0;
      if ~isempty(obj.Exposure)
        value = obj.Exposure.percentNow(obj.isOpen());
      end
    end

    function value = get.Exposures(obj)
      if isempty(obj.Exposure)
        value = brelk.internal.Exposure.record();
        value = value([]);
      else
        value = obj.Exposure.list(obj.isOpen());
      end
    end

    function startExposure(obj, seconds)
    %STARTEXPOSURE Start a single exposure and return at once.
    %   cam.startExposure(seconds) sets ExposureTime to seconds (rounded to
    %   whole camera units) where it differs and starts one exposure. An
    %   exposure or live view under way, or a filter wheel that turns,
    %   raises brelk:Camera:invalidOperation and sends nothing.
      if ~obj.Ready, obj.ensureOpen(); end
      if nargin < 2
        obj.Checks.raise('invalidValue', 'startExposure needs the exposure time in seconds.');
      end
      obj.Exposure.begin(seconds, obj.Wheel);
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
      if ~obj.Ready, obj.ensureOpen(); end
      if nargin < 2
        timeout = [];
      end
      obj.Exposure.wait(obj.Checks.argument('The timeout', timeout, 'seconds', Inf), obj.Waiter.ProgressFcn);
    end

    function expose(obj, seconds, varargin)
    %EXPOSE Take a single exposure: start it and wait for it.
    %   cam.expose(seconds) is startExposure(seconds) then waitForExposure.
    %   cam.expose(seconds, 'Timeout', t, 'ProgressFcn', f) passes a timeout
    %   (default Inf) and a progress function for the wait ([] for none).
      if ~obj.Ready, obj.ensureOpen(); end
      if nargin < 2
        obj.Checks.raise('invalidValue', 'expose needs the exposure time in seconds.');
      end
      obj.Exposure.expose(seconds, varargin, obj.Wheel);
    end

    function abortExposure(obj)
    %ABORTEXPOSURE Cancel the running exposure; nothing when none runs.
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Exposure.abort();
    end

    function startLive(obj)
    %STARTLIVE Start live exposure, which runs until stopLive.
    %   A single exposure under way raises brelk:Camera:invalidOperation;
    %   live view already running is left as it is.
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Exposure.startLive();
    end

    function stopLive(obj)
    %STOPLIVE Stop live exposure; nothing when it is not running.
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Exposure.stopLive();
    end

    % --- the rest ---------------------------------------------------------------

    function value = get.Log(obj)
      if isempty(obj.Device)
        value = struct('Time', {}, 'Function', {}, 'Inputs', {}, 'Status', {}, 'Text', {});
        value = value(:);
      else
        value = obj.Device.callLog();
      end
    end

    function value = get.Verbose(obj)
      value = ~isempty(obj.Device) && obj.Device.Verbose;
    end
    function set.Verbose(obj, value)
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Device.Verbose = obj.Checks.flag('Verbose', value);
    end

    function value = get.WarmUpOnClose(obj)
      value = obj.WarmUp;
    end
    function set.WarmUpOnClose(obj, value)
      if ~obj.Ready, obj.ensureOpen(); end
      obj.WarmUp = obj.Checks.flag('WarmUpOnClose', value);
    end

    function value = get.ProgressFcn(obj)
      value = [];
      if ~isempty(obj.Waiter)
        value = obj.Waiter.ProgressFcn;
      end
    end
    function set.ProgressFcn(obj, value)
      if ~obj.Ready, obj.ensureOpen(); end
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
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Actions.Reconnect();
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
      if isempty(obj.Device) || obj.Closed
        return;
      end
      obj.Device.close(obj.Checks, obj.Actions.Closing, obj.Cooler.Used && obj.WarmUp);
      obj.Closed = true;
      obj.Ready = false;
      if ~isempty(obj.Wheel)
        obj.Wheel.detach();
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
          if ~obj.Closed && ~isempty(obj.Device)
            obj.Device.leave();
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
      if nargin < 2
        f = [];  % a new figure, once there is something to draw
      end
      f = brelk.internal.cameraNight(obj, obj.Checks, nargin < 2, f, obj.Device, obj.Cooler);
    end


    function disp(obj)
      % No camera calls here: displaying an object should not change its logs.
      if ~isscalar(obj)
        ids = arrayfun(@(c) c.ID, obj, 'UniformOutput', false);
        fprintf('  %s brelk.Camera array: %s\n', obj.sizeText(), strjoin(ids(:)', ', '));
      else
        brelk.internal.cameraView('show', obj.struct(), isempty(obj.Device), obj.Cooler, obj.Wheel);
      end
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
      s = brelk.internal.cameraView('struct', {obj.ID, obj.isOpen(), obj.IsColor, obj.BayerPattern, obj.Sensor, ...
        obj.ReadMode, obj.StreamMode, obj.ExposureUnit}, obj.Settings, obj.Device, obj.Cooler, obj.Wheel, obj.Exposure);
    end
  end

  % The small interface a brelk.Sequence drives the camera with besides its
  % public members (internal, for it alone), each handed to a part:
  %   [count, record] = exposuresSince(before)  how many records Exposures
  %       holds, and the one after the first before ([] with none), without
  %       the whole list (a sequence's frames)
  %   added = record(file)     every event recorded in file too, from now
  %       on (the journal); false when it was already, as the 'LogFile'.
  %       Raises closed, notConnected, and invalidValue for a file that is
  %       no text
  %   unrecord(file)           file no longer recorded to
  %   reason = recordFailure(file)   the system's reason for the first
  %       write to file that failed since it was attached; '' if none
  %   rest(seconds)            seconds pass on the camera's clock, the
  %       temperature read as every wait does; a reading that fails is in
  %       the record and does not end the pause. Raises closed,
  %       notConnected, invalidValue, and invalidOperation for a clock that
  %       fails
  %   note(event, fields)      an event of what drives the camera recorded
  %   noteTo(file, event, fields)   an event recorded in file alone, also
  %       after close let it go (a sequence's last word)
  %   exposeFrame(seconds, tag, progress)   expose(seconds), its line on disk
  %       carrying the fields of the struct tag (Step, Index, Attempt),
  %       completed only where the camera answers after its time as the
  %       session that started it, else its record says 'failed' and the
  %       camera's error is raised; progress the wait's ProgressFcn, [] for
  %       none. Raises as expose does
  %   tf = answering()         the camera answers as the session it was
  %       opened in; false after a reset, or when it does not answer
  %   [mode, setpoint] = coolerNow()   the cooler's mode ('off',
  %       'regulating', 'warming', 'fixed') and the setpoint the camera
  %       holds ([] with none), as known: no call
  %   seconds = utcNow()       the camera's clock as UTC, POSIX seconds
  %       (after 'StartTime'), also once closed; raises notConnected for a
  %       Camera loaded from a file, invalidOperation for a failing clock
  %   watch(fcn)               fcn(temperature, power) called after every
  %       temperature reading ([] for none): a heartbeat, a humidity guard
  %   holdCooler()             a warm-up cut short: the cooler regulates on
  %       at the setpoint the camera holds, never switched off cold
  % And of its FilterWheel: slot = slotFor(slotOrName), the slot moveTo
  % would turn to, without moving; raises brelk:FilterWheel:invalidValue
  % for a slot out of range or a name unknown or ambiguous.
  methods (Hidden)
    function [count, record] = exposuresSince(obj, before)
      [count, record] = deal(0, []);
      if ~isempty(obj.Exposure)
        [count, record] = obj.Exposure.since(before, obj.isOpen());
      end
    end

    function added = record(obj, file)
      if ~obj.Ready, obj.ensureOpen(); end
      added = obj.Device.attach(obj.Checks, obj.Checks.text('The record file', file));
    end

    function unrecord(obj, file)
      if ~isempty(obj.Device)
        obj.Device.detach(file);
      end
    end

    function reason = recordFailure(obj, file)
      reason = '';
      if ~isempty(obj.Device)
        reason = obj.Device.Recorder.failure(file);
      end
    end

    function rest(obj, seconds)
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Waiter.rest(obj.Checks, obj.Checks.number('The pause', seconds, 'nonnegative'));
    end

    function note(obj, event, fields)
      if ~isempty(obj.Device)
        obj.Device.note(event, fields);
      end
    end

    function noteTo(obj, file, event, fields)
      if ~isempty(obj.Device)
        obj.Device.noteTo(obj.Checks, file, event, fields);
      end
    end

    function exposeFrame(obj, seconds, tag, progress)
      if ~obj.Ready, obj.ensureOpen(); end
      obj.Exposure.frame(seconds, tag, progress, obj.Wheel);
    end

    function tf = answering(obj)
      tf = obj.isOpen() && obj.Device.answering(obj.Checks);
    end

    function [mode, setpoint] = coolerNow(obj)
      [mode, setpoint] = deal('off', []);
      if ~isempty(obj.Cooler)
        [mode, setpoint] = obj.Cooler.held(obj.isOpen());
      end
    end

    function seconds = utcNow(obj)
      if isempty(obj.Device)
        obj.ensureOpen();
      end
      seconds = obj.Device.utcNow(obj.Checks);
    end

    function watch(obj, fcn)
      if ~isempty(obj.Cooler)
        obj.Cooler.Watcher = fcn;
      end
    end

    function holdCooler(obj)
      if obj.isOpen()
        obj.Cooler.hold(obj.Device);
      end
    end
  end


  methods (Access = private)
    function ensureOpen(obj)
      if isempty(obj.Device)
        obj.Checks.raise('notConnected', ...
                         'This brelk.Camera was loaded from a file and reaches no camera: brelk.Camera(''%s'') connects.', ...
                         obj.ID);
      end
      if obj.Closed
        obj.Checks.raise('closed', '%s has been closed.', obj.ID);
      end
    end

    function tf = isOpen(obj)
      tf = obj.Ready;
    end

    function write(obj, name, value)
      if ~obj.Ready
        obj.ensureOpen();
      end
      obj.Settings.write(obj.Device, obj.Checks, name, value);
    end
  end
end
