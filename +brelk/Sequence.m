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

  % The plan and what is known of its frames are the book's
  % (brelk.internal.SequenceBook); a run is a brelk.internal.SequenceRunner.
  properties (Dependent, SetAccess = private)
    Steps
    State
    Journal
    Options
    Done
    Remaining
    Frames
    Cycle
  end

  properties (Access = private)
    Book = []           % the brelk.internal.SequenceBook
  end

  methods
    function obj = Sequence(steps, varargin)
      if nargin < 1
        checks = brelk.internal.Checks('Sequence');
        checks.raise('invalidValue', 'Give the steps: brelk.Sequence({''L'', 60, 10; ''Ha'', 300, 6}).');
      end
      if isa(steps, 'brelk.internal.SequenceBook')
        obj.Book = steps;  % resume's
      else
        obj.Book = brelk.internal.SequenceBook(steps, varargin{:});
      end
    end

    function value = get.Steps(obj)
      value = obj.Book.Steps;
    end

    function value = get.State(obj)
      value = obj.Book.State;
    end

    function value = get.Journal(obj)
      value = obj.Book.Journal;
    end

    function value = get.Options(obj)
      value = obj.Book.Options;
    end

    function value = get.Frames(obj)
      value = obj.Book.frames();
    end

    function value = get.Done(obj)
      value = obj.Book.done();
    end

    function value = get.Remaining(obj)
      value = obj.Book.remaining();
    end

    function value = get.Cycle(obj)
      value = obj.Book.cycle();
    end

    function run(obj, cam)
    %RUN Take the frames not yet done on a camera, then end the night.
    %   seq.run(cam) cools to 'CoolTo', takes every frame not yet done,
    %   riding out faults by 'Retries', and runs the end ('AtEnd') whatever
    %   happened. See help brelk.Sequence.
      if nargin < 2
        cam = [];
      end
      runner = brelk.internal.SequenceRunner(obj.Book);
      runner.run(cam);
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
    function obj = resume(varargin)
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
      obj = brelk.Sequence(brelk.internal.sequenceResumed(varargin{:}));
    end

    function seqs = darksFor(varargin)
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
      seqs = brelk.internal.sequenceDarks(varargin{:});
    end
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
