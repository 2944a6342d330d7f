classdef Recorder < handle
%RECORDER A camera's record on disk (internal): one JSON object a line.
%   Every event of the camera (a toolbox call, a temperature reading, an
%   exposure, a change of state, an error, a step of a sequence) is
%   appended to each file attached (the camera's 'LogFile', a sequence's
%   journal) as it happens, through brelkfile: each line is written whole,
%   in one append, before the call that made the event returns, and a write
%   the system refused (a full disk) is known with its reason. exposure,
%   sequence and state lines are synced to the disk (fsync), which also
%   covers the lines before them: a power cut loses none of them once
%   written, and at most the calls and readings since the last one.
%
%   Each line has Time (seconds since connecting), UTC (ISO 8601 with
%   milliseconds and a Z), Event and Camera (the camera's ID), then the
%   event's own fields; the first line written to a file after it is
%   attached also has Format (2), right after Camera. The text is valid
%   UTF-8: a byte that is not valid UTF-8 (Octave's char is bytes) is
%   written as U+FFFD, a NUL as the JSON escape \u0000.
%
%   A write that fails warns brelk:Camera:recordFailed with the file and the
%   system's reason, at every failure; failure(file) gives the reason of the
%   file's first failure since it was attached. brelk.readLog reads a file
%   back.

  properties (SetAccess = private)
    Files = {}          % the files attached, absolute names
    StartTime = 0       % the UTC that time 0 stands for, in POSIX seconds
    Camera = ''         % the camera's ID, on every line
  end

  properties (Constant)
    Format = 2          % the line format written
  end

  properties (Access = private)
    Origin = 0          % the raw clock time of time 0
    Keys = {}           % each file's key (RecordFile.key): one file is attached once
    Fresh = false(1, 0) % each file's next line is its first since attach: it carries Format
    Failures = {}       % each file's first failure since attach, '' for none
    Day = NaN           % the day (since 1970) whose date Date is: one datestr a day
    Date = ''
    Octave = false
    CameraText = '""'   % the camera's ID as JSON
    StampedAt = NaN     % the raw time whose Time and UTC Stamp holds
    Stamp = ''          % a line's text up to its Event
  end

  methods
    function obj = Recorder(origin, startTime, camera)
    %RECORDER origin: the raw clock time of time 0; startTime: the UTC it
    %   stands for, in POSIX seconds ([]: now); camera: the camera's ID.
      obj.Origin = origin;
      if isempty(startTime)
        startTime = posixNow();
      end
      obj.StartTime = startTime;
      obj.Octave = exist('OCTAVE_VERSION', 'builtin') ~= 0;
      if nargin >= 3
        obj.Camera = validText(camera, obj.Octave);
      end
      obj.CameraText = jsonencode(obj.Camera);
    end

    function tf = active(obj)
      tf = ~isempty(obj.Files);
    end

    function added = attach(obj, checks, file)
    %ATTACH Appends to file from now on (see RecordFile.absolute for the
    %   names taken; a file that cannot be appended to raises invalidValue).
    %   False when it was attached already, under this or another name.
      file = brelk.internal.RecordFile.absolute(checks, 'The record file', file);
      key = brelk.internal.RecordFile.key(file);
      added = ~any(strcmp(obj.Keys, key));
      if ~added
        return;
      end
      % A session killed as it wrote left its last line half written: it is
      % ended here, so that the next event is a line of its own.
      ending = uint8([]);
      [id, ~] = fopen(file, 'r');
      if id >= 0
        if fseek(id, -1, 'eof') == 0 && fread(id, 1, 'uint8=>uint8') ~= 10
          ending = uint8(10);
        end
        fclose(id);
      end
      [ok, reason] = brelkfile('append', file, ending, false);
      if ~ok
        checks.raise('invalidValue', 'The record file %s cannot be appended to: %s', file, reason);
      end
      obj.Files{end + 1} = file;
      obj.Keys{end + 1} = brelk.internal.RecordFile.key(file);  % the file exists now
      obj.Fresh(end + 1) = true;
      obj.Failures{end + 1} = '';
    end

    function detach(obj, file)
      gone = obj.find(file);
      obj.Files(gone) = [];
      obj.Keys(gone) = [];
      obj.Fresh(gone) = [];
      obj.Failures(gone) = [];
    end

    function reason = failure(obj, file)
    %FAILURE The system's reason for the first write to file that failed
    %   since it was attached; '' when none did (or it is not attached).
      reason = '';
      k = find(obj.find(file), 1);
      if ~isempty(k)
        reason = obj.Failures{k};
      end
    end

    function write(obj, event, fields, t, plain)
    %WRITE write(event, fields, t): the event, a struct of its fields, at
    %   the raw clock time t. write(event, fields, t, true): the fields
    %   hold no NUL and only valid text (numbers, the layer's own words,
    %   texts made valid), and are not looked into.
      if isempty(obj.Files)
        return;
      end
      if nargin > 4 && plain
        values = {};
        nul = false;
        touched = false;
      else
        [values, nul, touched] = cleaned(struct2cell(fields), obj.Octave);
      end
      if any(isfield(fields, {'Time', 'UTC', 'Event', 'Camera'}))
        if isempty(values)
          values = struct2cell(fields);
        end
        [bytes, first] = obj.ownHead(event, fields, values, nul, t);
      else
        % The line's head written as jsonencode writes it, before the
        % event's own fields encoded once. The lines of one clock reading
        % share their time's text.
        if touched
          fields = cell2struct(values, fieldnames(fields), 1);
        end
        body = jsonencode(fields);
        if t ~= obj.StampedAt
          obj.Stamp = ['{"Time":' jsonencode(obj.since(t)) ',"UTC":"' obj.utc(t) '","Event":"'];
          obj.StampedAt = t;
        end
        head = [obj.Stamp event '","Camera":' obj.CameraText];
        if numel(body) > 2
          body(1) = ',';
        else
          body = '}';
        end
        if nul || ~obj.Octave
          bytes = obj.bytesOf([head body], nul);
        else
          bytes = uint8([head body char(10)]);
        end
        first = [];
        if any(obj.Fresh)
          first = obj.bytesOf([head ',"Format":' sprintf('%d', obj.Format) body], nul);
        end
      end
      sync = any(strcmp(event, {'exposure', 'sequence', 'state'}));
      fresh = obj.Fresh;
      files = obj.Files;
      for k = 1:numel(files)
        line = bytes;
        if fresh(k)
          line = first;
        end
        [ok, reason] = brelkfile('append', files{k}, line, sync);
        if ~ok
          obj.failed(k, reason);
        elseif fresh(k)
          obj.Fresh(k) = false;
        end
      end
    end

    function text = valid(obj, text)
    %VALID A text as it is written: valid UTF-8 (see write), a NUL marked.
      text = validText(text, obj.Octave);
    end

    function seconds = since(obj, t)
    %SINCE The raw clock time t in seconds since connecting, to the
    %   microsecond: a reading less its origin has digits that are not the
    %   clock's.
      seconds = round((t - obj.Origin) * 1e6) / 1e6;
    end

    function text = utc(obj, t)
    %UTC The raw clock time t as UTC: ISO 8601, milliseconds and a Z.
      milliseconds = round((obj.StartTime + t - obj.Origin) * 1000);
      day = floor(milliseconds / 86400000);
      milliseconds = milliseconds - day * 86400000;
      if day ~= obj.Day
        obj.Date = datestr(719529 + day, 'yyyy-mm-dd');
        obj.Day = day;
      end
      text = sprintf('%sT%02d:%02d:%02d.%03dZ', obj.Date, floor(milliseconds / 3600000), ...
                     mod(floor(milliseconds / 60000), 60), mod(floor(milliseconds / 1000), 60), mod(milliseconds, 1000));
    end
  end

  methods (Access = private)
    % The attached files that name file: by name, else by key.
    function mask = find(obj, file)
      mask = strcmp(obj.Files, file);
      if ~any(mask) && ~isempty(obj.Files) && ischar(file) && ~isempty(file)
        mask = strcmp(obj.Keys, brelk.internal.RecordFile.key(file));
      end
    end

    % The lines of an event with fields of the head's own (an exposure's
    % Time: when it started), which take their places in the head.
    function [bytes, first] = ownHead(obj, event, fields, values, nul, t)
      names = fieldnames(fields);
      head = {'Time', obj.since(t); 'UTC', obj.utc(t); 'Event', event; 'Camera', obj.Camera};
      own = strcmp(names, 'Time') | strcmp(names, 'UTC') | strcmp(names, 'Event') | strcmp(names, 'Camera');
      for k = find(own)'
        head{strcmp(head(:, 1), names{k}), 2} = values{k};
      end
      names(own) = [];
      values(own) = [];
      bytes = obj.encode([head; names, values], nul);
      first = [];
      if any(obj.Fresh)
        first = obj.encode([head; {'Format', obj.Format}; names, values], nul);
      end
    end

    % One line's bytes, LF-ended: pairs is a n x 2 cell of names and values.
    function bytes = encode(obj, pairs, nul)
      bytes = obj.bytesOf(jsonencode(cell2struct(pairs(:, 2), pairs(:, 1), 1)), nul);
    end

    % A line's JSON text as the bytes written, LF-ended.
    function bytes = bytesOf(obj, text, nul)
      if nul && obj.Octave
        % Octave's jsonencode ends a text at a NUL: each was marked by a
        % byte no valid UTF-8 text holds.
        text = strrep(text, char(255), '\u0000');
      elseif nul
        % In MATLAB by a lone surrogate, which no cleaned text holds, as
        % jsonencode may write it.
        text = strrep(strrep(strrep(text, char(55296), '\u0000'), '\uD800', '\u0000'), '\ud800', '\u0000');
      end
      if obj.Octave
        bytes = [uint8(text) uint8(10)];
      else
        bytes = [unicode2native(text, 'UTF-8') uint8(10)];
      end
    end

    % A night is not stopped for its record here: every failure is said,
    % and the first one kept for whoever drives the night to ask.
    function failed(obj, k, reason)
      if isempty(obj.Failures{k})
        obj.Failures{k} = reason;
      end
      warning('brelk:Camera:recordFailed', 'Writing the record file %s failed: %s. The session goes on.', ...
              obj.Files{k}, reason);
    end
  end
end

% The computer's time, UTC, in POSIX seconds: Octave has time, MATLAB
% datetime.
function seconds = posixNow()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    seconds = time();
  else
    seconds = posixtime(datetime('now', 'TimeZone', 'UTC'));
  end
end

% The values with every text made valid (see validText), at any depth of
% cells and structs; nul: a NUL was marked; touched: a value was changed.
% Texts without NUL and, in Octave, without bytes above 127 (in MATLAB
% without surrogates), the usual, are only looked at.
function [values, nul, touched] = cleaned(values, octave)
  % The usual line at once: its texts char rows, none odd, no cell or
  % struct but empty ones.
  texts = cellfun('isclass', values, 'char');
  nested = (cellfun('isclass', values, 'cell') | cellfun('isclass', values, 'struct')) & ~cellfun('isempty', values);
  if ~any(nested) && all(cellfun('size', values(texts), 1) <= 1)
    joined = [values{texts}];
    if octave
      odd = any(joined > 127) || ~all(joined);
    else
      odd = ~all(joined) || any(joined >= 55296 & joined <= 57343);
    end
    if ~odd
      nul = false;
      touched = false;
      return;
    end
  end
  nul = false;
  touched = false;
  for k = 1:numel(values)
    value = values{k};
    if ischar(value)
      if octave
        odd = any(value(:) > 127 | value(:) == 0);
      else
        odd = any(value(:) == 0 | (value(:) >= 55296 & value(:) <= 57343));
      end
      if odd
        [values{k}, marked] = validText(value, octave);
        nul = nul || marked;
        touched = touched || iscell(values{k}) || ~strcmp(values{k}, value);
      end
    elseif iscell(value)
      [values{k}, marked, changed] = cleaned(value, octave);
      nul = nul || marked;
      touched = touched || changed;
    elseif isstruct(value) && ~isempty(value)
      names = fieldnames(value);
      inner = struct2cell(value);
      [inner, marked, changed] = cleaned(inner(:), octave);
      if changed
        values{k} = reshape(cell2struct(reshape(inner, numel(names), []), names, 1), size(value));
      end
      nul = nul || marked;
      touched = touched || changed;
    end
  end
end

% A text as valid UTF-8 once written: in Octave (bytes) each maximal run
% that is not valid UTF-8 becomes U+FFFD; in MATLAB (UTF-16) a lone
% surrogate does. A NUL becomes the marker encode turns into \u0000. A text
% of several rows is cleaned row by row, into a cell where their lengths
% come to differ.
function [value, nul] = validText(value, octave)
  nul = any(value(:) == 0);
  if size(value, 1) ~= 1
    pieces = cell(size(value, 1), 1);
    for r = 1:numel(pieces)
      pieces{r} = validText(value(r, :), octave);
    end
    if numel(unique(cellfun(@numel, pieces))) <= 1
      value = char(pieces);
    else
      value = pieces;
    end
    return;
  end
  if octave
    value = validUtf8(value);
    marker = char(255);
  else
    surrogate = value >= 55296 & value <= 57343;
    if any(surrogate)
      value = validUtf16(value);
    end
    marker = char(55296);
  end
  if nul
    value(value == 0) = marker;
  end
end

% Octave's bytes: maximal invalid subparts as U+FFFD (EF BF BD), as the
% Unicode standard recommends.
function text = validUtf8(text)
  bytes = double(text);
  if all(bytes < 128) || strcmp(feval('__u8_validate__', text), text)
    return;  % valid as it is: what the system's own check leaves alone
  end
  n = numel(bytes);
  out = zeros(1, 3 * n);
  m = 0;
  i = 1;
  while i <= n
    b = bytes(i);
    if b < 128
      m = m + 1;
      out(m) = b;
      i = i + 1;
      continue;
    end
    % The lead's count of continuation bytes, and the range of the first.
    low = 128;
    high = 191;
    if b >= 194 && b <= 223
      extra = 1;
    elseif b >= 224 && b <= 239
      extra = 2;
      if b == 224
        low = 160;
      elseif b == 237
        high = 159;
      end
    elseif b >= 240 && b <= 244
      extra = 3;
      if b == 240
        low = 144;
      elseif b == 244
        high = 143;
      end
    else
      extra = 0;                                    % never a lead
    end
    taken = 1;
    while taken <= extra && i + taken <= n
      c = bytes(i + taken);
      if taken == 1
        good = c >= low && c <= high;
      else
        good = c >= 128 && c <= 191;
      end
      if ~good
        break;
      end
      taken = taken + 1;
    end
    if extra > 0 && taken == extra + 1
      out(m + 1:m + taken) = bytes(i:i + taken - 1);
      m = m + taken;
    else
      out(m + 1:m + 3) = [239 191 189];
      m = m + 3;
    end
    i = i + taken;
  end
  text = char(out(1:m));
end

% MATLAB's UTF-16: a surrogate not in a pair as U+FFFD.
function text = validUtf16(text)
  k = 1;
  n = numel(text);
  while k <= n
    c = double(text(k));
    if c >= 55296 && c <= 56319 && k < n && double(text(k + 1)) >= 56320 && double(text(k + 1)) <= 57343
      k = k + 2;
      continue;
    end
    if c >= 55296 && c <= 57343
      text(k) = char(65533);
    end
    k = k + 1;
  end
end
