classdef Waiter < handle
%WAITER The one wait engine of the layer (internal).
%   Every wait of a brelk.Camera and its FilterWheel (cooling, warming, the
%   wheel, exposures, pauses) is a call of wait: it polls a step function,
%   pauses between polls, reports progress and ends by the step's own end or
%   by its timeout. It reads the time from the camera's Connection, which
%   checks every reading, so that a broken clock ends a wait with an error.

  properties
    ProgressFcn = []    % for the waits that are given none of their own
    Between = []        % what every wait does between its polls, unless given its own
  end

  properties (Access = private)
    Conn                % the camera's clock
    Pause               % the 'Pause' option
  end

  properties (Constant)
    % The least a wait pauses, and the margin within which a timeout counts
    % as reached: a shorter pause may not move a clock at all.
    Quantum = 1e-6
  end

  methods
    function obj = Waiter(conn, pause)
    %WAITER Waits with pause on the clock of conn. Progress is reported by
    %   the default ProgressFcn until it is set.
      obj.Conn = conn;
      obj.Pause = pause;
      obj.ProgressFcn = @progressLine;
    end

    function info = wait(obj, checks, operation, step, state, timeout, progress, between)
    %WAIT The one polling loop: wait(checks, operation, step, state, timeout, progress, between).
    %   Calls [done, state, interval, info, pending] = step(state, t) with t
    %   the raw time of the poll, until done, the next poll due interval
    %   seconds after t (never past the timeout) whatever the poll's work
    %   took, so that the polls keep their schedule; the text of what is still
    %   pending is asked for only at the timeout. The step reads the camera
    %   and may raise its own error; it threads its state through. A step
    %   that ends the wait otherwise than by reaching its end returns done
    %   with info.Outcome saying how ('stalled'), and info.Raise, where the
    %   wait ends in an error, as {mnemonic, message}. After every poll
    %   progress(info) is called, unless progress is [], with info completed
    %   by ID, Operation, Elapsed (0 on the first poll), Done and Outcome
    %   ('' while the wait goes on, then 'done', 'stalled', 'timed out' or
    %   'failed'); a wait that ends in an error reports once more, with the
    %   Outcome. An error there is shown as a warning and the wait goes on.
    %   Then between(t, checks) (not given: Between), unless it is [], does what
    %   is due whatever is waited for (the camera's temperature readings,
    %   their errors the waiting component's) and returns the seconds until
    %   it is due again: the pause does not pass then, and between is not
    %   called before. When the timeout has passed and the step is not done,
    %   raises timeout with the step's pending text; when a pause leaves
    %   the clock where it was (a 'Clock' without its 'Pause'),
    %   invalidOperation. Returns the info of the last poll.
      % What the loop uses, read once: a property read costs each poll.
      conn = obj.Conn;
      pauseFcn = obj.Pause;
      quantum = obj.Quantum;
      id = conn.ID;
      start = conn.now(checks);
      t = start;
      due = Inf;                 % when between is due next
      if nargin < 8
        between = obj.Between;
      end
      if ~isempty(between)
        due = -Inf;
      end
      info = struct('ID', id, 'Operation', operation, 'Elapsed', 0, 'Done', false, 'Outcome', '');
      reported = false;          % the end was reported
      reporting = ~isempty(progress);
      try
        while true
          % The step says what is still pending only when the timeout is up.
          elapsed = t - start;
          remaining = timeout - elapsed;
          if remaining < quantum
            [done, state, interval, info, pending] = step(state, t);
          else
            [done, state, interval, info] = step(state, t);
          end
          raising = {};
          if isfield(info, 'Raise')
            raising = info.Raise;
            info = rmfield(info, 'Raise');
          end
          reported = done;
          % Completed where it is reported or returned: a wait with no
          % ProgressFcn spends nothing on it until its end.
          if done || reporting
            info.ID = id;
            info.Operation = operation;
            info.Elapsed = elapsed;
            info.Done = done && isempty(raising);
            if ~done
              info.Outcome = '';
            elseif ~isfield(info, 'Outcome')
              info.Outcome = 'done';
            end
            if reporting
              report(checks, progress, info);
            end
          end
          if ~isempty(raising)
            checks.raise(raising{:});
          end
          if t >= due - quantum
            due = t + between(t, checks);
          end
          interval = min(interval, due - t);
          if done
            return;
          end
          if remaining < quantum
            info.Outcome = 'timed out';
            reported = true;
            if reporting
              report(checks, progress, info);
            end
            checks.raise('timeout', '%s: after %g s, %s.', id, timeout, pending);
          end
          % The next poll is due interval after this one was read, so that
          % the poll's work (a temperature reading, a progress report) does
          % not push the schedule back: the pause is what is left of it.
          next = t + min(interval, remaining);
          before = conn.now(checks);
          try
            pauseFcn(max(quantum, next - before));
          catch err
            if strcmp(err.identifier, 'Octave:interrupt')
              rethrow(err);
            end
            checks.raise('invalidOperation', '%s: the ''Pause'' function raised an error: %s', id, err.message);
          end
          t = conn.now(checks);
          if t == before
            checks.raise('invalidOperation', ...
                         '%s: the clock did not move while waiting: give ''Pause'' with ''Clock''.', id);
          end
        end
      catch err
        % Every other end is an error: reported as failed, with what the
        % last poll saw; a Ctrl-C is the user's own end.
        if ~reported && ~isempty(progress) && ~strcmp(err.identifier, 'Octave:interrupt')
          info.ID = id;
          info.Operation = operation;
          info.Elapsed = conn.Last - start;   % when it failed; the rest as last seen
          info.Done = false;
          info.Outcome = 'failed';
          report(checks, progress, info);
        end
        rethrow(err);
      end
    end
  end

  methods
    function rest(obj, checks, seconds)
    %REST Lets seconds pass on the clock, doing what is due between polls
    %   as every wait does; after one of those fails, the rest of the pause
    %   passes without them: what it waits for may be a camera that does
    %   not answer.
      ends = obj.Conn.now(checks) + seconds;
      between = obj.Between;
      obj.wait(checks, 'pause', @(s, t) resting(s, t, ends), [], Inf, [], @(t, checks) tolerant(between, t, checks));
    end
  end
end

% The step of a wait that only lets time pass.
function [done, s, interval, info, pending] = resting(s, t, ends)
  done = t >= ends;
  interval = ends - t;
  info = struct();
  pending = 'the pause is not over';
end

% What is due between the polls of a pause: after it fails once, nothing.
function next = tolerant(between, t, checks)
  try
    next = between(t, checks);
  catch err
    if strcmp(err.identifier, 'Octave:interrupt')
      rethrow(err);
    end
    next = Inf;
  end
end

% A ProgressFcn that fails is the user's fault, not the camera's: the wait
% goes on, as MATLAB's timers go on after a callback's error.
function report(checks, progress, info)
  try
    progress(info);
  catch err
    if strcmp(err.identifier, 'Octave:interrupt')
      rethrow(err);  % Ctrl-C: the user's, not the function's fault
    end
    warning(['brelk:' checks.Component ':progressFcnFailed'], 'ProgressFcn raised an error: %s', err.message);
  end
end

% The default ProgressFcn: prints a short line when a wait has gone on for
% another 30 s of camera time, so that a wait shorter than 30 s prints
% nothing while it goes on, and one line at the end of every wait (but a
% pause's) saying how it ended.
function progressLine(info)
  persistent next
  if info.Elapsed == 0 || isempty(next)
    next = 30;  % a new wait
  end
  if strcmp(info.Operation, 'pause')
    return;
  end
  if ~isempty(info.Outcome)
    fprintf('%s\n', endLine(info));
    return;
  end
  % Within a millisecond counts: the clock's start need not be a round figure.
  if info.Elapsed < next - 1e-3
    return;
  end
  seconds = round(info.Elapsed);
  next = (floor(seconds / 30) + 1) * 30;
  elapsed = clockText(seconds);
  switch info.Operation
    case {'cooling', 'warming'}
      % The least time left; none where only the sensor's lag is left.
      left = '';
      if info.TimeLeft >= 0.5
        left = sprintf(', at least %s left', clockText(info.TimeLeft));
      end
      fprintf('%s %s to %.1f C: sensor %.1f C, setpoint %.1f C, %s, %s elapsed%s\n', info.ID, info.Operation, ...
              info.Target, info.Temperature, info.Setpoint, powerText(info.Power), elapsed, left);
    case 'exposure'
      fprintf('%s exposure: %.0f%% done, %s elapsed, %s left\n', info.ID, info.PercentCompleted, elapsed, ...
              clockText(info.TimeLeft));
    case 'wheel'
      fprintf('%s filter wheel: moving to %s, %s elapsed\n', info.ID, slotText(info.Target, info.Filter), elapsed);
  end
end

% How a wait ended, in a line: at target, moved, exposed, stalled, timed
% out or failed, after how long.
function text = endLine(info)
  after = clockText(info.Elapsed);
  what = info.Operation;
  if strcmp(what, 'wheel')
    what = 'filter wheel';
  end
  text = sprintf('%s %s: %s after %s', info.ID, what, info.Outcome, after);
  hasReading = isfield(info, 'Temperature') && isfield(info, 'Target');
  switch info.Outcome
    case 'done'
      switch info.Operation
        case 'cooling'
          text = sprintf('%s cooling: at target %.1f C after %s (sensor %.1f C, %s)', info.ID, info.Target, ...
                         after, info.Temperature, powerText(info.Power));
        case 'warming'
          text = sprintf('%s warming: at %.1f C after %s (target %.1f C)', info.ID, info.Temperature, after, ...
                         info.Target);
        case 'exposure'
          if info.PercentCompleted >= 100
            text = sprintf('%s exposure: exposed %g s after %s', info.ID, info.Duration, after);
          else
            text = sprintf('%s exposure: ended %.0f%% done after %s', info.ID, info.PercentCompleted, after);
          end
        case 'wheel'
          text = sprintf('%s filter wheel: moved to %s after %s', info.ID, slotText(info.Target, info.Filter), after);
      end
    case 'stalled'
      if hasReading
        text = sprintf('%s %s: stalled at %.1f C after %s, %.1f C from the target %.1f C (%s)', info.ID, ...
                       what, info.Temperature, after, abs(info.Temperature - info.Target), info.Target, ...
                       powerText(info.Power));
      end
    case {'timed out', 'failed'}
      if hasReading
        text = sprintf('%s (sensor %.1f C, target %.1f C)', text, info.Temperature, info.Target);
      elseif isfield(info, 'PercentCompleted')
        text = sprintf('%s (%.0f%% done)', text, info.PercentCompleted);
      elseif isfield(info, 'Target') && isfield(info, 'Filter') && ~isnan(info.Target)
        text = sprintf('%s (moving to %s)', text, slotText(info.Target, info.Filter));
      end
  end
end

% Seconds as m:ss, or h:mm:ss from an hour on.
function text = clockText(seconds)
  seconds = round(max(0, seconds));
  if seconds >= 3600
    text = sprintf('%d:%02d:%02d', floor(seconds / 3600), mod(floor(seconds / 60), 60), mod(seconds, 60));
  else
    text = sprintf('%d:%02d', floor(seconds / 60), mod(seconds, 60));
  end
end

% A slot as a line names it: 'slot 5 (Ha)', or 'slot 5' where its name is
% its number.
function text = slotText(slot, name)
  text = sprintf('slot %d', slot);
  if ~isempty(name) && ~strcmp(name, sprintf('%d', slot))
    text = sprintf('%s (%s)', text, name);
  end
end

function text = powerText(power)
  if isnan(power)
    text = 'power unreadable';
  else
    text = sprintf('power %.0f%%', power);
  end
end
