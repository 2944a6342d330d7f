classdef Connection < handle
%CONNECTION One camera's connection (internal): the calls of its toolbox functions.
%   A Connection calls the BRELK_* functions for one camera ID, quietly or
%   shown (Verbose), keeps the text each one printed, stamps each call with
%   the camera's clock and keeps the call log, in memory and in the files
%   its Recorder writes (note passes the other parts' events on to them).
%   brelk.internal.Device is one that speaks in the camera's terms. A
%   Camera and its FilterWheel share one; they hand it their Checks, so that
%   its errors name the component that called.
%
%   The clock is read here, and checked at every reading: one that fails,
%   gives anything but a finite real scalar, or goes back, raises
%   invalidOperation, so that a broken clock ends a wait (brelk.internal.
%   Waiter reads it through now) instead of making it endless. Times are the
%   clock's own readings ("raw"); since connecting is a raw time less Origin.
%
%   It also keeps the registry of the open cameras, shared by all of them:
%   BRELK_11_CloseCamera releases the SDK, which closes every camera, so a
%   Camera must know whether others are open; and the brelk.Camera objects
%   open on one ID share that camera's cooler.

  properties
    Verbose = false
  end

  properties (SetAccess = private)
    ID = ''
    Origin = 0          % the clock's reading when the camera was connected
    Last = -Inf         % its latest reading
    Time = NaN          % its reading at the last call
    Recorder            % the record on disk
  end

  properties (Access = private)
    Read                % the clock: the Camera's 'Clock' option
    Recording = false   % the Recorder has a file to write
    Loud = false        % Verbose or Recording: a call reads one property for both
    % The call log, in blocks of BlockSize calls: the block being filled
    % (Calls.Block, its first Calls.Filled used) is taken out of its property
    % while it is written, since an element written in place copies the
    % whole array in Octave; one struct, so that a call reads and writes one
    % property for both. The last LogLimit calls are kept.
    Calls = struct('Block', {{}}, 'Filled', 0)
    Blocks = {}
  end

  properties (Constant)
    BlockSize = 1024
    LogLimit = 100000
  end

  methods
    function obj = Connection(checks, id, read, verbose, startTime)
    %CONNECTION Reads the clock read ([]: the computer's) once: a clock that
    %   fails or gives no finite real number is refused with invalidValue.
    %   startTime: the UTC that time 0 stands for, POSIX seconds ([]: now).
      obj.ID = id;
      obj.Verbose = verbose;
      if isempty(read)
        read = defaultClock();
      end
      obj.Read = read;
      try
        raw = read();
      catch err
        checks.raise('invalidValue', 'Option ''Clock'' must return the time in seconds; it raised: %s', err.message);
      end
      if ~(isnumeric(raw) && isscalar(raw) && isreal(raw) && ~issparse(raw) && raw - raw == 0)
        checks.raise('invalidValue', 'Option ''Clock'' must return a finite real scalar, not %s.', ...
                     checks.describe(raw));
      end
      obj.Origin = double(raw);
      obj.Last = obj.Origin;
      obj.Recorder = brelk.internal.Recorder(obj.Origin, startTime, id);
      obj.Calls.Block = cell(1, obj.BlockSize);
    end

    function set.Verbose(obj, value)
      obj.Verbose = value;
      obj.Loud = value || obj.Recording;
    end

    function seconds = since(obj, t)
    %SINCE The raw time t in seconds since connecting, as the record on
    %   disk has it (see Recorder.since).
      seconds = obj.Recorder.since(t);
    end

    function text = utc(obj, t)
    %UTC The raw time t as the record's UTC text (see Recorder.utc).
      text = obj.Recorder.utc(t);
    end

    function t = now(obj, checks)
    %NOW The clock's reading now: raw, checked (raises invalidOperation).
      try
        t = obj.Read();
      catch err
        checks.raise('invalidOperation', '%s: the clock raised an error: %s', obj.ID, err.message);
      end
      % A plain double that does not go back is the usual reading.
      if ~(isa(t, 'double') && isscalar(t) && isreal(t) && t - t == 0 && ~issparse(t) && t >= obj.Last)
        t = obj.refuse(checks, t);
      end
      obj.Last = t;
    end

    function added = attach(obj, checks, file)
    %ATTACH Records every event in file too, from now on; false when it
    %   was recorded to already.
      added = obj.Recorder.attach(checks, file);
      obj.Recording = true;
      obj.Loud = true;
    end

    function detach(obj, file)
      obj.Recorder.detach(file);
      obj.Recording = obj.Recorder.active();
      obj.Loud = obj.Verbose || obj.Recording;
    end

    function note(obj, event, fields, t, plain)
    %NOTE Records an event of the camera's parts: note(event, fields[, t]),
    %   at the raw time t (default: the clock's latest reading).
    %   note(event, fields, t, true): fields of numbers and the layer's own
    %   words (see Recorder.write).
      if obj.Recording
        if nargin < 4
          t = obj.Last;
        end
        obj.Recorder.write(event, fields, t, nargin > 4 && plain);
      end
    end

    function [status, text, varargout] = call(obj, checks, name, varargin)
    %CALL [status, text, outputs...] = call(checks, name, inputs...) calls the
    %   toolbox function name with the camera ID and the inputs, capturing
    %   what it prints (shown too when Verbose), and logs the call.
      % The clock read as now does, without a method call: every call is stamped.
      try
        t = obj.Read();
      catch err
        checks.raise('invalidOperation', '%s: the clock raised an error: %s', obj.ID, err.message);
      end
      if ~(isa(t, 'double') && isscalar(t) && isreal(t) && t - t == 0 && ~issparse(t) && t >= obj.Last)
        t = obj.refuse(checks, t);
      end
      obj.Last = t;
      id = obj.ID;
      status = int32(-1);
      failure = [];
      % The error is caught inside evalc so that the lines printed before it
      % are kept. A toolbox function fails by printing and returning -1: an
      % error here is the host's (a function not on the path).
      if nargout <= 2
        text = evalc('try, status = feval(name, id, varargin{:}); catch failure, end');
      else
        varargout = cell(1, nargout - 2);
        text = evalc('try, [status, varargout{:}] = feval(name, id, varargin{:}); catch failure, end');
      end
      if ~isempty(failure)
        text = sprintf('%s%s\n', text, failure.message);
        status = int32(-1);
      end
      obj.Time = t;
      calls = obj.Calls;
      obj.Calls = [];
      n = calls.Filled + 1;
      calls.Block{n} = {t, name, varargin, status, text};
      if n == numel(calls.Block)  % BlockSize, read without a property access
        obj.full(calls.Block);
        calls.Block = cell(1, obj.BlockSize);
        n = 0;
      end
      calls.Filled = n;
      obj.Calls = calls;
      if ~obj.Loud
        return;
      end
      if obj.Verbose
        fprintf('%s', text);
      end
      if obj.Recording
        % The usual call, no inputs and a text without NUL, is made valid
        % here and not looked into again.
        plain = isempty(varargin) && all(text);
        if plain && any(text > 127)
          text = obj.Recorder.valid(text);
        end
        obj.Recorder.write('call', struct('Function', name, 'Inputs', {varargin}, 'Status', status, 'Text', text), ...
                           t, plain);
      end
    end

    function noteTo(obj, checks, file, event, fields)
    %NOTETO Records an event in file alone, also after close let it go.
      added = obj.attach(checks, file);
      cleanup = onCleanup(@() detachIf(obj, file, added));
      if added
        obj.Recorder.write(event, fields, obj.Last);
      else
        obj.note(event, fields);
      end
    end

    function seconds = utcNow(obj, checks)
    %UTCNOW The clock now as UTC, POSIX seconds (after 'StartTime').
      seconds = obj.Recorder.StartTime + obj.since(obj.now(checks));
    end

    function entries = callLog(obj)
    %CALLLOG The last LogLimit calls, oldest first, as a column struct array
    %   with Time in seconds since connecting.
      calls = obj.Calls;
      kept = [obj.Blocks, {calls.Block(1:calls.Filled)}];
      kept = [kept{:}];
      kept = kept(max(1, end - obj.LogLimit + 1):end);
      fields = {'Time', 'Function', 'Inputs', 'Status', 'Text'};
      if isempty(kept)
        entries = cell2struct(cell(5, 0), fields, 1);
        return;
      end
      kept = vertcat(kept{:});
      kept(:, 1) = num2cell([kept{:, 1}] - obj.Origin);
      entries = cell2struct(kept, fields, 2);
    end

    % --- the registry of open cameras ---------------------------------------

    function cooler = join(obj, cooler)
    %JOIN Counts one more Camera open on this ID, and returns the cooler of
    %   that camera: the one given when it is the first, else the first's.
      cooler = registry('join', obj.ID, cooler);
    end

    function leave(obj)
    %LEAVE Counts one Camera on this ID out.
      registry('leave', obj.ID, []);
    end

    function [same, others] = others(obj)
    %OTHERS How many other Cameras are open on this ID and on other IDs,
    %   besides the one that asks (which is counted in).
      [same, others] = registry('count', obj.ID, []);
    end
  end

  methods (Access = private)
    % A clock reading that is no plain double going forward: a finite real
    % scalar of another class is taken as a double, else invalidOperation.
    function t = refuse(obj, checks, t)
      if ~(isnumeric(t) && isscalar(t) && isreal(t) && ~issparse(t) && t - t == 0)
        checks.raise('invalidOperation', '%s: the clock read %s, not a finite real scalar.', obj.ID, ...
                     checks.describe(t));
      end
      t = double(t);
      if t < obj.Last
        checks.raise('invalidOperation', '%s: the clock went back from %.17g s to %.17g s.', obj.ID, obj.Last, t);
      end
    end

    % A block of the call log filled: kept, and the oldest let go once the
    % log holds LogLimit calls without it.
    function full(obj, block)
      obj.Blocks{end + 1} = block;
      if (numel(obj.Blocks) - 1) * obj.BlockSize >= obj.LogLimit
        obj.Blocks(1) = [];
      end
    end
  end
end

function detachIf(conn, file, added)
  if added
    conn.detach(file);
  end
end

% Without a 'Clock', every camera reads the computer's clock from one start,
% so that the cameras opened at different times share their times.
function read = defaultClock()
  persistent started
  if isempty(started)
    started = tic;
  end
  read = @() toc(started);
end

% The open Cameras, one entry per ID: how many objects hold it and its
% cooler, shared by them. A local function, so that every Connection of the
% session sees the same one.
function [a, b] = registry(action, id, cooler)
  persistent ids counts coolers
  if isempty(ids)
    ids = {};
    counts = [];
    coolers = {};
  end
  k = find(strcmp(ids, id), 1);
  a = [];
  b = [];
  switch action
    case 'join'
      if isempty(k)
        ids{end + 1} = id;
        counts(end + 1) = 1;
        coolers{end + 1} = cooler;
      else
        counts(k) = counts(k) + 1;
        cooler = coolers{k};
      end
      a = cooler;
    case 'leave'
      if ~isempty(k)
        counts(k) = counts(k) - 1;
        if counts(k) == 0
          ids(k) = [];
          counts(k) = [];
          coolers(k) = [];
        end
      end
    case 'count'
      if isempty(k)
        a = 0;
        b = sum(counts);
      else
        a = counts(k) - 1;
        b = sum(counts) - counts(k);
      end
  end
end
