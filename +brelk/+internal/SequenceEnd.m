classdef SequenceEnd < handle
%SEQUENCEEND The end of a sequence's night (internal), whatever happened.
%   e = SequenceEnd(book, news, guard, retries)   for one run
%   e.finish(cam, attached, failure)  the end: the exposure under way
%        aborted, 'AtEnd' done (warm-up tried again by 'Retries', the
%        camera closed), then the state line; what the end could not do
%        returned, never raised. failure: the run's error, 'interrupted'
%        or []
%   e.interrupted(cam, attached)  run's onCleanup: the end after a Ctrl-C
%        no catch saw, when it has not run yet
%   e.say(cam, which)  what a Ctrl-C did ('first', 'again'), in one line

  properties (Access = private)
    Book = []
    News = []
    Guard = []
    Retries = []
    Opts = struct()
    Ended = false       % the end of the run has been done
    Closing = []        % what the end under way met, for its last step (conclude)
  end

  methods
    function obj = SequenceEnd(book, news, guard, retries)
      obj.Book = book;
      obj.News = news;
      obj.Guard = guard;
      obj.Retries = retries;
      obj.Opts = book.Options;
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
      opts = obj.Opts;
      try
        if ~strcmp(cam.State, 'closed')
          cam.abortExposure();  % a frame under way is not finished by the end
        end
      catch err
        skipped = brelk.internal.isInterrupt(err);
      end
      try
        obj.Book.collect(cam);
        obj.News.quietNote(cam, 'end', struct('AtEnd', opts.AtEnd));
      catch err
        skipped = skipped || brelk.internal.isInterrupt(err);
      end
      if ~strcmp(opts.AtEnd, 'none') && ~skipped
        try
          obj.Retries.attempts(cam, 'warmup', [], @(attempt, reconnected) cam.warmUp());
        catch err
          if brelk.internal.isInterrupt(err)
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
          if brelk.internal.isInterrupt(err)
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
      book = obj.Book;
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
      interrupted = ~isempty(failure) && (ischar(failure) || brelk.internal.isInterrupt(failure));
      faulted = ~isempty(failure) && ~interrupted;
      if all(book.remaining() == 0)
        state = 'done';
      elseif ~faulted && ~interrupted && ~isempty(book.Over)
        state = 'stopped';  % the night's end, or a damp sensor, came first
      elseif faulted && ~strcmp(failure.identifier, obj.Guard.Guarded)
        state = 'failed';
      else
        state = 'stopped';  % by 'OnStall' 'stop' or a Ctrl-C
      end
      book.State = state;
      fields = struct('State', state);
      if ~isempty(book.Over) && ~faulted && ~interrupted
        fields.Reason = book.Over;
        if strcmp(book.Over, 'EndAt')
          fields.EndAt = book.Bounds.EndText;
        else
          fields.Humidity = obj.Guard.Humid;
          fields.MaxHumidity = obj.Opts.MaxHumidity;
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
        if strcmp(cam.State, 'closed') && ~isempty(book.Journal)
          obj.News.noteTo(cam, book.Journal, 'state', fields);
        else
          obj.News.quietNote(cam, 'state', fields);
        end
      catch
      end
      try
        if closing.Attached
          cam.unrecord(book.Journal);
        end
      catch
      end
      if ~isempty(book.Part)
        book.Part.release();
      end
      if ~isempty(endFailure) && faulted
        warning('brelk:Sequence:endFailed', 'The end of the night failed: %s', endFailure.message);
      end
      try
        obj.News.beat(cam);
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
        info.FramesDone = sum(book.done());
        obj.News.event(cam, 'ended', sprintf('%s: the night ended %s%s, %s taken.', cam.ID, state, why, ...
                                             obj.News.framesText(sum(book.done()))), info);
      catch err
        if brelk.internal.isInterrupt(err)
          rethrow(err);
        end
      end
    end

    % Ctrl-C, which in MATLAB, and in Octave when it is a real one, no catch
    % sees: the end runs from run's onCleanup.
    function interrupted(obj, cam, attached)
      book = obj.Book;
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
      if ~isempty(book.Part)
        book.Part.release();
      end
    end

    % What a Ctrl-C did, in one line: the first stops the frames and runs
    % the end, which a second press cuts short.
    function say(obj, cam, which)
      switch which
        case 'first'
          if strcmp(obj.Opts.AtEnd, 'none')
            fprintf('Ctrl-C: %s takes no more frames; the night ends, the cooler left as it is.\n', cam.ID);
          else
            fprintf(['Ctrl-C: %s takes no more frames; its end (''AtEnd'' ''%s'') warms the sensor up now: ' ...
                     'press Ctrl-C again to skip it, leaving the cooler at its setpoint.\n'], cam.ID, obj.Opts.AtEnd);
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
  end
end
