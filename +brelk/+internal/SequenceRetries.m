classdef SequenceRetries < handle
%SEQUENCERETRIES One thing a running sequence does, tried again (internal).
%   r = SequenceRetries(book, news, guard)   for one run
%   r.attempts(cam, what, frame, action)  action(attempt, reconnected)
%       tried 1 + 'Retries' times while it fails with what a retry can
%       mend; what is 'cooling', 'frame' or 'warmup', frame [step index]
%       or [] for none. Each retry is noted and told, comes after
%       'RetryPause', and after a reconnect where the camera dropped out
%       or was reset.

  properties (Access = private)
    Book = []
    News = []
    Guard = []
    Opts = struct()
  end

  methods
    function obj = SequenceRetries(book, news, guard)
      obj.Book = book;
      obj.News = news;
      obj.Guard = guard;
      obj.Opts = book.Options;
    end

    % One thing to do, tried 1 + Retries times: action(attempt, reconnected)
    % raises when it fails. A retry comes after RetryPause, and after a
    % reconnect while the camera has not answered since it dropped out or
    % was reset (it answers again, but as a camera just opened).
    function attempts(obj, cam, what, frame, action)
      opts = obj.Opts;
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
            obj.News.note(cam, 'retry', line);
            obj.News.event(cam, 'retry', sprintf('%s: %s failed (%s); try %d of %d.', cam.ID, doing(what, frame), ...
                                                 last.message, attempt, opts.Retries + 1), retry);
            cam.rest(opts.RetryPause);
            if stale
              cam.reconnect();
              stale = false;
              reconnected = true;
              obj.News.event(cam, 'reconnect', sprintf('%s was opened again after it %s.', cam.ID, lostText(last)), ...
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
          if ~isempty(obj.Guard.Guarded)
            rethrow(err);  % a stall or a cooling timeout that stops the run
          end
          last = err;
          stale = stale || lost;
        end
      end
      rethrow(last);
    end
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
