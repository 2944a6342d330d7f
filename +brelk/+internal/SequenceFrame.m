classdef SequenceFrame < handle
%SEQUENCEFRAME One attempt at one frame of a running sequence (internal).
%   f = SequenceFrame(book, news, guard)   for one run
%   f.take(cam, s, c, index, slot, attempt, reconnected)  frame index of
%        step s in cycle c, at the wheel's slot (NaN for no move): the
%        sensor and the night asked (SensorGuard), the frame told
%        (SequenceNews), the camera readied (settings, wheel), exposed,
%        and its record counted (SequenceBook). Raises what failed; a
%        record at another slot raises brelk:Sequence:wheelMoved.

  properties (Access = private)
    Book = []
    News = []
    Guard = []
    Steps = {}          % the plan's, which does not change while it runs
    CoolTo = []
  end

  methods
    function obj = SequenceFrame(book, news, guard)
      obj.Book = book;
      obj.News = news;
      obj.Guard = guard;
      obj.Steps = book.Steps;
      obj.CoolTo = book.Options.CoolTo;
    end

    % One attempt at a frame. The wheel is read first, wherever it was left
    % (someone may have turned it), and turned to the step's slot when it is
    % elsewhere. The exposure's line names the step, index and attempt; a
    % record taken at another slot does not count, and the frame is tried
    % again.
    function take(obj, cam, s, c, index, slot, attempt, reconnected)
      book = obj.Book;
      guard = obj.Guard;
      news = obj.News;
      step = obj.Steps(s, :);
      seconds = step{2};
      if guard.blocks(cam, seconds)
        return;
      end
      news.trying(cam, s, c, index, attempt);
      try
        idle(cam);
        if reconnected && ~isempty(obj.CoolTo)
          timeout = guard.coolingTimeout(cam, false);
          guard.cooled(cam, @() cam.waitForTemperature([], timeout));
        end
        if numel(step) == 4 && ~isempty(step{4})
          settle(cam, step{4});
        end
        if ~isnan(slot) && ~(cam.FilterWheel.Position == slot)  % NaN while it turns
          cam.FilterWheel.moveTo(slot);
        end
        within = guard.inTolerance(cam);
        if guard.blocks(cam, seconds)  % the wheel, or the wait for the sensor, took its time
          return;
        end
        exposures = cam.exposuresSince(Inf);
        line = struct('Step', s, 'Index', index, 'Attempt', attempt, 'Filter', step(1), ...
                      'Seconds', seconds, 'Cycle', c);
        tag = struct('Step', s, 'Index', index, 'Attempt', attempt, 'Cycle', c);
        if ~within
          line.OutOfTolerance = true;
          tag.OutOfTolerance = true;
        end
        progress = news.exposing(cam, line, attempt);
        book.Pending = struct('Step', s, 'Index', index, 'Cycle', c, 'Before', exposures, 'Slot', slot, ...
                              'OutOfTolerance', ~within);
        cam.exposeFrame(seconds, tag, progress);
      catch err
        if ~brelk.internal.isInterrupt(err)
          try
            cam.abortExposure();  % ends it where the camera answers: its record says so
          catch
          end
        end
        book.collect(cam);
        rethrow(err);
      end
      [record, counted] = book.collect(cam);
      news.journalWritten(cam);
      if ~isempty(record) && strcmp(record.Result, 'completed') && ~counted
        book.Checks.raise('wheelMoved', 'Frame %d of step %d was taken at slot %s, not %d: the filter wheel was turned.', ...
                          index, s, book.Checks.describe(record.Slot), slot);
      end
    end
  end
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
