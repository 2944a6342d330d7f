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
%   are named here only: Exposure.fields(), Exposure.record(...). As an
%   exposure ends, its record gets the temperature at the end (read then,
%   or, when the end is seen by looking at a property, the latest reading)
%   and is written to the camera's record on disk, with the fields of its
%   tag added to the line; a tagged exposure (a sequence's frame) counts
%   completed only where the camera still answers as the session that
%   started it, else it is 'failed' and the camera's error is raised once
%   the record is kept.
%
%   It starts, waits for, aborts and runs live exposures through the Device,
%   Checks, Cooler, Settings and Waiter of its camera, given when it is
%   made; a test can give it a stand-in Device.
%
%   Tag: a struct of fields the next exposure's line on disk carries
%   (Step, Index, Attempt of a sequence's frame), set just before it
%   starts; it goes with that exposure and is cleared as it starts.

  properties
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
    Device = []
    Checks = []
    Cooler = []
    Settings = []
    Waiter = []
  end

  methods
    function obj = Exposure(device, checks, cooler, settings, waiter)
      if nargin == 0
        return;
      end
      obj.Device = device;
      obj.Checks = checks;
      obj.Cooler = cooler;
      obj.Settings = settings;
      obj.Waiter = waiter;
    end

    function begin(obj, seconds, wheel)
    %BEGIN Starts an exposure of seconds (ExposureTime set where it
    %   differs), refused while one runs or the wheel (the camera's
    %   FilterWheel, [] without one) turns; its record is made as it starts.
      device = obj.Device;
      checks = obj.Checks;
      settings = obj.Settings;
      [seconds, asked] = settings.prepare(checks, 'ExposureTime', seconds, 'The exposure time');
      state = obj.at(device.now(checks));
      if ~strcmp(state, 'idle')
        checks.raise('invalidOperation', 'Cannot start an exposure: %s is %s.', device.ID, state);
      end
      slot = NaN;
      filter = '';
      if ~isempty(wheel)
        [slot, filter] = wheel.where(checks);
        if isnan(slot)
          checks.raise('invalidOperation', 'Cannot start an exposure: the filter wheel of %s is turning.', device.ID);
        end
      end
      [temperature, power] = obj.Cooler.read(device, checks);
      setpoint = obj.Cooler.setpoint();
      if isempty(setpoint)
        setpoint = NaN;
      end
      values = settings.Values;
      record = newRecord(device.utc(device.Time), device.since(device.Time), asked, filter, slot, ...
                         temperature, setpoint, power, values.Gain, values.Offset, values.ROI);
      try
        if isempty(values.ExposureTime) || values.ExposureTime ~= seconds  % isequal: far more dear
          settings.write(device, checks, 'ExposureTime', seconds);
        end
        device.startExposure(checks);
      catch err
        obj.failed(record);
        rethrow(err);
      end
      % Timed from after the call returned: never shorter than the camera's.
      t = device.now(checks);
      record.Start = device.utc(t);
      record.Time = device.since(t);
      obj.started(t, seconds, record);
      device.note('state', struct('Part', 'exposure', 'State', 'exposing', 'Duration', seconds), t, true);
    end

    function wait(obj, timeout, progress)
    %WAIT Until the exposure's time has passed; refused in live view. A
    %   camera that stops answering meanwhile did not take it, whatever the
    %   clock says when it is next read.
      device = obj.Device;
      state = obj.at(device.now(obj.Checks));
      if strcmp(state, 'live')
        obj.Checks.raise('invalidOperation', '%s is in live view, which runs until stopLive.', device.ID);
      end
      if strcmp(state, 'exposing')
        try
          obj.Waiter.wait(obj.Checks, 'exposure', @(s, t) obj.step(s, t), [], timeout, progress);
        catch err
          if strcmp(err.identifier, 'brelk:Camera:notConnected')
            obj.lost(device.Time);
          end
          rethrow(err);
        end
      end
    end

    function expose(obj, seconds, args, wheel)
    %EXPOSE begin, then wait, with the options args 'Timeout' and
    %   'ProgressFcn' (brelk.Camera's expose).
      opts = obj.Checks.options({
        'Timeout',     Inf, 'seconds'
        'ProgressFcn', obj.Waiter.ProgressFcn, 'progress'}, args);
      obj.begin(seconds, wheel);
      obj.wait(opts.Timeout, opts.ProgressFcn);
    end

    function frame(obj, seconds, tag, progress, wheel)
    %FRAME An exposure begun and waited for whose line on disk carries the
    %   fields of tag (see Tag); progress: the wait's ProgressFcn.
      obj.Tag = tag;
      try
        obj.begin(seconds, wheel);
        obj.wait(Inf, progress);
      catch err
        obj.Tag = [];
        rethrow(err);
      end
      obj.Tag = [];
    end

    function abort(obj)
      t = obj.Device.now(obj.Checks);
      if strcmp(obj.at(t), 'exposing')
        obj.Device.stopExposure(obj.Checks);
        obj.aborted(t);
      end
    end

    function startLive(obj)
      state = obj.at(obj.Device.now(obj.Checks));
      if strcmp(state, 'live')
        return;
      end
      if ~strcmp(state, 'idle')
        obj.Checks.raise('invalidOperation', 'Cannot start live exposure: %s is %s.', obj.Device.ID, state);
      end
      obj.Device.startLive(obj.Checks);
      obj.live(true);
      obj.Device.note('state', struct('Part', 'exposure', 'State', 'live'));
    end

    function stopLive(obj)
      if strcmp(obj.State, 'live')
        obj.Device.stopLive(obj.Checks);
        obj.live(false);
        obj.Device.note('state', struct('Part', 'exposure', 'State', 'idle'));
      end
    end

    function [count, record] = since(obj, before, open)
    %SINCE How many records there are, and the one after the first before
    %   of them ([] with none), as the camera open (or not) tells them.
      if open
        obj.look();
      end
      count = obj.Count;
      record = [];
      if count > before
        record = obj.Kept(before + 1);
      end
    end

    function value = list(obj, open)
    %LIST The records as brelk.Camera's Exposures gives them.
      if open
        obj.look();
      end
      value = obj.Records;
      if isempty(value)
        value = newRecord();
        value = value([]);
      end
    end

    function value = get.Records(obj)
      value = obj.Kept;
      if numel(value) > obj.Count
        value = value(1:obj.Count, 1);
      end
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

    function percent = percentNow(obj, open)
    %PERCENTNOW brelk.Camera's PercentCompleted: as the clock tells while the
    %   camera is open, else where the last exposure ended.
      percent = obj.Percent;
      if open
        percent = obj.percentAt(obj.Device.now(obj.Checks), true);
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
      % While it runs, at()'s own test without its call: each poll pays for
      % a call and for every property read.
      start = obj.Start;
      duration = obj.Duration;
      done = ~strcmp(obj.State, 'exposing') || t >= start + duration - 1e-9;
      if done
        done = ~strcmp(obj.at(t), 'exposing');
      end
      if done
        percent = obj.Percent;
      else
        percent = min(100, max(0, 100 * (t - start) / duration));
      end
      info = struct('PercentCompleted', percent, 'Duration', duration, 'TimeLeft', duration * (100 - percent) / 100);
      interval = min(1, start + duration - t);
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
      record = newRecord(varargin{:});
    end
  end

  methods (Access = private)
    % An exposing state that the clock may have ended, seen by reading a
    % property (no camera call for the record's end).
    function look(obj)
      if strcmp(obj.State, 'exposing')
        obj.at(obj.Device.now(obj.Checks), true);
      end
    end

    % A record completed as its exposure ends, and written to the record on
    % disk with the fields of tag; failure: the camera's error where a
    % tagged exposure's camera does not answer as the session that took it
    % (one reset meanwhile took the frame with it).
    function [record, failure] = finish(obj, record, looking, tag)
      failure = [];
      device = obj.Device;
      if looking
        record.TemperatureEnd = obj.Cooler.latest();
      elseif ~strcmp(record.Result, 'failed')
        try
          record.TemperatureEnd = obj.Cooler.read(device, obj.Checks);
        catch
        end
      end
      line = record;
      if ~isempty(tag)
        if strcmp(record.Result, 'completed')
          try
            device.answers(obj.Checks);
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
      device.note('exposure', line);
    end

    function ended(obj, elapsed, result, looking)
      record = obj.Current;
      tag = obj.CurrentTag;
      obj.Current = [];
      obj.CurrentTag = [];
      obj.State = 'idle';
      record.Elapsed = elapsed;
      record.Result = result;
      [record, failure] = obj.finish(record, looking, tag);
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

% The record of an exposure as it starts: newRecord(start, time, duration,
% filter, slot, temperature, setpoint, power, gain, offset, roi); none: one
% of the fields' classes.
function record = newRecord(varargin)
  if nargin == 0
    values = {'', NaN, NaN, NaN, '', '', NaN, NaN, NaN, NaN, NaN, [], [], []};
  else
    [start, time, duration, filter, slot, temperature, setpoint, power, gain, offset, roi] = varargin{:};
    values = {start, time, duration, NaN, '', filter, slot, temperature, NaN, setpoint, power, gain, offset, roi};
  end
  record = cell2struct(values, recordNames(), 2);
end

% The record's fields, for fields() and record(): a static method named
% through the package from a method costs Octave a search of the path.
function names = recordNames()
  names = {'Start', 'Time', 'Duration', 'Elapsed', 'Result', 'Filter', 'Slot', 'TemperatureStart', ...
           'TemperatureEnd', 'Setpoint', 'CoolerPower', 'Gain', 'Offset', 'ROI'};
end
