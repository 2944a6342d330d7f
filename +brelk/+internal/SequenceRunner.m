classdef SequenceRunner < handle
%SEQUENCERUNNER One run of a sequence on a camera (internal): the frames.
%   r = SequenceRunner(book)  the run's parts made on the sequence's
%        SequenceBook: NightBounds, SequenceNews, SensorGuard,
%        SequenceRetries, SequenceFrame, SequenceEnd
%   r.run(cam)   the plan checked against the camera, the journal taken,
%        the night's start waited for and the sensor cooled, every frame
%        not yet done taken cycle by cycle, then the end (SequenceEnd)
%   r.cool(cam)  the cooling to 'CoolTo', tried again by 'Retries'

  properties (Access = private)
    Book = []
    Opts = struct()
    Bounds = []
    News = []
    Guard = []
    Retries = []
    Frame = []
    End = []
  end

  methods
    function obj = SequenceRunner(book)
      obj.Book = book;
      obj.Opts = book.Options;
      obj.Bounds = brelk.internal.NightBounds(book);
      obj.News = brelk.internal.SequenceNews(book, obj.Bounds);
      obj.Guard = brelk.internal.SensorGuard(book, obj.News, obj.Bounds);
      obj.Retries = brelk.internal.SequenceRetries(book, obj.News, obj.Guard);
      obj.Frame = brelk.internal.SequenceFrame(book, obj.News, obj.Guard);
      obj.End = brelk.internal.SequenceEnd(book, obj.News, obj.Guard, obj.Retries);
    end

    function run(obj, cam)
      book = obj.Book;
      news = obj.News;
      checks = book.Checks;
      if ~(isa(cam, 'brelk.Camera') && isscalar(cam))
        checks.raise('invalidValue', 'run needs the brelk.Camera to run on: seq.run(cam).');
      end
      if strcmp(book.State, 'running')
        checks.raise('invalidOperation', 'This sequence is running already.');
      end
      if strcmp(cam.State, 'closed')
        camera = brelk.internal.Checks('Camera');
        camera.raise('closed', '%s has been closed.', cam.ID);
      end
      slots = obj.slotsOn(cam);
      obj.sameCamera(cam);
      bounds = obj.Bounds.resolve(cam);
      obj.Guard.humidityOn(cam);
      part = book.Part;
      attached = false;
      if ~isempty(part)
        tookOver = part.acquire(checks);
        try
          % Another sequence made on the journal may have run it since.
          if book.Fresh && brelk.internal.Journal.holdsPlan(book.Journal)
            checks.raise('invalidValue', ['The journal %s holds a sequence already: brelk.Sequence.resume(''%s'') ' ...
                                          'goes on with it; give another file for a new one.'], book.Journal, book.Journal);
          end
          attached = cam.record(book.Journal);
        catch err
          part.release();
          rethrow(err);
        end
      end
      book.State = 'running';
      book.Bounds = bounds;
      book.Over = '';
      % Ctrl-C in MATLAB is caught by no catch: the end runs from here then.
      guard = onCleanup(@() obj.End.interrupted(cam, attached));
      failure = [];
      try
        if ~isempty(part) && ~isempty(tookOver)
          for k = 1:numel(tookOver)
            news.note(cam, 'lock', tookOver(k));
          end
        end
        news.note(cam, 'plan', brelk.internal.Journal.planFields(book.Steps, ...
                  brelk.internal.SequencePlan.journalOptions(book.Options), wheelNames(cam)));
        book.Fresh = false;
        news.note(cam, 'state', struct('State', 'running'));
        book.Reading = [NaN NaN];
        sensor = obj.Guard;
        if sensor.Watches
          cam.watch(@(temperature, power) sensor.watched(cam, temperature, power));
        else
          cam.watch([]);  % nothing to hear of each reading: a frame's calls are the night's cost
        end
        news.beat(cam);
        left = sum(book.remaining());
        news.event(cam, 'started', sprintf('%s: the night began, %s.', cam.ID, news.framesText(left)), ...
                   struct('FramesLeft', left, 'StartAt', bounds.StartText, 'EndAt', bounds.EndText));
        obj.work(cam, slots);
      catch err
        failure = err;
        if brelk.internal.isInterrupt(err)
          obj.End.say(cam, 'first');
        end
      end
      endFailure = obj.End.finish(cam, attached, failure);
      clear guard;
      if ~isempty(failure)
        rethrow(failure);
      elseif ~isempty(endFailure)
        rethrow(endFailure);
      end
    end

    function cool(obj, cam)
      opts = obj.Opts;
      guard = obj.Guard;
      timeout = guard.coolingTimeout(cam, true);
      obj.Retries.attempts(cam, 'cooling', [], @(attempt, reconnected) guard.cooled(cam, ...
                           @() cam.coolTo(opts.CoolTo, 'Rate', opts.CoolingRate, 'Timeout', timeout)));
    end
  end

  methods (Access = private)
    % The slot of each step's filter on the camera's wheel, NaN for none,
    % and each step's time in whole camera units: the whole plan is checked
    % before anything is sent.
    function slots = slotsOn(obj, cam)
      checks = obj.Book.Checks;
      wheel = cam.FilterWheel;
      slots = NaN(size(obj.Book.Steps, 1), 1);
      for k = 1:numel(slots)
        seconds = obj.Book.Steps{k, 2};
        if round(seconds * cam.ExposureUnit) < 1
          checks.raise('invalidValue', 'Step %d''s seconds must be at least one camera unit of %s (%g s), not %g.', ...
                       k, cam.ID, 1 / cam.ExposureUnit, seconds);
        end
        filter = obj.Book.Steps{k, 1};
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

    % A resumed night goes on with the camera and wheel names its journal
    % was written with, unless 'AnyCamera' said otherwise.
    function sameCamera(obj, cam)
      expected = obj.Book.Expected;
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
        obj.Book.Checks.raise('invalidValue', ['The journal %s was written %s: resume it with ''AnyCamera'', true ' ...
                                               'to go on all the same.'], obj.Book.Journal, strjoin(differs, ' and '));
      end
    end

    function work(obj, cam, slots)
      book = obj.Book;
      opts = obj.Opts;
      bounds = book.Bounds;
      if ~any(book.remaining() > 0)
        return;
      end
      if cam.utcNow() >= bounds.End
        obj.Bounds.ended(cam, 'passed');  % nothing to do: not even the cooling
        return;
      end
      cooled = false;
      if bounds.Start > cam.utcNow()
        cooled = obj.Bounds.waitForStart(cam, obj.News, obj);
      end
      if ~isempty(opts.CoolTo) && ~cooled
        obj.cool(cam);
      end
      % Cycle by cycle, each step's frames in turn: the filters interleave
      % through the night, and a resumed night goes on in its cycle.
      frame = obj.Frame;
      c = book.firstOpen();
      while c <= opts.Repeat && isempty(book.Over)
        for s = 1:size(book.Steps, 1)
          index = book.nextFrame(s, c);
          while ~isempty(index) && isempty(book.Over)
            obj.Retries.attempts(cam, 'frame', [s index], ...
                                 @(attempt, reconnected) frame.take(cam, s, c, index, slots(s), attempt, reconnected));
            index = book.nextFrame(s, c);
          end
          if ~isempty(book.Over)
            break;
          end
        end
        c = c + 1;
      end
    end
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
