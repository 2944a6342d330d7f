classdef Exposure < handle
%EXPOSURE The exposure under way on a camera, and the record of each (internal).
%   The toolbox has no function that tells whether an exposure still runs:
%   a single exposure is over when its whole time has passed on the clock,
%   and not a moment before, so that the next one is accepted. Live
%   exposure runs until it is stopped. Times are raw clock readings.
%
%   Records holds one element per exposure started, as the camera made it
%   when it started (see brelk.Camera's Exposures), with its Elapsed and
%   Result ('completed', 'aborted' or 'failed') set as it ends. Its fields
%   are named here only: Exposure.fields(), Exposure.record(...). Finisher,
%   set by the camera, completes a record then: [record, failure] =
%   finisher(record, looking, tag) adds the temperature at the end (read
%   then, or, when the end is seen by looking at a property, the latest
%   reading) and writes it to the camera's record on disk, with the fields
%   of tag added to the line; a tagged exposure (a sequence's frame) counts
%   completed only where the camera still answers as the session that
%   started it, else it is 'failed' and failure the camera's error, raised
%   once the record is kept.
%
%   Tag: a struct of fields the next exposure's line on disk carries
%   (Step, Index, Attempt of a sequence's frame), set just before it
%   starts; it goes with that exposure and is cleared as it starts.

  properties
    Finisher = []
    Tag = []            % fields for the next exposure's line on disk, [] for none
  end

  properties (SetAccess = private)
    State = 'idle'      % 'idle', 'exposing' or 'live'
    Start = NaN         % when the single exposure started
    Duration = NaN      % its seconds, as the camera exposes them
    Percent = 0         % how far it got: 100 when it ran its time
    Count = 0           % how many records there are
  end

  properties (Dependent, SetAccess = private)
    Records             % a column struct array, once there is one
  end

  properties (Access = private)
    Current = []        % the record of the exposure under way
    CurrentTag = []     % its Tag
    % The records, in an array grown by doubling and taken out of the
    % property while one is added: an element written in place in a
    % property copies the whole array in Octave, and so would a grown one.
    Kept = []
  end

  methods
    function value = get.Records(obj)
      value = obj.Kept;
      if numel(value) > obj.Count
        value = value(1:obj.Count, 1);
      end
    end

    function record = recordAt(obj, k)
    %RECORDAT The k-th record (without the whole list).
      record = obj.Kept(k);
    end

    function started(obj, t, seconds, record)
    %STARTED The exposure of seconds started at t; record as it starts.
      obj.State = 'exposing';
      obj.Start = t;
      obj.Duration = seconds;
      obj.Percent = 0;
      obj.Current = record;
      obj.CurrentTag = obj.Tag;
      obj.Tag = [];
    end

    function failed(obj, record)
    %FAILED An exposure that could not be started, recorded as failed.
      obj.Current = record;
      obj.CurrentTag = obj.Tag;
      obj.Tag = [];
      obj.ended(0, 'failed', false);
    end

    function state = at(obj, t, looking)
    %AT The state at the raw time t: a single exposure whose time has passed
    %   is over. looking (default false): only a property is read, so the
    %   record's end takes no reading of the camera.
      % Within a nanosecond: a clock advanced by pieces reaches the end a
      % rounding short of it, which no camera unit (1 us) can tell.
      if strcmp(obj.State, 'exposing') && t >= obj.Start + obj.Duration - 1e-9
        obj.State = 'idle';
        obj.Percent = 100;
        obj.ended(obj.Duration, 'completed', nargin > 2 && looking);
      end
      state = obj.State;
    end

    function percent = percentAt(obj, t, looking)
      if strcmp(obj.at(t, nargin > 2 && looking), 'exposing')
        percent = share(t, obj.Start, obj.Duration);
      else
        percent = obj.Percent;
      end
    end

    function aborted(obj, t)
      obj.Percent = obj.percentAt(t);
      if strcmp(obj.State, 'exposing')
        obj.ended(t - obj.Start, 'aborted', false);
      end
    end

    function lost(obj, t)
    %LOST The camera was opened anew: an exposure under way is gone, even
    %   when its time passed while the camera could not be reached.
      if strcmp(obj.State, 'exposing')
        obj.Percent = share(t, obj.Start, obj.Duration);
        obj.ended(min(t - obj.Start, obj.Duration), 'failed', false);
      end
      obj.State = 'idle';
    end

    function live(obj, on)
      if on
        obj.State = 'live';
      else
        obj.State = 'idle';
      end
    end

    function [done, s, interval, info, pending] = step(obj, s, t)
    %STEP One poll of the wait for the exposure's end: polled at least each
    %   second, for progress, and at its end exactly.
      done = ~strcmp(obj.at(t), 'exposing');
      percent = obj.Percent;
      if ~done
        percent = share(t, obj.Start, obj.Duration);
      end
      info = struct('PercentCompleted', percent, 'Duration', obj.Duration, ...
                    'TimeLeft', obj.Duration * (100 - percent) / 100);
      interval = min(1, obj.Start + obj.Duration - t);
      if nargout > 4
        pending = sprintf('the exposure is %.0f%% done', percent);
      end
    end
  end

  methods (Static)
    function names = fields()
    %FIELDS The names of an exposure's record, in their order: the one
    %   place they are written.
      names = recordNames();
    end

    function record = record(varargin)
    %RECORD The record of an exposure as it starts: record(start, time,
    %   duration, filter, slot, temperature, setpoint, power, gain, offset,
    %   roi); no arguments give one of the fields' classes.
      if nargin == 0
        values = {'', NaN, NaN, NaN, '', '', NaN, NaN, NaN, NaN, NaN, [], [], []};
      else
        [start, time, duration, filter, slot, temperature, setpoint, power, gain, offset, roi] = varargin{:};
        values = {start, time, duration, NaN, '', filter, slot, temperature, NaN, setpoint, power, gain, offset, roi};
      end
      record = cell2struct(values, recordNames(), 2);
    end
  end

  methods (Access = private)
    function ended(obj, elapsed, result, looking)
      record = obj.Current;
      tag = obj.CurrentTag;
      obj.Current = [];
      obj.CurrentTag = [];
      obj.State = 'idle';
      record.Elapsed = elapsed;
      record.Result = result;
      failure = [];
      if ~isempty(obj.Finisher)
        [record, failure] = obj.Finisher(record, looking, tag);
      end
      kept = obj.Kept;
      obj.Kept = [];
      n = obj.Count + 1;
      if n == 1
        kept = record;
      else
        if n > numel(kept)
          kept(2 * numel(kept), 1) = kept(1);  % the new half, filled as records come
        end
        kept(n, 1) = record;
      end
      obj.Kept = kept;
      obj.Count = n;
      if ~isempty(failure)
        rethrow(failure);
      end
    end
  end
end

% How far an exposure of duration seconds started at start is at t, in
% percent.
function percent = share(t, start, duration)
  percent = min(100, max(0, 100 * (t - start) / duration));
end

% The record's fields, for fields() and record(): a static method named
% through the package from a method costs Octave a search of the path.
function names = recordNames()
  names = {'Start', 'Time', 'Duration', 'Elapsed', 'Result', 'Filter', 'Slot', 'TemperatureStart', ...
           'TemperatureEnd', 'Setpoint', 'CoolerPower', 'Gain', 'Offset', 'ROI'};
end
