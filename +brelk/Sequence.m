classdef Sequence < handle
%SEQUENCE A night's plan of exposures, run on a brelk.Camera and resumed after a crash.
%   seq = brelk.Sequence(steps, Name, Value, ...) plans exposures in steps,
%   one row of the cell array steps each: {filter, seconds, count}. The
%   filter is a name of the camera's filter wheel (a char row or a string
%   scalar) or its slot number, or [] for no move (a camera without a
%   wheel, or the wheel where it is); seconds is the exposure time, above
%   0; count the number of frames, a whole number of 1 or more.
%   seq.run(cam) cools the camera, takes every frame of every step in
%   order, and ends the night (see 'AtEnd'). The plan is checked when the
%   sequence is made, and against the camera's wheel when it is run,
%   before anything is sent. A step may carry a fourth column, a struct of
%   camera settings (any of the Camera's settable properties: Gain,
%   Offset, Brightness, Contrast, Traffic, Gamma, DDR, ROI,
%   WhiteBalanceRed, WhiteBalanceGreen, WhiteBalanceBlue), or [] for none:
%   each is set before each of the step's frames where the camera holds
%   another value, so each frame's record (Gain, Offset, ROI) holds what
%   was set; a setting the camera refuses is a frame fault like any other
%   (tried again by 'Retries'). The plan line keeps them as Settings, one
%   per step.
%
%   Example
%     cam = brelk.Camera('SIM-MONO');
%     cam.FilterWheel.Names(1:2) = {'L', 'Ha'};
%     seq = brelk.Sequence({'L', 60, 10; 'Ha', 300, 6}, 'CoolTo', -10, ...
%                          'Journal', 'night.jsonl');
%     seq.run(cam);                      % cool, 16 frames, warm up
%   and after a crash, in a new session:
%     cam = brelk.Camera('SIM-MONO');
%     cam.FilterWheel.Names(1:2) = {'L', 'Ha'};
%     seq = brelk.Sequence.resume('night.jsonl');
%     seq.run(cam);                      % only the frames not yet done
%   A night from dusk to dawn, rehearsed in seconds on the simulator's
%   manual clock (drop 'Rehearse' and 'StartTime' for the real night),
%   told in a line an event rather than a line a frame:
%     cam = brelk.Camera('SIM-MONO', 'Rehearse', true, ...
%                        'StartTime', '2026-12-13T12:00:00Z', 'ProgressFcn', []);
%     cam.FilterWheel.Names(1:4) = {'L', 'R', 'G', 'B'};
%     seq = brelk.Sequence({'L', 600, 1; 'R', 600, 1; 'G', 600, 1; 'B', 600, 1}, ...
%             'Repeat', Inf, 'StartAt', 'dusk', 'EndAt', 'dawn', 'Site', [48.1 11.6], ...
%             'CoolTo', -10, 'CoolingRate', 2, 'Heartbeat', 'night.json', ...
%             'EventFcn', @(e) disp(e.Message), 'ProgressFcn', []);
%     seq.run(cam);   % waits for dusk, cools 25 min ahead, L R G B L... until dawn
%     seq.Done'       % 18 18 17 17: 70 frames in 18 cycles
%   (examples/night_sky.m runs such a night.)
%
%   Options (names are char rows or string scalars, whatever their case;
%   [] gives an option its default):
%     'CoolTo'       C, -273.15 or above: run cools the sensor to it
%                    first (coolTo) and waits for it again after the
%                    camera was reconnected; [] (default) leaves the
%                    cooler alone
%     'CoolingRate'  C per minute of the cooling ramp (default 0: the
%                    setpoint at once, as coolTo)
%     'Journal'      a file to record the night in (see Journal), made
%                    absolute when given; without one (default) the
%                    sequence cannot be resumed. A file that names a plan
%                    already is refused, when the sequence is made and when
%                    it first runs: resume goes on with it. (A plan line a
%                    killed session cut names none.)
%     'Retries'      how many times a failed frame is tried again, a whole
%                    number from 0 to 100 (default 2); the cooling and the
%                    warm-up get as many
%     'RetryPause'   seconds of camera time before each retry (default 30),
%                    with the temperature read as in every wait
%     'OnStall'      what a cooler that cannot reach 'CoolTo' does
%                    (coolTo raising brelk:Camera:temperatureNotReached):
%                    'stop' (default) ends the run with that error;
%                    'continue' records the stall and exposes at whatever
%                    temperature the sensor holds (each frame's record has it)
%     'AtEnd'        how the night ends, whatever happened, a Ctrl-C too:
%                    'warmup' (default) warms the sensor up and switches the
%                    cooler off (warmUp); 'close' also closes the camera;
%                    'none' leaves the cooler as it is
%     'ProgressFcn'  called as each frame is tried, with a struct: ID (the
%                    camera's), Operation ('sequence'), Step, Filter (as
%                    planned), Frame (its number in the step), Count (the
%                    step's frames), Seconds, Attempt (1, then 2... for a
%                    retry), FramesDone, FramesTotal, and TimeLeft (seconds
%                    of exposure left, this frame's included). The default
%                    prints one line a frame, with TimeLeft as h:mm:ss:
%                      SIM-MONO frame 3/10 of step 1 (L, 60 s): 2 of 16 done, 0:40:00 left
%                    The default also prints a line a minute of camera
%                    time during a frame, with the frame's time left and
%                    the night's:
%                      SIM-MONO frame 3/10 of step 1 (L, 300 s): 0:04:00 of the frame and 0:44:00 of the night left
%                    [] for none. An error in it is shown as the warning
%                    brelk:Sequence:progressFcnFailed and the run goes on.
%                    The cooling, the wheel and the warm-up report through
%                    the camera's ProgressFcn.
%                    With 'Repeat', the struct also has Cycle and Cycles
%                    (the Repeat), and FramesTotal counts every cycle (Inf
%                    without end); with 'EndAt', TimeLeft is no more than
%                    the time to it. The wait for 'StartAt' calls it once,
%                    with ID, Operation 'wait', For ('StartAt'), Sky
%                    ('dusk', 'dawn' or ''), Until (UTC), Seconds (to
%                    wait), CoolAt (UTC the cooling begins, [] for none)
%                    and CoolTo:
%                      SIM-MONO waits for dusk at 2026-12-13T17:16:26Z, 5:16:00 from now; cooling to -10 C begins at 2026-12-13T16:51:26Z
%     'Repeat'       how many times the steps are run, in order, a whole
%                    number from 1 to 1000000 or Inf (default 1): cycle
%                    after cycle, so that filters interleave through the
%                    night (L, R, G, B, L, R...). Inf only with 'EndAt'.
%     'StartAt'      when the first frame may start: a UTC time as ISO
%                    8601 text ('2026-12-13T18:00:00Z'), or 'dusk' or
%                    'dawn' at the 'Site' (brelk.twilight); [] (default)
%                    for now. run waits for it on the camera's clock
%                    (after the camera's 'StartTime'), reading the
%                    temperature as every wait does. A run that begins
%                    when it is already darker than 'dusk' asks for, or
%                    after a 'StartAt' time, starts now.
%     'EndAt'        when the night ends, as 'StartAt' ([] for none): no
%                    frame starts that cannot end by it; when the next one
%                    cannot, the frames stop, the end ('AtEnd') runs, and
%                    State is 'stopped', the state line saying why (Reason
%                    'EndAt'). A run begun after it takes no frame and
%                    does not cool: nothing to do, and it says so. 'dusk'
%                    and 'dawn' are those of one night: the night under way
%                    as the run begins (or at a 'StartAt' time), else the
%                    next one.
%     'Site'         [latitude longitude] in degrees, north and east
%                    positive, or [latitude longitude elevation]: needed
%                    for 'dusk' and 'dawn'
%     'Twilight'     'astronomical' (default), 'nautical' or 'civil': the
%                    sun 18, 12 or 6 degrees below the horizon
%     'CoolLead'     minutes before 'StartAt' that the cooling to 'CoolTo'
%                    begins; [] (default) for the ramp's own time (the
%                    sensor's temperature to 'CoolTo' at 'CoolingRate')
%                    and 10 minutes
%     'Tolerance'    C (default 1): before each frame the sensor must read
%                    within it of 'CoolTo'; if not, the run waits for it
%                    (waitForTemperature with this tolerance, the
%                    cooler's stall rule, 'CoolingTimeout') and a stall
%                    acts by 'OnStall'. No frame starts out of tolerance
%                    but with 'OnStall' 'continue': then its record (and
%                    its lines) has OutOfTolerance true, and the sensor is
%                    not waited for again until it is back within it.
%     'CoolingTimeout'  seconds every cooling wait of the run may last
%                    (the cooling, the wait before a frame, after a
%                    reconnect); [] (default) for the ramp's planned time
%                    and 15 minutes. A wait that outlasts it is recorded
%                    as a stall and acts by 'OnStall' ('stop' raises
%                    brelk:Camera:timeout, State 'stopped'), never tried
%                    again.
%     'EventFcn'     called with a struct when something happens that the
%                    night's owner should hear of (a mail, a web hook, a
%                    chat message): Event, UTC (the camera's clock, to the
%                    second), Camera, Message (one line), and the event's
%                    fields:
%                      'started'        FramesLeft, StartAt, EndAt ('' for none)
%                      'humidity'       Humidity, MaxHumidity, OnHumid
%                      'retry'          For, Step, Index, Attempt, Identifier
%                      'reconnect'      Attempt, Identifier (why it was lost)
%                      'stall'          Target, Temperature
%                      'journalFailed'  Journal, Reason
%                      'heartbeatFailed'  Heartbeat, Reason
%                      'ended'          State, FramesDone, and the state
%                                       line's Reason, EndAt, Identifier...
%                    [] (default) for none; not kept in the journal. An
%                    error in it is the warning brelk:Sequence:eventFcnFailed
%                    and the night goes on.
%     'Heartbeat'    a file rewritten whole (written beside it, then
%                    renamed over it) as the run starts, before each frame,
%                    after every temperature reading (at least every
%                    'TemperatureInterval' of the camera) and at the end:
%                    one JSON object, UTC, Camera, State, FramesDone,
%                    FramesLeft (null without end), Cycle, Temperature and
%                    Power (the last read; null before any), so that a
%                    watchdog outside MATLAB tells a living night from a
%                    dead one. A write that fails (a full disk, a folder
%                    gone) warns brelk:Sequence:heartbeatFailed with the
%                    file and the system's reason, once a run, with a
%                    'heartbeat' line in the journal and the EventFcn
%                    event 'heartbeatFailed'; the night goes on, and each
%                    beat after is tried again.
%     'MaxHumidity'  %, [] (default) for no limit: the camera's humidity
%                    is read before each frame and with every temperature
%                    reading; above it, a 'humidity' line and the EventFcn
%                    event 'humidity' (Humidity, MaxHumidity, OnHumid),
%                    once each time it rises above, and 'OnHumid' acts. A
%                    camera that reads no humidity is refused as run
%                    starts (brelk:Sequence:invalidValue), before anything
%                    is sent.
%     'OnHumid'      'warn' (default): recorded and told, the frames go on;
%                    'stop': no more frames, the end runs, State
%                    'stopped', the state line's Reason 'MaxHumidity'
%
%   Properties, read only:
%     Steps      the plan, one row {filter, seconds, count} per step, the
%                filter as a char row, a slot number or []
%     Done       frames completed, one row per step, every cycle counted
%     Remaining  frames still to take, one row per step (count times
%                Repeat, less Done; Inf with 'Repeat' Inf);
%                sum(seq.Remaining) for the whole night
%     Cycle      the cycle the night is in (the first with a frame not
%                done), 1 up; a resumed night goes on in it
%     State      'pending' (not run yet), 'running', 'done' (every frame
%                completed), 'failed' (a fault the retries could not ride
%                out ended the run), 'stopped' (ended before its end by
%                'OnStall' 'stop', a Ctrl-C, or a session that died)
%     Frames     the record of every frame tried, a column struct array:
%                the fields of the camera's Exposures (Result 'completed',
%                'aborted' or 'failed', the filter, the temperatures...)
%                and Step, Index (the frame's number in its step),
%                Cycle and OutOfTolerance (see 'Tolerance'). A
%                frame is done when its record says 'completed' and names
%                the step's slot, and only then: an exposure is completed
%                only where the camera answered after its time, in the
%                session that started it.
%     Journal    the journal's file name, '' without one
%     Options    struct of the options above, Journal aside
%
%   Methods:
%     run(cam)
%         Takes the frames not yet done on the brelk.Camera cam: cools to
%         'CoolTo' (when given and frames remain), then for each frame
%         reads the wheel and turns it to the step's filter when it is not
%         there (someone may have turned it), and exposes (expose). Before
%         anything is sent, the plan is checked against the camera (each
%         step's filter on its wheel, each step's seconds at least one
%         camera unit, 1/cam.ExposureUnit), a closed camera refused
%         (brelk:Camera:closed, the State left as it was), and the journal
%         taken for this run alone (see Journal). A frame that fails, or
%         whose record names another slot (brelk:Sequence:wheelMoved), is
%         tried again 'Retries' times, 'RetryPause' apart; when the camera
%         dropped out (notConnected) or was reset (sdkFailed or
%         notSupported, and it no longer answers as the session it was),
%         cam.reconnect() opens it again first (read and stream mode,
%         initialisation, its settings, cooler target and wheel names),
%         then the sensor is waited for at 'CoolTo' again. An exposure
%         under way when an attempt fails is aborted where the camera
%         answers. Then the end ('AtEnd') runs, whatever happened; a
%         warm-up that fails still switches the cooler off where it can.
%         A fault that could not be ridden out is raised after the end,
%         with its own identifier (brelk:Camera:sdkFailed, ...); a failure
%         of the end alone is raised too, and under another error it is
%         the warning brelk:Sequence:endFailed. run can be called again:
%         it takes what is left.
%         Ctrl-C stops the frames and runs the end, and says so in one
%         line; a second Ctrl-C during the warm-up stops it and leaves the
%         cooler regulating at the setpoint it holds (never off while
%         cold), and says so; the Ctrl-C's error then comes out of run.
%     seqs = brelk.Sequence.darksFor(journal, count)
%         Darks to match a night: one Sequence per distinct setpoint of
%         the frames the journal records as completed ('CoolTo' set to
%         it), one step per distinct exposure time, gain, offset and ROI,
%         count frames each, through the wheel's 'Dark' filter where it has
%         one, else [] (no move): cover the telescope first. See help
%         brelk.Sequence.darksFor.
%     seq = brelk.Sequence.resume(journal, Name, Value, ...)
%         The sequence a journal holds: its last plan, with its options,
%         and every frame done, from the frames' records. A frame that was
%         under way when the session died has no record and is taken
%         again; a frame whose record says 'completed' is never taken
%         again. Options as above, but 'Journal', replace the plan's for
%         this run ('ProgressFcn' is not in the journal). Lines that are
%         not whole are skipped with brelk.readLog's warning. Journals of
%         the format before (no Camera on the lines) still resume.
%         'AnyCamera' (default false): run refuses a camera whose ID, or
%         whose wheel's names, differ from those the journal's last plan
%         was written with (frames would be taken through other filters);
%         true goes on with the camera given.
%
%   Journal. The camera records every event of the run in the journal, as
%   its 'LogFile' does (one JSON object a line, each naming the Camera,
%   see brelk.readLog), with the sequence's own events, Event 'sequence',
%   told apart by What:
%     'plan'   as each run starts: Steps (an array of Filter, Seconds,
%              Count), Wheel (the wheel's names, [] without a wheel) and
%              the options
%     'lock'   the run took over the lock a dead session left: TookOver
%              (who held it, as text), PID, Host, Since
%     'frame'  as a frame is tried: Step, Index, Attempt, Filter, Seconds,
%              Cycle; the frame's exposure event carries Step, Index,
%              Attempt and Cycle too (in journals of the format before, the next exposure
%              event, if one came before the next sequence event)
%     'retry'  before a retry: For ('cooling', 'frame' or 'warmup'), Step,
%              Index, Attempt, Identifier, Message (what failed)
%     'stall'  the cooler stalled: Target, Temperature, Message
%     'humidity'  the humidity read above 'MaxHumidity': Humidity,
%              MaxHumidity, OnHumid
%     'wait'   the run waits for 'StartAt': For ('StartAt'), Until (UTC),
%              CoolAt (UTC the cooling begins, [] without 'CoolTo')
%     'heartbeat'  the 'Heartbeat' could not be written, the first time
%              in the run: Heartbeat (the file), Reason
%     'end'    as the end begins: AtEnd
%     'state'  State, as the run starts ('running') and after its end,
%              with the Identifier and Message of the error that ended it,
%              Reason ('EndAt') and EndAt (UTC) where the night's end
%              stopped the frames, Reason ('MaxHumidity'), Humidity and
%              MaxHumidity where a damp sensor did,
%              EndIdentifier and EndMessage where the end failed,
%              EndSkipped where a second Ctrl-C cut it short, and Cooler
%              (its mode: 'off', 'regulating', 'warming', 'fixed') and
%              Setpoint (C, [] with none) as the end left them
%   A running sequence owns its journal through the lock file beside it
%   (<journal>.lock: process, host, start): a second run on it, in this
%   session or another, is refused with brelk:Sequence:journalBusy; a lock
%   whose process died is taken over. A line the journal could not take
%   (a full disk) stops the frames, which resume could not know of: the
%   end runs and brelk:Sequence:journalFailed is raised.
%
%   Errors are MException objects with the identifier brelk:Sequence:<mnemonic>:
%     brelk:Sequence:invalidValue      steps, an option, the camera given
%                                      to run, a filter that its wheel
%                                      lacks or that needs a wheel where
%                                      there is none, a journal that cannot
%                                      be written or holds a sequence (the
%                                      constructor), or one that cannot be
%                                      read or holds no plan (resume), a
%                                      step below one camera unit, a
%                                      camera or wheel names other than
%                                      the journal's (run after resume);
%                                      raised before anything is sent
%     brelk:Sequence:invalidOperation  run while the sequence runs
%     brelk:Sequence:journalBusy       another run owns the journal
%     brelk:Sequence:journalFailed     a line could not be written to the
%                                      journal: the file, and the system's
%                                      reason
%     brelk:Sequence:wheelMoved        a frame's record names another slot
%                                      than its step's (retried; raised
%                                      when the retries are spent)
%   The camera's own errors come from run as they are: brelk:Camera:closed
%   when the camera was closed, and after the end the fault that ended it.
%
%   See also brelk.Camera, brelk.readLog.

  properties (SetAccess = private)
    Steps = cell(0, 3)
    State = 'pending'
    Journal = ''
    Options = struct()
  end

  properties (Dependent, SetAccess = private)
    Done
    Remaining
    Frames
    Cycle
  end

  properties (Access = private)
    Checks = []
    Completed = {}      % per step, which of its frames are done: a row per cycle, grown as cycles begin
    Pending = []        % the frame tried last, until its record comes or another event is noted
    Ended = true        % the end of the run under way has been done
    Part = []           % the brelk.internal.Journal, [] without a journal
    Expected = []       % Camera and Wheel of the journal's last plan (resume), [] for any
    Fresh = false       % made on its journal, whose plan it has not written yet
    Closing = []        % what the end under way met, for its last step (conclude)
    NextLine = 60       % a frame's seconds at which ProgressFcn hears of it next
    % The frames' records, in an array grown by doubling and taken out of
    % its property while one is added (see brelk.internal.Exposure).
    FrameList = []
    FrameCount = 0
    Bounds = []         % Start and End of the night under way, POSIX seconds (-Inf, Inf for none), and their text
    Over = ''           % why the frames stopped before the plan's end: '' or 'EndAt'
    Stalled = false     % the sensor stalled, and has not been back within 'Tolerance' since
    Guarded = ''        % the identifier of a stall or cooling timeout that stops the run
    Reading = [NaN NaN] % the last temperature and cooler power read in the run
    BeatFailed = false  % the heartbeat could not be written, and this was said
    Above = false       % the humidity read above 'MaxHumidity' last time
    Humid = []          % the humidity that stops the frames ('OnHumid' 'stop'), [] while none
  end

  methods
    function obj = Sequence(steps, varargin)
      checks = brelk.internal.Checks('Sequence');
      obj.Checks = checks;
      obj.FrameList = brelk.internal.Journal.noFrames();
      if nargin < 1
        checks.raise('invalidValue', 'Give the steps: brelk.Sequence({''L'', 60, 10; ''Ha'', 300, 6}).');
      end
      obj.Steps = checkedSteps(checks, steps);
      obj.Completed = cellfun(@(count) false(1, count), obj.Steps(:, 3), 'UniformOutput', false);
      opts = checkedTogether(checks, checks.options(optionSpec(checks), varargin));
      if ~isempty(opts.Journal)
        obj.Journal = newJournal(checks, opts.Journal);
        obj.Part = brelk.internal.Journal(obj.Journal);
        obj.Fresh = true;
      end
      obj.Options = rmfield(opts, 'Journal');
    end

    function value = get.Frames(obj)
      value = obj.FrameList;
      if numel(value) > obj.FrameCount
        value = value(1:obj.FrameCount, 1);
      end
    end

    function value = get.Done(obj)
      value = cellfun(@nnz, obj.Completed);
    end

    function value = get.Remaining(obj)
      value = [obj.Steps{:, 3}]' * obj.Options.Repeat - obj.Done;
    end

    function value = get.Cycle(obj)
      value = min(obj.firstOpen(), obj.Options.Repeat);
    end

    function run(obj, cam)
    %RUN Take the frames not yet done on a camera, then end the night.
    %   seq.run(cam) cools to 'CoolTo', takes every frame not yet done,
    %   riding out faults by 'Retries', and runs the end ('AtEnd') whatever
    %   happened. See help brelk.Sequence.
      checks = obj.Checks;
      if nargin < 2 || ~(isa(cam, 'brelk.Camera') && isscalar(cam))
        checks.raise('invalidValue', 'run needs the brelk.Camera to run on: seq.run(cam).');
      end
      if strcmp(obj.State, 'running')
        checks.raise('invalidOperation', 'This sequence is running already.');
      end
      if strcmp(cam.State, 'closed')
        camera = brelk.internal.Checks('Camera');
        camera.raise('closed', '%s has been closed.', cam.ID);
      end
      slots = obj.slotsOn(cam);
      obj.sameCamera(cam);
      bounds = obj.night(cam);
      obj.humidityOn(cam);
      part = obj.Part;
      attached = false;
      if ~isempty(part)
        tookOver = part.acquire(checks);
        try
          % Another sequence made on the journal may have run it since.
          if obj.Fresh && brelk.internal.Journal.holdsPlan(obj.Journal)
            checks.raise('invalidValue', ['The journal %s holds a sequence already: brelk.Sequence.resume(''%s'') ' ...
                                          'goes on with it; give another file for a new one.'], obj.Journal, obj.Journal);
          end
          attached = cam.record(obj.Journal);
        catch err
          part.release();
          rethrow(err);
        end
      end
      obj.State = 'running';
      obj.Ended = false;
      obj.Bounds = bounds;
      obj.Over = '';
      obj.Stalled = false;
      obj.Guarded = '';
      obj.BeatFailed = false;
      obj.Above = false;
      obj.Humid = [];
      % Ctrl-C in MATLAB is caught by no catch: the end runs from here then.
      guard = onCleanup(@() obj.interrupted(cam, attached));
      failure = [];
      try
        if ~isempty(part) && ~isempty(tookOver)
          for k = 1:numel(tookOver)
            obj.note(cam, 'lock', tookOver(k));
          end
        end
        obj.note(cam, 'plan', brelk.internal.Journal.planFields(obj.Steps, journalOptions(obj.Options), ...
                                                              wheelNames(cam)));
        obj.Fresh = false;
        obj.note(cam, 'state', struct('State', 'running'));
        obj.Reading = [NaN NaN];
        cam.watch(@(temperature, power) obj.watched(cam, temperature, power));
        obj.beat(cam);
        obj.event(cam, 'started', sprintf('%s: the night began, %s.', cam.ID, framesText(sum(obj.Remaining))), ...
                  struct('FramesLeft', sum(obj.Remaining), 'StartAt', obj.Bounds.StartText, ...
                         'EndAt', obj.Bounds.EndText));
        obj.work(cam, slots);
      catch err
        failure = err;
        if interrupt(err)
          obj.say(cam, 'first');
        end
      end
      endFailure = obj.finish(cam, attached, failure);
      clear guard;
      if ~isempty(failure)
        rethrow(failure);
      elseif ~isempty(endFailure)
        rethrow(endFailure);
      end
    end

    function disp(obj)
      if ~isscalar(obj)
        dims = sprintf('%dx', size(obj));
        fprintf('  %s brelk.Sequence array\n', dims(1:end - 1));
        return;
      end
      repeat = obj.Options.Repeat;
      counts = [obj.Steps{:, 3}] * repeat;
      if isinf(repeat)
        fprintf('  brelk.Sequence, %s: %d frames done, cycle %d, until ''EndAt''', obj.State, sum(obj.Done), ...
                obj.Cycle);
      else
        fprintf('  brelk.Sequence, %s: %d of %d frames done', obj.State, sum(obj.Done), sum(counts));
        if repeat > 1
          fprintf(' in %d cycles (cycle %d)', repeat, obj.Cycle);
        end
      end
      if ~isempty(obj.Journal)
        fprintf(', journal %s', obj.Journal);
      end
      fprintf('\n');
      done = obj.Done;
      for k = 1:size(obj.Steps, 1)
        if isinf(repeat)
          fprintf('    %d. %s, %g s: %d, %d a cycle\n', k, label(obj.Steps{k, 1}), obj.Steps{k, 2}, done(k), ...
                  obj.Steps{k, 3});
        else
          fprintf('    %d. %s, %g s: %d of %d\n', k, label(obj.Steps{k, 1}), obj.Steps{k, 2}, done(k), counts(k));
        end
      end
    end
  end

  methods (Static)
    function obj = resume(journal, varargin)
    %RESUME The sequence a journal holds, with the frames it has done.
    %   seq = brelk.Sequence.resume(journal) reads the journal (see
    %   brelk.readLog) and returns the sequence of its last plan, with
    %   Done and Frames as its frames' records tell; seq.run(cam) then
    %   takes only the frames not yet done, recording to the same journal.
    %   brelk.Sequence.resume(journal, Name, Value, ...) replaces the
    %   plan's options ('Journal' aside) with those given; 'AnyCamera',
    %   true lets run go on with a camera other than the journal's, or
    %   with other wheel names. A journal that cannot be read, or holds no
    %   plan, raises brelk:Sequence:invalidValue.
      checks = brelk.internal.Checks('Sequence');
      if nargin < 1
        checks.raise('invalidValue', 'resume needs the journal: brelk.Sequence.resume(''night.jsonl'').');
      end
      journal = journalPath(checks, 'The journal', journal);
      [plan, frames, state] = brelk.internal.Journal.load(checks, journal);
      if isempty(plan)
        checks.raise('invalidValue', ['The journal %s holds no sequence plan: brelk.Sequence(steps, ' ...
                                      '''Journal'', file) starts one.'], journal);
      end
      planned = plan.Steps;
      if iscell(planned) && all(cellfun(@(s) isstruct(s) && isscalar(s), planned(:)))
        try
          planned = [planned{:}];
        catch
        end
      end
      if ~(isstruct(planned) && all(isfield(planned, {'Filter', 'Seconds', 'Count'})))
        checks.raise('invalidValue', 'The plan in the journal %s has no steps.', journal);
      end
      planned = planned(:);
      try
        steps = [{planned.Filter}', {planned.Seconds}', {planned.Count}'];
        if isfield(plan, 'Settings') && ~isempty(plan.Settings)
          settings = plan.Settings;
          if isstruct(settings)
            settings = num2cell(settings);
          end
          if ~iscell(settings) || numel(settings) ~= size(steps, 1)
            checks.raise('invalidValue', 'The plan in the journal %s has Settings that do not match its steps.', ...
                         journal);
          end
          steps(:, 4) = settings(:);
        end
        obj = brelk.Sequence(steps);
      catch err
        checks.raise('invalidValue', 'The plan in the journal %s: %s', journal, err.message);
      end
      spec = optionSpec(checks);
      spec(strcmp(spec(:, 1), 'Journal'), :) = [];
      kept = spec(~ismember(spec(:, 1), {'ProgressFcn', 'EventFcn'}), 1);
      fromPlan = cell(2, 0);
      for k = 1:numel(kept)
        if isfield(plan, kept{k})
          fromPlan(:, end + 1) = {kept{k}; fromJournal(kept{k}, plan.(kept{k}))};  %#ok<AGROW>
        end
      end
      spec(end + 1, :) = {'AnyCamera', false, 'flag'};
      try
        opts = checkedTogether(checks, checks.options(spec, fromPlan(:)'));
      catch err
        checks.raise('invalidValue', 'The plan in the journal %s: %s', journal, err.message);
      end
      opts = checkedTogether(checks, checks.options(spec, [fromPlan(:)', varargin]));
      if ~opts.AnyCamera && isfield(plan, 'Camera') && ischar(plan.Camera) && ~isempty(plan.Camera)
        wheel = [];
        if isfield(plan, 'Wheel')
          wheel = plan.Wheel;
        end
        obj.Expected = struct('Camera', plan.Camera, 'Wheel', {wheel});
      end
      obj.Options = rmfield(opts, 'AnyCamera');
      obj.Journal = journal;
      obj.Part = brelk.internal.Journal(journal);
      obj.adopt(frames, journal);
      if all(obj.Remaining == 0)
        obj.State = 'done';
      elseif any(strcmp(state, {'failed', 'stopped'}))
        obj.State = state;
      elseif ~isempty(state)
        obj.State = 'stopped';  % the session died while it ran
      end
    end
  end

  methods (Static)
    function seqs = darksFor(journal, count)
    %DARKSFOR Sequences of darks to match a journal's frames.
    %   seqs = brelk.Sequence.darksFor(journal, count) reads the frames the
    %   journal records as completed and returns one brelk.Sequence per
    %   distinct setpoint they were taken at (a row array, in the order the
    %   setpoints first came; 'CoolTo' set to it, [] for frames taken
    %   without one), each with one step per distinct exposure time, gain,
    %   offset and ROI, count frames each (a whole number from 1 to
    %   1000000), the gain, offset and ROI as the step's settings. The
    %   filter is 'Dark' where the journal's wheel has a slot of that name
    %   (whatever its case), else [] (no move): then the telescope must be
    %   covered before they run. A journal that cannot be read, holds no
    %   plan or no completed frame raises brelk:Sequence:invalidValue.
      checks = brelk.internal.Checks('Sequence');
      if nargin < 2
        checks.raise('invalidValue', 'darksFor needs the journal and the count: brelk.Sequence.darksFor(''night.jsonl'', 20).');
      end
      count = checks.number('The count', count, 'whole', [1 1e6]);
      journal = journalPath(checks, 'The journal', journal);
      events = brelk.internal.Journal.read(checks, journal);
      [plan, frames] = brelk.internal.Journal.replay(events);
      if isempty(plan)
        checks.raise('invalidValue', 'The journal %s holds no sequence plan, and so no frames to match.', journal);
      end
      frames = frames(strcmp({frames.Result}, 'completed'));
      if isempty(frames)
        checks.raise('invalidValue', 'The journal %s holds no completed frame to match.', journal);
      end
      dark = [];
      if isfield(plan, 'Wheel') && iscell(plan.Wheel)
        named = find(strcmpi(plan.Wheel, 'Dark'), 1);
        if ~isempty(named)
          dark = plan.Wheel{named};
        end
      end
      setpoints = [frames.Setpoint];
      keys = arrayfun(@(v) sprintf('%.17g', v), setpoints, 'UniformOutput', false);
      [~, first] = unique(keys, 'first');
      first = sort(first);
      seqs = [];
      for g = 1:numel(first)
        mine = frames(strcmp(keys, keys{first(g)}));
        steps = cell(0, 4);
        seen = {};
        for k = 1:numel(mine)
          f = mine(k);
          key = sprintf('%.17g|%s|%s|%s', f.Duration, mat2str(f.Gain, 17), mat2str(f.Offset, 17), mat2str(f.ROI, 17));
          if any(strcmp(seen, key))
            continue;
          end
          seen{end + 1} = key;  %#ok<AGROW>
          settings = struct();
          for name = {'Gain', 'Offset', 'ROI'}
            if ~isempty(f.(name{1}))
              settings.(name{1}) = f.(name{1});
            end
          end
          if isempty(fieldnames(settings))
            settings = [];
          end
          steps(end + 1, :) = {dark, f.Duration, count, settings};  %#ok<AGROW>
        end
        setpoint = setpoints(first(g));
        if isnan(setpoint)
          setpoint = [];
        end
        seq = brelk.Sequence(steps, 'CoolTo', setpoint);
        if isempty(seqs)
          seqs = seq;
        else
          seqs(end + 1) = seq;  %#ok<AGROW>
        end
      end
    end
  end

  methods (Access = private)
    % The slot of each step's filter on the camera's wheel, NaN for none,
    % and each step's time in whole camera units: the whole plan is checked
    % before anything is sent.
    function slots = slotsOn(obj, cam)
      checks = obj.Checks;
      wheel = cam.FilterWheel;
      slots = NaN(size(obj.Steps, 1), 1);
      for k = 1:numel(slots)
        seconds = obj.Steps{k, 2};
        if round(seconds * cam.ExposureUnit) < 1
          checks.raise('invalidValue', 'Step %d''s seconds must be at least one camera unit of %s (%g s), not %g.', ...
                       k, cam.ID, 1 / cam.ExposureUnit, seconds);
        end
        filter = obj.Steps{k, 1};
        if isempty(filter)
          continue;
        end
        if isempty(wheel)
          checks.raise('invalidValue', 'Step %d asks for the filter %s, but %s has no filter wheel.', k, ...
                       checks.describe(filter), cam.ID);
        end
        try
          slots(k) = wheel.slotFor(filter);
        catch err
          if ~strcmp(err.identifier, 'brelk:FilterWheel:invalidValue')
            rethrow(err);
          end
          checks.raise('invalidValue', 'Step %d: %s', k, err.message);
        end
      end
    end

    % 'MaxHumidity' needs a camera that reads its humidity: one that cannot
    % is refused before anything is sent (the reading sends nothing).
    function humidityOn(obj, cam)
      if isempty(obj.Options.MaxHumidity)
        return;
      end
      try
        cam.Humidity;
      catch err
        if ~strcmp(err.identifier, 'brelk:Camera:notSupported')
          rethrow(err);
        end
        obj.Checks.raise('invalidValue', ['Option ''MaxHumidity'' needs a camera that reads its humidity, and ' ...
                                          '%s has no humidity sensor.'], cam.ID);
      end
    end

    % A resumed night goes on with the camera and wheel names its journal
    % was written with, unless 'AnyCamera' said otherwise.
    function sameCamera(obj, cam)
      expected = obj.Expected;
      if isempty(expected)
        return;
      end
      differs = {};
      if ~strcmp(expected.Camera, cam.ID)
        differs{end + 1} = sprintf('on the camera %s, not %s', expected.Camera, cam.ID);
      end
      names = wheelNames(cam);
      planned = expected.Wheel;
      if iscell(planned)
        planned = reshape(planned, 1, []);
      end
      if ~isequal(planned, names) && ~(isempty(planned) && isempty(names))
        differs{end + 1} = sprintf('with the wheel''s names %s, not %s', namesText(planned), namesText(names));
      end
      if ~isempty(differs)
        obj.Checks.raise('invalidValue', ['The journal %s was written %s: resume it with ''AnyCamera'', true ' ...
                                          'to go on all the same.'], obj.Journal, strjoin(differs, ' and '));
      end
    end

    % The frames a journal holds, each counted for its step where its
    % record says it was completed at the step's filter.
    function adopt(obj, frames, journal)
      if isempty(frames)
        return;
      end
      counts = [obj.Steps{:, 3}];
      steps = {frames.Step};
      indices = {frames.Index};
      cycles = {frames.Cycle};
      % Numbers as jsondecode gives them, looked at without a call a frame.
      good = cellfun('isclass', steps, 'double') & cellfun('prodofsize', steps) == 1 & ...
             cellfun('isclass', indices, 'double') & cellfun('prodofsize', indices) == 1 & ...
             cellfun('isclass', cycles, 'double') & cellfun('prodofsize', cycles) == 1;
      step = zeros(size(steps));
      index = zeros(size(steps));
      cycle = zeros(size(steps));
      step(good) = [steps{good}];
      index(good) = [indices{good}];
      cycle(good) = [cycles{good}];
      good = good & step == round(step) & index == round(index) & step >= 1 & step <= numel(counts) & ...
             cycle == round(cycle) & cycle >= 1 & cycle <= obj.Options.Repeat;
      good(good) = index(good) >= 1 & index(good) <= counts(step(good));
      bad = find(~good, 1);
      if ~isempty(bad)
        where = '';
        if ~isequal(cycles{bad}, 1)
          where = [' in cycle ' obj.Checks.describe(cycles{bad})];
        end
        obj.Checks.raise('invalidValue', 'The journal %s holds a frame %s of step %s%s, which its plan does not have.', ...
                         journal, obj.Checks.describe(indices{bad}), obj.Checks.describe(steps{bad}), where);
      end
      obj.FrameList = frames;
      obj.FrameCount = numel(frames);
      for s = 1:numel(counts)
        mine = find(step == s);
        done = brelk.internal.Journal.counts(frames(mine), obj.Steps{s, 1}, NaN);
        mine = mine(done);
        % All at once, not a mark each: a long night has thousands.
        marked = obj.Completed{s};
        if size(marked, 1) < max([cycle(mine), 1])
          marked(max(cycle(mine)), :) = false;
        end
        marked(sub2ind(size(marked), cycle(mine), index(mine))) = true;
        obj.Completed{s} = marked;
      end
    end

    function work(obj, cam, slots)
      opts = obj.Options;
      bounds = obj.Bounds;
      if ~any(obj.Remaining > 0)
        return;
      end
      if cam.utcNow() >= bounds.End
        obj.ended(cam, 'passed');  % nothing to do: not even the cooling
        return;
      end
      cooled = false;
      if bounds.Start > cam.utcNow()
        cooled = obj.waitForStart(cam);
      end
      if ~isempty(opts.CoolTo) && ~cooled
        obj.cool(cam);
      end
      % Cycle by cycle, each step's frames in turn: the filters interleave
      % through the night, and a resumed night goes on in its cycle.
      c = obj.firstOpen();
      while c <= opts.Repeat && isempty(obj.Over)
        for s = 1:size(obj.Steps, 1)
          index = obj.nextFrame(s, c);
          while ~isempty(index) && isempty(obj.Over)
            obj.attempts(cam, 'frame', [s index], ...
                         @(attempt, reconnected) obj.takeFrame(cam, s, c, index, slots(s), attempt, reconnected));
            index = obj.nextFrame(s, c);
          end
          if ~isempty(obj.Over)
            break;
          end
        end
        c = c + 1;
      end
    end

    % The first cycle with a frame not done (one past the last begun when
    % every begun one is done).
    function c = firstOpen(obj)
      done = obj.Completed;
      begun = max(cellfun('size', done, 1));
      for c = 1:begun
        for s = 1:numel(done)
          if size(done{s}, 1) < c || ~all(done{s}(c, :))
            return;
          end
        end
      end
      c = begun + 1;
    end

    function index = nextFrame(obj, s, c)
      done = obj.Completed{s};
      if size(done, 1) < c
        index = 1;
      else
        index = find(~done(c, :), 1);
      end
    end

    function mark(obj, s, c, index)
      done = obj.Completed{s};
      if size(done, 1) < c
        done(c, :) = false;
      end
      done(c, index) = true;
      obj.Completed{s} = done;
    end

    function tf = isDone(obj, s, c, index)
      done = obj.Completed{s};
      tf = size(done, 1) >= c && done(c, index);
    end

    function cool(obj, cam)
      opts = obj.Options;
      timeout = obj.coolingTimeout(cam, true);
      obj.attempts(cam, 'cooling', [], @(attempt, reconnected) obj.cooled(cam, ...
                   @() cam.coolTo(opts.CoolTo, 'Rate', opts.CoolingRate, 'Timeout', timeout)));
    end

    % The wait for 'StartAt', the temperature read as in every wait; the
    % cooling begins 'CoolLead' minutes before it (by default the ramp's
    % own time and 10 minutes). True when the sensor was cooled.
    function cooled = waitForStart(obj, cam)
      opts = obj.Options;
      bounds = obj.Bounds;
      cooled = false;
      coolAt = [];
      if ~isempty(opts.CoolTo)
        lead = opts.CoolLead;
        if isempty(lead)
          lead = 10;
          if opts.CoolingRate > 0
            lead = lead + abs(cam.Temperature - opts.CoolTo) / opts.CoolingRate;
          end
        end
        coolAt = bounds.Start - lead * 60;
      end
      fields = struct('For', 'StartAt', 'Until', bounds.StartText, 'CoolAt', []);
      if ~isempty(coolAt)
        fields.CoolAt = isoText(max(coolAt, cam.utcNow()));
      end
      obj.note(cam, 'wait', fields);
      obj.tell(struct('ID', cam.ID, 'Operation', 'wait', 'For', 'StartAt', 'Sky', {skyWord(opts.StartAt)}, ...
                      'Until', bounds.StartText, 'Seconds', bounds.Start - cam.utcNow(), ...
                      'CoolAt', {fields.CoolAt}, 'CoolTo', {opts.CoolTo}));
      if ~isempty(coolAt)
        now = cam.utcNow();
        if coolAt > now
          cam.rest(coolAt - now);
        end
        obj.cool(cam);
        cooled = true;
      end
      now = cam.utcNow();
      if bounds.Start > now
        cam.rest(bounds.Start - now);
      end
    end

    % True when a frame of these seconds, started now, could not end by
    % 'EndAt': the frames stop, and the night ends.
    function tf = pastEnd(obj, cam, seconds)
      bounds = obj.Bounds;
      tf = false;
      if isfinite(bounds.End) && cam.utcNow() + seconds > bounds.End + 1e-6
        obj.ended(cam, 'reached');
        tf = true;
      end
    end

    function ended(obj, cam, how)
      obj.Over = 'EndAt';
      bounds = obj.Bounds;
      if strcmp(how, 'passed')
        fprintf('%s: ''EndAt'' %s has passed: nothing to do; the night ends.\n', cam.ID, bounds.EndText);
      else
        fprintf('%s: ''EndAt'' %s: no frame left can end by it; the night ends.\n', cam.ID, bounds.EndText);
      end
      flush();
    end

    % The night's bounds on the camera's clock, resolved as the run begins,
    % before anything is sent: 'dusk' and 'dawn' are the twilight's at the
    % site, of the night under way or the next one.
    function bounds = night(obj, cam)
      opts = obj.Options;
      checks = obj.Checks;
      bounds = struct('Start', -Inf, 'End', Inf, 'StartText', '', 'EndText', '');
      given = {opts.StartAt, opts.EndAt};
      if all(cellfun('isempty', given))
        return;
      end
      now = cam.utcNow();
      times = [-Inf Inf];
      texts = {'', ''};
      for k = 1:2
        if ~isempty(given{k}) && ~any(strcmp(given{k}, {'dusk', 'dawn'}))
          times(k) = checks.utc('', given{k});
          texts{k} = isoText(times(k));
        end
      end
      sky = cellfun(@isSky, given);
      if any(sky)
        reference = max(now, times(1));
        [dusk, dawn] = brelk.twilight(opts.Site, isoText(reference), opts.Twilight);
        for k = find(sky)
          if strcmp(given{k}, 'dusk')
            text = dusk;
          else
            text = dawn;
          end
          if isempty(text)
            checks.raise('invalidValue', ['The sun does not reach %s twilight''s depth at the site [%s] within two ' ...
                                          'days of %s: no %s to start or end at; give ''StartAt'' and ''EndAt'' ' ...
                                          'as times.'], opts.Twilight, strjoin(arrayfun(@(v) sprintf('%g', v), opts.Site, ...
                         'UniformOutput', false), ' '), isoText(reference), given{k});
          end
          texts{k} = text;
          times(k) = checks.utc('', text);
        end
      end
      if times(2) <= times(1)
        checks.raise('invalidValue', '''EndAt'' (%s) must come after ''StartAt'' (%s).', texts{2}, texts{1});
      end
      bounds = struct('Start', times(1), 'End', times(2), 'StartText', texts{1}, 'EndText', texts{2});
    end

    % One thing to do, tried 1 + Retries times: action(attempt, reconnected)
    % raises when it fails. A retry comes after RetryPause, and after a
    % reconnect while the camera has not answered since it dropped out or
    % was reset (it answers again, but as a camera just opened).
    function attempts(obj, cam, what, frame, action)
      opts = obj.Options;
      last = [];
      stale = false;      % the camera dropped out or was reset, and has not been opened again
      if isempty(frame)
        frame = [NaN NaN];
      end
      for attempt = 1:opts.Retries + 1
        reconnected = false;
        try
          if attempt > 1
            retry = struct('For', what, 'Step', frame(1), 'Index', frame(2), 'Attempt', attempt, ...
                           'Identifier', last.identifier);
            line = retry;
            line.Message = last.message;
            obj.note(cam, 'retry', line);
            obj.event(cam, 'retry', sprintf('%s: %s failed (%s); try %d of %d.', cam.ID, doing(what, frame), ...
                                            last.message, attempt, opts.Retries + 1), retry);
            cam.rest(opts.RetryPause);
            if stale
              cam.reconnect();
              stale = false;
              reconnected = true;
              obj.event(cam, 'reconnect', sprintf('%s was opened again after it %s.', cam.ID, lostText(last)), ...
                        struct('Attempt', attempt, 'Identifier', last.identifier));
            end
          end
          action(attempt, reconnected);
          return;
        catch err
          if ~retryable(err)
            rethrow(err);
          end
          lost = dropped(err);
          if ~lost && resetLike(err)
            lost = ~cam.answering();
            if ~lost && ~isempty(strfind(err.identifier, 'notSupported'))
              rethrow(err);  % a feature the camera lacks: no retry brings it
            end
          end
          if ~isempty(obj.Guarded)
            rethrow(err);  % a stall or a cooling timeout that stops the run
          end
          last = err;
          stale = stale || lost;
        end
      end
      rethrow(last);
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
        stall = struct('Target', obj.Options.CoolTo, 'Temperature', readings(end));
        line = stall;
        line.Message = err.message;
        obj.note(cam, 'stall', line);
        obj.event(cam, 'stall', err.message, stall);
        obj.Stalled = true;
        if strcmp(obj.Options.OnStall, 'stop')
          obj.Guarded = err.identifier;
          rethrow(err);
        end
      end
    end

    % The seconds a cooling wait may last: 'CoolingTimeout', by default the
    % ramp's planned time from the sensor's temperature and 15 minutes.
    function seconds = coolingTimeout(obj, cam, ramp)
      opts = obj.Options;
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
      opts = obj.Options;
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

    % One attempt at a frame. The wheel is read first, wherever it was left
    % (someone may have turned it), and turned to the step's slot when it is
    % elsewhere. The exposure's line names the step, index and attempt; a
    % record taken at another slot does not count, and the frame is tried
    % again.
    function takeFrame(obj, cam, s, c, index, slot, attempt, reconnected)
      seconds = obj.Steps{s, 2};
      if obj.stopsHumid(cam) || obj.pastEnd(cam, seconds)
        return;
      end
      obj.report(cam, s, c, index, attempt);
      obj.beat(cam);
      try
        idle(cam);
        if reconnected && ~isempty(obj.Options.CoolTo)
          timeout = obj.coolingTimeout(cam, false);
          obj.cooled(cam, @() cam.waitForTemperature([], timeout));
        end
        if size(obj.Steps, 2) == 4 && ~isempty(obj.Steps{s, 4})
          settle(cam, obj.Steps{s, 4});
        end
        if ~isnan(slot) && ~(cam.FilterWheel.Position == slot)  % NaN while it turns
          cam.FilterWheel.moveTo(slot);
        end
        within = obj.inTolerance(cam);
        if obj.stopsHumid(cam) || obj.pastEnd(cam, seconds)  % the wheel, or the wait for the sensor, took its time
          return;
        end
        exposures = cam.exposuresSince(Inf);
        line = struct('Step', s, 'Index', index, 'Attempt', attempt, 'Filter', {obj.Steps{s, 1}}, ...
                      'Seconds', seconds, 'Cycle', c);
        tag = struct('Step', s, 'Index', index, 'Attempt', attempt, 'Cycle', c);
        if ~within
          line.OutOfTolerance = true;
          tag.OutOfTolerance = true;
        end
        obj.note(cam, 'frame', line);
        obj.Pending = struct('Step', s, 'Index', index, 'Cycle', c, 'Before', exposures, 'Slot', slot, ...
                             'OutOfTolerance', ~within);
        cam.exposeFrame(seconds, tag, obj.duringFrame(cam, s, c, index, attempt));
      catch err
        if ~interrupt(err)
          try
            cam.abortExposure();  % ends it where the camera answers: its record says so
          catch
          end
        end
        obj.collect(cam);
        rethrow(err);
      end
      record = obj.collect(cam);
      obj.journalWritten(cam);
      if ~isempty(record) && strcmp(record.Result, 'completed') && ~obj.isDone(s, c, index)
        obj.Checks.raise('wheelMoved', 'Frame %d of step %d was taken at slot %s, not %d: the filter wheel was turned.', ...
                         index, s, obj.Checks.describe(record.Slot), slot);
      end
    end

    % The record of the frame tried last, once the camera has it.
    function record = collect(obj, cam)
      record = [];
      pending = obj.Pending;
      if isempty(pending)
        return;
      end
      [~, record] = cam.exposuresSince(pending.Before);
      if ~isempty(record)
        record.Step = pending.Step;
        record.Index = pending.Index;
        record.Cycle = pending.Cycle;
        record.OutOfTolerance = pending.OutOfTolerance;
        obj.Pending = [];
        frames = obj.FrameList;
        obj.FrameList = [];  % appended to in place, not copied
        n = obj.FrameCount + 1;
        if n > numel(frames)
          frames(max(16, 2 * numel(frames)), 1) = record;
        end
        frames(n, 1) = record;
        obj.FrameList = frames;
        obj.FrameCount = n;
        s = pending.Step;
        if isempty(obj.Part)
          counted = brelk.internal.Journal.counts(record, obj.Steps{s, 1}, pending.Slot);
        else
          % Through the part: in Octave a static method named by its package
          % goes by the function brelk, which searches the path (brelk_package).
          counted = obj.Part.counts(record, obj.Steps{s, 1}, pending.Slot);
        end
        if counted
          obj.mark(s, pending.Cycle, pending.Index);
        end
      end
    end

    % The end of the night, from run or from the onCleanup of a Ctrl-C:
    % what the end could not do is returned, never raised. Each step is
    % done whatever the one before met. The state line comes last, after
    % the end, with the cooler as the end left it: from an onCleanup of its
    % own (conclude), since in Octave a Ctrl-C during the end (the second,
    % after the one that stopped the frames) is caught by no catch; it
    % cuts the warm-up short, and conclude leaves the cooler regulating
    % where it is, says so, and records it.
    function endFailure = finish(obj, cam, attached, failure)
      obj.Ended = true;
      obj.Closing = struct('Failure', {failure}, 'EndFailure', [], 'Cut', true, 'Attached', attached);
      tail = onCleanup(@() obj.conclude(cam));
      skipped = false;
      opts = obj.Options;
      try
        if ~strcmp(cam.State, 'closed')
          cam.abortExposure();  % a frame under way is not finished by the end
        end
      catch err
        skipped = interrupt(err);
      end
      try
        obj.collect(cam);
        obj.quietNote(cam, 'end', struct('AtEnd', opts.AtEnd));
      catch err
        skipped = skipped || interrupt(err);
      end
      if ~strcmp(opts.AtEnd, 'none') && ~skipped
        try
          obj.attempts(cam, 'warmup', [], @(attempt, reconnected) cam.warmUp());
        catch err
          if interrupt(err)
            skipped = true;
          else
            obj.Closing.EndFailure = err;
            try
              cam.CoolerPower = 0;  % the cooler off, at least
            catch
            end
          end
        end
      end
      if strcmp(opts.AtEnd, 'close') && ~skipped
        try
          cam.close();
        catch err
          if interrupt(err)
            skipped = true;
          elseif isempty(obj.Closing.EndFailure)
            obj.Closing.EndFailure = err;
          end
        end
      end
      obj.Closing.Cut = skipped;
      endFailure = obj.Closing.EndFailure;
      clear tail;
    end

    % The last of the end, however it ended: a warm-up cut short leaves the
    % cooler regulating at the setpoint it holds; the state line; the
    % journal detached and let go.
    function conclude(obj, cam)
      closing = obj.Closing;
      failure = closing.Failure;
      endFailure = closing.EndFailure;
      try
        cam.watch([]);
      catch
      end
      try
        if closing.Cut
          cam.holdCooler();
          obj.say(cam, 'again');
        end
      catch
      end
      interrupted = ~isempty(failure) && (ischar(failure) || interrupt(failure));
      faulted = ~isempty(failure) && ~interrupted;
      if all(obj.Remaining == 0)
        state = 'done';
      elseif ~faulted && ~interrupted && ~isempty(obj.Over)
        state = 'stopped';  % the night's end, or a damp sensor, came first
      elseif faulted && ~strcmp(failure.identifier, obj.Guarded)
        state = 'failed';
      else
        state = 'stopped';  % by 'OnStall' 'stop' or a Ctrl-C
      end
      obj.State = state;
      fields = struct('State', state);
      if ~isempty(obj.Over) && ~faulted && ~interrupted
        fields.Reason = obj.Over;
        if strcmp(obj.Over, 'EndAt')
          fields.EndAt = obj.Bounds.EndText;
        else
          fields.Humidity = obj.Humid;
          fields.MaxHumidity = obj.Options.MaxHumidity;
        end
      end
      if faulted
        fields.Identifier = failure.identifier;
        fields.Message = failure.message;
      end
      if ~isempty(endFailure)
        fields.EndIdentifier = endFailure.identifier;
        fields.EndMessage = endFailure.message;
      end
      if closing.Cut
        fields.EndSkipped = true;  % a second Ctrl-C cut the end short
      end
      try
        [fields.Cooler, fields.Setpoint] = cam.coolerNow();
        if strcmp(cam.State, 'closed') && ~isempty(obj.Journal)
          cam.noteTo(obj.Journal, 'sequence', withWhat('state', fields));
        else
          obj.quietNote(cam, 'state', fields);
        end
      catch
      end
      try
        if closing.Attached
          cam.unrecord(obj.Journal);
        end
      catch
      end
      if ~isempty(obj.Part)
        obj.Part.release();
      end
      if ~isempty(endFailure) && faulted
        warning('brelk:Sequence:endFailed', 'The end of the night failed: %s', endFailure.message);
      end
      try
        obj.beat(cam);
        why = '';
        if isfield(fields, 'EndAt')
          why = sprintf(' at ''EndAt'' %s', fields.EndAt);
        elseif isfield(fields, 'Reason')
          why = sprintf(': the humidity read %g%%, above %g%%', fields.Humidity, fields.MaxHumidity);
        elseif faulted
          why = sprintf(': %s', failure.message);
        elseif interrupted
          why = ' by Ctrl-C';
        end
        info = rmfield(fields, intersect(fieldnames(fields), {'Cooler', 'Setpoint'}));
        info.FramesDone = sum(obj.Done);
        obj.event(cam, 'ended', sprintf('%s: the night ended %s%s, %s taken.', cam.ID, state, why, ...
                                        framesText(sum(obj.Done))), info);
      catch err
        if interrupt(err)
          rethrow(err);
        end
      end
    end

    % After every temperature reading of the run: the heartbeat.
    function watched(obj, cam, temperature, power)
      obj.Reading = [temperature power];
      obj.damp(cam);
      obj.beat(cam);
    end

    % The humidity read against 'MaxHumidity', before each frame and with
    % every temperature reading: above it, recorded and told once as it
    % rises above, and with 'OnHumid' 'stop' no more frames (see stopsHumid).
    % A reading that fails is in the record and changes nothing.
    function damp(obj, cam)
      limit = obj.Options.MaxHumidity;
      if isempty(limit) || ~isempty(obj.Over)
        return;
      end
      try
        humidity = cam.Humidity;
      catch err
        if interrupt(err)
          rethrow(err);
        end
        return;
      end
      if humidity > limit
        if ~obj.Above
          obj.Above = true;
          action = obj.Options.OnHumid;
          fields = struct('Humidity', humidity, 'MaxHumidity', limit, 'OnHumid', action);
          obj.quietNote(cam, 'humidity', fields);
          if strcmp(action, 'stop')
            what = 'no more frames are taken';
          else
            what = 'the frames go on';
          end
          obj.event(cam, 'humidity', sprintf('%s: the humidity reads %g%%, above %g%%: %s.', cam.ID, humidity, ...
                                             limit, what), fields);
        end
        if strcmp(obj.Options.OnHumid, 'stop')
          obj.Humid = humidity;
        end
      else
        obj.Above = false;
      end
    end

    function tf = stopsHumid(obj, cam)
      obj.damp(cam);
      tf = ~isempty(obj.Humid);
      if tf && isempty(obj.Over)
        obj.Over = 'MaxHumidity';
        fprintf('%s: the humidity reads %g%%, above ''MaxHumidity'' %g%%: no more frames; the night ends.\n', ...
                cam.ID, obj.Humid, obj.Options.MaxHumidity);
        flush();
      end
    end

    % The heartbeat file, rewritten whole (beside it, then renamed over it):
    % one JSON object a watchdog outside MATLAB reads.
    function beat(obj, cam)
      file = obj.Options.Heartbeat;
      if isempty(file)
        return;
      end
      left = sum(obj.Remaining);
      if isinf(left)
        left = NaN;  % no end but 'EndAt': null
      end
      utc = '';
      try
        utc = isoText(cam.utcNow());
      catch
      end
      beat = struct('UTC', utc, 'Camera', cam.ID, 'State', obj.State, 'FramesDone', sum(obj.Done), ...
                    'FramesLeft', left, 'Cycle', obj.Cycle, 'Temperature', obj.Reading(1), 'Power', obj.Reading(2));
      text = [jsonencode(beat) char(10)];
      if exist('OCTAVE_VERSION', 'builtin') ~= 0
        bytes = uint8(text);
      else
        bytes = unicode2native(text, 'UTF-8');
      end
      [ok, reason] = brelkfile('replace', file, bytes);
      if ~ok && ~obj.BeatFailed
        obj.BeatFailed = true;  % once a run: the night goes on without it
        warning('brelk:Sequence:heartbeatFailed', 'Writing the heartbeat %s failed: %s', file, reason);
        fields = struct('Heartbeat', file, 'Reason', reason);
        obj.quietNote(cam, 'heartbeat', fields);
        obj.event(cam, 'heartbeatFailed', sprintf('%s: writing the heartbeat %s failed: %s. The night goes on.', ...
                                                  cam.ID, file, reason), fields);
      end
    end

    % The owner told: EventFcn with the event's struct. Its error is a
    % warning, and the night goes on.
    function event(obj, cam, name, message, fields)
      fcn = obj.Options.EventFcn;
      if isempty(fcn)
        return;
      end
      utc = '';
      try
        utc = isoText(cam.utcNow());
      catch
      end
      info = struct('Event', name, 'UTC', utc, 'Camera', cam.ID, 'Message', message);
      names = fieldnames(fields);
      for k = 1:numel(names)
        info.(names{k}) = fields.(names{k});
      end
      try
        fcn(info);
      catch err
        if interrupt(err)
          rethrow(err);
        end
        warning('brelk:Sequence:eventFcnFailed', 'EventFcn raised an error on ''%s'': %s', name, err.message);
      end
    end

    % Ctrl-C, which in MATLAB, and in Octave when it is a real one, no catch
    % sees: the end runs from run's onCleanup.
    function interrupted(obj, cam, attached)
      if ~obj.Ended
        try
          obj.say(cam, 'first');
        catch
        end
        try
          obj.finish(cam, attached, 'interrupted');
        catch err
          warning('brelk:Sequence:endFailed', 'The end of the night failed: %s', err.message);
        end
      end
      if ~isempty(obj.Part)
        obj.Part.release();
      end
    end

    % What a Ctrl-C did, in one line: the first stops the frames and runs
    % the end, which a second press cuts short.
    function say(obj, cam, which)
      switch which
        case 'first'
          if strcmp(obj.Options.AtEnd, 'none')
            fprintf('Ctrl-C: %s takes no more frames; the night ends, the cooler left as it is.\n', cam.ID);
          else
            fprintf(['Ctrl-C: %s takes no more frames; its end (''AtEnd'' ''%s'') warms the sensor up now: ' ...
                     'press Ctrl-C again to skip it, leaving the cooler at its setpoint.\n'], cam.ID, obj.Options.AtEnd);
          end
        case 'again'
          [mode, setpoint] = cam.coolerNow();
          if isempty(setpoint)
            fprintf('Ctrl-C again: the end is skipped; the cooler of %s is %s.\n', cam.ID, mode);
          else
            fprintf('Ctrl-C again: the warm-up stopped; the cooler of %s regulates at %g C.\n', cam.ID, setpoint);
          end
      end
      if exist('OCTAVE_VERSION', 'builtin')
        fflush(stdout);
      end
    end

    % A line of the sequence in the journal (and the LogFile): a journal
    % that could not be written stops the night, whose frames it could not
    % give back to resume.
    function note(obj, cam, what, fields)
      obj.quietNote(cam, what, fields);
      obj.journalWritten(cam);
    end

    function quietNote(obj, cam, what, fields)
      obj.Pending = [];
      cam.note('sequence', withWhat(what, fields));
    end

    function journalWritten(obj, cam)
      if isempty(obj.Part)
        return;
      end
      reason = obj.Part.failure(cam);
      if ~isempty(reason)
        obj.event(cam, 'journalFailed', sprintf('%s: writing the journal %s failed: %s. No more frames are taken.', ...
                                                cam.ID, obj.Journal, reason), ...
                  struct('Journal', obj.Journal, 'Reason', reason));
        obj.Checks.raise('journalFailed', ['Writing the journal %s failed: %s. No more frames are taken, since ' ...
                                           'resume could not know of them.'], obj.Journal, reason);
      end
    end

    function report(obj, cam, s, c, index, attempt)
      if ~isempty(obj.Options.ProgressFcn)
        obj.tell(obj.frameInfo(cam, s, c, index, attempt));
      end
    end

    % The exposure wait's progress function for a frame: the default
    % ProgressFcn tells of a long frame once a minute of camera time. A
    % ProgressFcn of the user's is called as each frame is tried, and only
    % then, as scripts rely on; [] for none.
    function progress = duringFrame(obj, cam, s, c, index, attempt)
      progress = [];
      fcn = obj.Options.ProgressFcn;
      if isempty(fcn) || ~strcmp(func2str(fcn), 'progressLine')
        return;
      end
      info = obj.frameInfo(cam, s, c, index, attempt);
      info.Operation = 'frame';
      after = max(0, info.TimeLeft - info.Seconds);   % the frames after this one
      obj.NextLine = 60;
      progress = @(wait) obj.heard(info, after, wait);
    end

    function heard(obj, info, after, wait)
      if ~isempty(wait.Outcome) || wait.Elapsed < obj.NextLine - 1e-3
        return;
      end
      obj.NextLine = (floor(wait.Elapsed / 60 + 1e-6) + 1) * 60;
      info.Elapsed = wait.Elapsed;
      info.FrameLeft = wait.TimeLeft;
      info.TimeLeft = after + wait.TimeLeft;
      obj.tell(info);
    end

    function info = frameInfo(obj, cam, s, c, index, attempt)
      seconds = [obj.Steps{:, 2}]';
      counts = [obj.Steps{:, 3}]';
      left = sum(obj.Remaining .* seconds);
      if isfinite(obj.Bounds.End)
        left = min(left, max(obj.Bounds.End - cam.utcNow(), 0));
      end
      info = struct('ID', cam.ID, 'Operation', 'sequence', 'Step', s, 'Filter', {obj.Steps{s, 1}}, ...
                    'Frame', index, 'Count', counts(s), 'Seconds', seconds(s), 'Attempt', attempt, ...
                    'Cycle', c, 'Cycles', obj.Options.Repeat, ...
                    'FramesDone', sum(obj.Done), 'FramesTotal', sum(counts) * obj.Options.Repeat, 'TimeLeft', left);
    end

    function tell(obj, info)
      progress = obj.Options.ProgressFcn;
      if isempty(progress)
        return;
      end
      try
        obj.Options.ProgressFcn(info);
      catch err
        if interrupt(err)
          rethrow(err);
        end
        warning('brelk:Sequence:progressFcnFailed', 'ProgressFcn raised an error: %s', err.message);
      end
    end
  end
end


function spec = optionSpec(checks)
  spec = {
    'CoolTo',      [],       'celsius'
    'CoolingRate', 0,        'nonnegative'
    'Journal',     [],       'text'
    'Retries',     2,        @(name, value) checks.number(name, value, 'whole', [0 100])
    'RetryPause',  30,       'nonnegative'
    'OnStall',     'stop',   @(name, value) checks.choice(name, value, {'stop', 'continue'})
    'AtEnd',       'warmup', @(name, value) checks.choice(name, value, {'warmup', 'close', 'none'})
    'ProgressFcn', @progressLine, 'progress'
    'Repeat',      1,        @(name, value) repeats(checks, name, value)
    'StartAt',     [],       @(name, value) bound(checks, name, value)
    'EndAt',       [],       @(name, value) bound(checks, name, value)
    'Site',        [],       @(name, value) siteOf(checks, name, value)
    'Twilight',    'astronomical', @(name, value) checks.choice(name, value, {'civil', 'nautical', 'astronomical'})
    'CoolLead',    [],       'nonnegative'
    'Tolerance',   1,        'positive'
    'CoolingTimeout', [],    'positive'
    'EventFcn',    [],       'progress'
    'Heartbeat',   [],       @(name, value) brelk.internal.RecordFile.absolute(checks, name, value)
    'MaxHumidity', [],       'percent'
    'OnHumid',     'warn',   @(name, value) checks.choice(name, value, {'warn', 'stop'})};
end

% The options that make sense only together, checked as a whole.
function opts = checkedTogether(checks, opts)
  if isinf(opts.Repeat) && isempty(opts.EndAt)
    checks.raise('invalidValue', ['Option ''Repeat'' Inf needs ''EndAt'': a night that repeats its steps ' ...
                                  'without end stops at a time, or at dawn.']);
  end
  sky = cellfun(@isSky, {opts.StartAt, opts.EndAt});
  if any(sky) && isempty(opts.Site)
    names = {'StartAt', 'EndAt'};
    given = {opts.StartAt, opts.EndAt};
    k = find(sky, 1);
    checks.raise('invalidValue', ['Option ''%s'' ''%s'' needs ''Site'', [latitude longitude] in degrees, north ' ...
                                  'and east positive.'], names{k}, given{k});
  end
  if ~isempty(opts.StartAt) && ~isempty(opts.EndAt) && ~any(sky)
    if checks.utc('', opts.EndAt) <= checks.utc('', opts.StartAt)
      checks.raise('invalidValue', 'Option ''EndAt'' (%s) must come after ''StartAt'' (%s).', opts.EndAt, opts.StartAt);
    end
  end
end

function value = repeats(checks, name, value)
  ok = isnumeric(value) && isscalar(value) && isreal(value) && ~issparse(value) && ...
       (value == Inf || (value >= 1 && value <= 1e6 && value == round(value)));
  if ~ok
    checks.refuse(name, 'a whole number from 1 to 1000000, or Inf with ''EndAt''', value);
  end
  value = double(value);
end

% 'dusk', 'dawn' or a UTC time as ISO 8601 text, kept as a char row.
function value = bound(checks, name, value)
  text = value;
  if isa(text, 'string') && isscalar(text) && ~ismissing(text)
    text = char(text);
  end
  ok = ischar(text) && (any(strcmpi(text, {'dusk', 'dawn'})) || ...
       ~isempty(regexp(text, '^\d{4}-\d\d-\d\d[T ]\d\d:\d\d:\d\d(\.\d+)?Z?$', 'once')));
  if ok && any(strcmpi(text, {'dusk', 'dawn'}))
    value = lower(text);
    return;
  end
  if ok
    try
      checks.utc(name, text);
    catch
      ok = false;
    end
  end
  if ~ok
    checks.refuse(name, '''dusk'', ''dawn'' or a UTC time as ISO 8601 text, such as ''2026-12-10T21:30:00Z''', value);
  end
  value = text;
end

function site = siteOf(checks, name, site)
  ok = isnumeric(site) && isreal(site) && ~issparse(site) && isvector(site) && any(numel(site) == [2 3]);
  if ok
    site = reshape(double(site), 1, []);
    ok = site(1) >= -90 && site(1) <= 90 && site(2) >= -180 && site(2) < 360 && all(isfinite(site));
  end
  if ~ok
    checks.refuse(name, ['[latitude longitude] in degrees, or [latitude longitude elevation] with the elevation ' ...
                         'in metres: latitude from -90 to 90, longitude from -180 to below 360'], site);
  end
end

% The options as the plan line keeps them: no functions, and a Repeat
% without end written as the text 'Inf' (JSON has no infinity).
function opts = journalOptions(opts)
  opts = rmfield(opts, intersect(fieldnames(opts), {'ProgressFcn', 'EventFcn'}));
  if isinf(opts.Repeat)
    opts.Repeat = 'Inf';
  end
end

% An option as the plan line gave it back.
function value = fromJournal(name, value)
  switch name
    case 'Repeat'
      if ischar(value) && strcmp(value, 'Inf')
        value = Inf;
      end
    case 'Site'
      if isnumeric(value)
        value = reshape(value, 1, []);
      end
  end
end

function text = isoText(seconds)
  seconds = round(seconds);
  day = floor(seconds / 86400);
  rest = seconds - day * 86400;
  text = sprintf('%sT%02d:%02d:%02dZ', datestr(719529 + day, 'yyyy-mm-dd'), floor(rest / 3600), ...
                 floor(mod(rest, 3600) / 60), mod(rest, 60));
end

function tf = isSky(bound)
  tf = ischar(bound) && any(strcmp(bound, {'dusk', 'dawn'}));
end

function word = skyWord(bound)
  word = '';
  if any(strcmp(bound, {'dusk', 'dawn'}))
    word = bound;
  end
end

function text = framesText(count)
  if isinf(count)
    text = 'frames until ''EndAt''';
  elseif count == 1
    text = '1 frame';
  else
    text = sprintf('%d frames', count);
  end
end

function text = doing(what, frame)
  switch what
    case 'frame'
      text = sprintf('frame %d of step %d', frame(2), frame(1));
    otherwise
      text = ['the ' what];
  end
end

function text = lostText(err)
  if dropped(err)
    text = 'dropped out';
  else
    text = 'was reset';
  end
end

function flush()
  if exist('OCTAVE_VERSION', 'builtin')
    fflush(stdout);
  end
end

% A target the camera could be sent: no colder than absolute zero.
function steps = checkedSteps(checks, steps)
  if ~(iscell(steps) && ismatrix(steps) && any(size(steps, 2) == [3 4]) && size(steps, 1) >= 1)
    checks.raise('invalidValue', ['The steps must be a cell array of rows {filter, seconds, count}, such as ' ...
                                  '{''L'', 60, 10; ''Ha'', 300, 6}, not %s.'], checks.describe(steps));
  end
  for k = 1:size(steps, 1)
    filter = steps{k, 1};
    name = sprintf('Step %d''s filter', k);
    if checks.isDefault(filter)
      filter = [];
    elseif ischar(filter) || isa(filter, 'string')
      filter = checks.text(name, filter);
    elseif isnumeric(filter)
      filter = checks.number(name, filter, 'whole', [1 255]);
    else
      checks.refuse(name, 'a filter name, a slot number or [] for none', filter);
    end
    steps{k, 1} = filter;
    steps{k, 2} = checks.number(sprintf('Step %d''s seconds', k), steps{k, 2}, 'positive');
    steps{k, 3} = checks.number(sprintf('Step %d''s count', k), steps{k, 3}, 'whole', [1 1e6]);
    if size(steps, 2) == 4
      steps{k, 4} = stepSettings(checks, k, steps{k, 4});
    end
  end
end

% A step's camera settings: [] for none, or a scalar struct of the
% Camera's settable properties, each checked as the Camera checks it.
function settings = stepSettings(checks, k, settings)
  if checks.isDefault(settings)
    settings = [];
    return;
  end
  name = sprintf('Step %d''s settings', k);
  if ~(isstruct(settings) && isscalar(settings))
    checks.refuse(name, 'a struct of camera settings, such as struct(''Gain'', 30), or [] for none', settings);
  end
  known = {'Gain', 'Offset', 'Brightness', 'Contrast', 'Traffic', 'Gamma', 'DDR', 'ROI', 'WhiteBalanceRed', ...
           'WhiteBalanceGreen', 'WhiteBalanceBlue'};
  fields = fieldnames(settings);
  for f = 1:numel(fields)
    field = fields{f};
    label = sprintf('Step %d''s %s', k, field);
    value = settings.(field);
    switch field
      case {'Gain', 'Offset', 'Brightness', 'Contrast', 'Traffic', 'WhiteBalanceRed', 'WhiteBalanceGreen', ...
            'WhiteBalanceBlue'}
        value = checks.number(label, value, 'real');
      case 'Gamma'
        value = checks.number(label, value, 'positive');
      case 'DDR'
        value = checks.flag(label, value);
      case 'ROI'
        if ~(isnumeric(value) && isreal(value) && numel(value) == 4 && all(value == round(value)) && all(value >= 0))
          checks.refuse(label, 'a vector of 4 whole numbers, [x y width height]', value);
        end
        value = reshape(double(value), 1, 4);
      otherwise
        checks.raise('invalidValue', '%s names ''%s'', which is no setting of brelk.Camera; the settings are %s.', ...
                     name, field, strjoin(known, ', '));
    end
    settings.(field) = value;
  end
end

% A new journal: one that names a plan already is resume's (a plan line cut
% by a killed session names none), and one that cannot be written is
% refused now rather than at night.
function file = newJournal(checks, file)
  file = journalPath(checks, 'Option ''Journal''', file);
  existed = exist(file, 'file') == 2;
  if existed
    try
      holds = brelk.internal.Journal.holdsPlan(file);
    catch err
      checks.raise('invalidValue', 'The journal %s cannot be read: %s', file, err.message);
    end
    if holds
      checks.raise('invalidValue', ['The journal %s holds a sequence already: brelk.Sequence.resume(''%s'') ' ...
                                    'goes on with it; give another file for a new one.'], file, file);
    end
  end
  [id, message] = fopen(file, 'a');
  if id < 0
    checks.raise('invalidValue', 'The journal %s cannot be opened for appending: %s', file, message);
  end
  fclose(id);
  if ~existed
    delete(file);
  end
end

% The journal's file as the layer keeps it: absolute, so that a cd during
% the night changes nothing, and a regular file (or a new one).
function file = journalPath(checks, name, file)
  file = brelk.internal.RecordFile.absolute(checks, name, file);
end

function line = withWhat(what, fields)
  line = struct('What', what);
  names = fieldnames(fields);
  for k = 1:numel(names)
    line.(names{k}) = fields.(names{k});
  end
end

function names = wheelNames(cam)
  names = [];
  wheel = cam.FilterWheel;
  if ~isempty(wheel)
    names = wheel.Names;
  end
end

function text = namesText(names)
  if isempty(names)
    text = 'of no filter wheel';
  elseif iscell(names)
    text = strjoin(cellfun(@asText, names(:)', 'UniformOutput', false), ', ');
  else
    text = 'that are not names';
  end
end

function text = asText(value)
  if ischar(value)
    text = value;
  else
    text = '?';
  end
end

% The camera no longer answers: open it again before the retry.
function tf = dropped(err)
  tf = any(strcmp(err.identifier, {'brelk:Camera:notConnected', 'brelk:FilterWheel:notConnected'}));
end

% A failure a camera reset (a power blip; closed and released behind the
% layer's back) gives: the camera answers again, as one just opened.
function tf = resetLike(err)
  tf = any(strcmp(err.identifier, {'brelk:Camera:sdkFailed', 'brelk:FilterWheel:sdkFailed', ...
                                   'brelk:Camera:notSupported', 'brelk:FilterWheel:notSupported'}));
end

% What a retry can mend: the camera's faults, a reset, a wheel turned by
% hand; not a wrong value, a closed camera, a stalled cooler or a journal
% that cannot be written.
function tf = retryable(err)
  parts = regexp(err.identifier, '^brelk:(Camera|FilterWheel):(\w+)$', 'tokens', 'once');
  tf = strcmp(err.identifier, 'brelk:Sequence:wheelMoved') || (~isempty(parts) && ...
       any(strcmp(parts{2}, {'notConnected', 'sdkFailed', 'notSupported', 'timeout', 'invalidOperation'})));
end

function tf = interrupt(err)
  tf = ~ischar(err) && strcmp(err.identifier, 'Octave:interrupt');
end

% A step's settings, each set where the camera holds another value: one
% the camera refuses is the frame's fault.
function settle(cam, settings)
  fields = fieldnames(settings);
  for f = 1:numel(fields)
    value = settings.(fields{f});
    if ~isequal(cam.(fields{f}), value)
      cam.(fields{f}) = value;
    end
  end
end

% An exposure or live view left running is ended before a frame.
function idle(cam)
  switch cam.State
    case 'exposing'
      cam.abortExposure();
    case 'live'
      cam.stopLive();
  end
end

function text = label(filter)
  if ischar(filter)
    text = filter;
  elseif isempty(filter)
    text = 'no filter';
  else
    text = sprintf('slot %d', filter);
  end
end

% The default ProgressFcn: one short line a frame, and one for the wait
% for the night's start.
function progressLine(info)
  if strcmp(info.Operation, 'wait')
    left = round(info.Seconds);
    what = info.Until;
    if ~isempty(info.Sky)
      what = sprintf('%s at %s', info.Sky, info.Until);
    end
    line = sprintf('%s waits for %s, %d:%02d:%02d from now', info.ID, what, floor(left / 3600), ...
                   mod(floor(left / 60), 60), mod(left, 60));
    if ~isempty(info.CoolAt)
      line = sprintf('%s; cooling to %g C begins at %s', line, info.CoolTo, info.CoolAt);
    end
    fprintf('%s\n', line);
    flush();
    return;
  end
  filter = '';
  if ischar(info.Filter)
    filter = [info.Filter ', '];
  elseif ~isempty(info.Filter)
    filter = sprintf('slot %d, ', info.Filter);
  end
  cycle = '';
  if isinf(info.Cycles)
    cycle = sprintf(', cycle %d', info.Cycle);
  elseif info.Cycles > 1
    cycle = sprintf(', cycle %d/%d', info.Cycle, info.Cycles);
  end
  if strcmp(info.Operation, 'frame')
    line = sprintf('%s frame %d/%d of step %d (%s%g s)%s: %s of the frame and %s of the night left', info.ID, ...
                   info.Frame, info.Count, info.Step, filter, info.Seconds, cycle, hours(info.FrameLeft), ...
                   hours(info.TimeLeft));
  else
    done = sprintf('%d of %d done', info.FramesDone, info.FramesTotal);
    if isinf(info.FramesTotal)
      done = sprintf('%d done', info.FramesDone);
    end
    line = sprintf('%s frame %d/%d of step %d (%s%g s)%s: %s, %s left', info.ID, info.Frame, info.Count, ...
                   info.Step, filter, info.Seconds, cycle, done, hours(info.TimeLeft));
  end
  if info.Attempt > 1
    line = sprintf('%s, try %d', line, info.Attempt);
  end
  fprintf('%s\n', line);
  if exist('OCTAVE_VERSION', 'builtin')
    fflush(stdout);  % a night's log file shows each frame as it starts
  end
end

% Seconds as h:mm:ss.
function text = hours(seconds)
  seconds = round(seconds);
  text = sprintf('%d:%02d:%02d', floor(seconds / 3600), mod(floor(seconds / 60), 60), mod(seconds, 60));
end
