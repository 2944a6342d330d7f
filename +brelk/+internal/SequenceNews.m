classdef SequenceNews < handle
%SEQUENCENEWS What a running sequence tells (internal): journal, owner, watchdog.
%   n = SequenceNews(book, bounds)  for one run, on its SequenceBook and
%                           NightBounds
%   n.note(cam, what, fields)  a line of the sequence in the journal; one
%                           the journal could not take raises journalFailed
%   n.quietNote(...)        the same, the journal's failure left to the next
%   n.noteTo(cam, file, what, fields)  the same line in the journal alone
%   n.journalWritten(cam)   raises journalFailed where a line was lost
%   n.event(cam, name, message, fields)  the EventFcn told
%   n.tell(info)            the ProgressFcn told
%   n.trying(cam, s, c, index, attempt)  a frame told as it is tried:
%                           ProgressFcn, heartbeat
%   n.exposing(cam, line, attempt)  its journal line, as its exposure
%                           starts; the exposure wait's progress returned
%   n.beat(cam)             the heartbeat file rewritten
%   SequenceNews.defaultLine()  the default ProgressFcn

  properties (Access = private)
    Book = []
    Bounds = []
    Opts = struct()     % the run's options, which do not change while it runs
    Minutely = false    % the default ProgressFcn, which also tells of a long frame once a minute
    NextLine = 60       % a frame's seconds at which ProgressFcn hears of it next
    BeatFailed = false  % the heartbeat could not be written, and this was said
  end

  methods (Static)
    function fcn = defaultLine()
      fcn = @progressLine;
    end
  end

  methods
    function obj = SequenceNews(book, bounds)
      obj.Book = book;
      obj.Bounds = bounds;
      obj.Opts = book.Options;
      fcn = book.Options.ProgressFcn;
      obj.Minutely = ~isempty(fcn) && strcmp(func2str(fcn), 'progressLine');
    end

    % A line of the sequence in the journal (and the LogFile): a journal
    % that could not be written stops the night, whose frames it could not
    % give back to resume.
    function note(obj, cam, what, fields)
      obj.quietNote(cam, what, fields);
      obj.journalWritten(cam);
    end

    function quietNote(obj, cam, what, fields)
      obj.Book.Pending = [];
      cam.note('sequence', withWhat(what, fields));
    end

    % A line of the sequence in the journal alone, for the camera closed.
    function noteTo(~, cam, file, what, fields)
      cam.noteTo(file, 'sequence', withWhat(what, fields));
    end

    function journalWritten(obj, cam)
      book = obj.Book;
      if isempty(book.Part)
        return;
      end
      reason = book.Part.failure(cam);
      if ~isempty(reason)
        obj.event(cam, 'journalFailed', sprintf('%s: writing the journal %s failed: %s. No more frames are taken.', ...
                                                cam.ID, book.Journal, reason), ...
                  struct('Journal', book.Journal, 'Reason', reason));
        book.Checks.raise('journalFailed', ['Writing the journal %s failed: %s. No more frames are taken, since ' ...
                                            'resume could not know of them.'], book.Journal, reason);
      end
    end

    % The owner told: EventFcn with the event's struct. Its error is a
    % warning, and the night goes on.
    function event(obj, cam, name, message, fields)
      fcn = obj.Opts.EventFcn;
      if isempty(fcn)
        return;
      end
      utc = obj.stamp(cam);
      info = struct('Event', name, 'UTC', utc, 'Camera', cam.ID, 'Message', message);
      names = fieldnames(fields);
      for k = 1:numel(names)
        info.(names{k}) = fields.(names{k});
      end
      try
        fcn(info);
      catch err
        if strcmp(err.identifier, 'Octave:interrupt')
          rethrow(err);
        end
        warning('brelk:Sequence:eventFcnFailed', 'EventFcn raised an error on ''%s'': %s', name, err.message);
      end
    end

    % The heartbeat file, rewritten whole (beside it, then renamed over it):
    % one JSON object a watchdog outside MATLAB reads.
    function beat(obj, cam)
      file = obj.Opts.Heartbeat;
      if isempty(file)
        return;
      end
      book = obj.Book;
      left = sum(book.remaining());
      if isinf(left)
        left = NaN;  % no end but 'EndAt': null
      end
      utc = obj.stamp(cam);
      beat = struct('UTC', utc, 'Camera', cam.ID, 'State', book.State, 'FramesDone', sum(book.done()), ...
                    'FramesLeft', left, 'Cycle', book.cycle(), 'Temperature', book.Reading(1), ...
                    'Power', book.Reading(2));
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

    function trying(obj, cam, s, c, index, attempt)
      if ~isempty(obj.Opts.ProgressFcn)
        obj.tell(obj.frameInfo(cam, s, c, index, attempt));
      end
      if ~isempty(obj.Opts.Heartbeat)
        obj.beat(cam);
      end
    end

    function progress = exposing(obj, cam, line, attempt)
      obj.note(cam, 'frame', line);
      progress = [];
      if obj.Minutely
        progress = obj.duringFrame(cam, line.Step, line.Cycle, line.Index, attempt);
      end
    end

    function tell(obj, info)
      progress = obj.Opts.ProgressFcn;
      if isempty(progress)
        return;
      end
      try
        progress(info);
      catch err
        if strcmp(err.identifier, 'Octave:interrupt')
          rethrow(err);
        end
        warning('brelk:Sequence:progressFcnFailed', 'ProgressFcn raised an error: %s', err.message);
      end
    end

    function text = framesText(~, count)
      if isinf(count)
        text = 'frames until ''EndAt''';
      elseif count == 1
        text = '1 frame';
      else
        text = sprintf('%d frames', count);
      end
    end
  end

  methods (Access = private)
    % The exposure wait's progress function for a frame: the default
    % ProgressFcn tells of a long frame once a minute of camera time. A
    % ProgressFcn of the user's is called as each frame is tried, and only
    % then, as scripts rely on.
    function progress = duringFrame(obj, cam, s, c, index, attempt)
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

    % The camera's clock as UTC text, '' where it cannot be read.
    function utc = stamp(obj, cam)
      utc = '';
      try
        utc = obj.Bounds.iso(cam.utcNow());
      catch
      end
    end

    function info = frameInfo(obj, cam, s, c, index, attempt)
      book = obj.Book;
      steps = book.Steps;
      seconds = [steps{:, 2}]';
      counts = [steps{:, 3}]';
      left = sum(book.remaining() .* seconds);
      if isfinite(book.Bounds.End)
        left = min(left, max(book.Bounds.End - cam.utcNow(), 0));
      end
      info = struct('ID', cam.ID, 'Operation', 'sequence', 'Step', s, 'Filter', {steps{s, 1}}, ...
                    'Frame', index, 'Count', counts(s), 'Seconds', seconds(s), 'Attempt', attempt, ...
                    'Cycle', c, 'Cycles', obj.Opts.Repeat, ...
                    'FramesDone', sum(book.done()), 'FramesTotal', sum(counts) * obj.Opts.Repeat, 'TimeLeft', left);
    end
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
  else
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
  end
  fprintf('%s\n', line);
  if exist('OCTAVE_VERSION', 'builtin')
    fflush(stdout);  % a night's log file shows each frame as it starts
  end
end

function line = withWhat(what, fields)
  line = struct('What', what);
  names = fieldnames(fields);
  for k = 1:numel(names)
    line.(names{k}) = fields.(names{k});
  end
end

% Seconds as h:mm:ss.
function text = hours(seconds)
  seconds = round(seconds);
  text = sprintf('%d:%02d:%02d', floor(seconds / 3600), mod(floor(seconds / 60), 60), mod(seconds, 60));
end
