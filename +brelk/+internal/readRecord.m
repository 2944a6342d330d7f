function [out, lines] = readRecord(file, form)
%READRECORD A record file's bytes turned into events (internal).
%   [events, lines] = brelk.internal.readRecord(file) reads a camera's
%   'LogFile' or a sequence's 'Journal' (see doc/record-format.md):
%   events is a column struct array, oldest first, one element per line
%   kept, with the union of every line's fields in the order they first
%   appear (Time, UTC and Event first), [] where a line has none; lines is
%   the column of their line numbers in the file.
%
%   [groups, lines] = brelk.internal.readRecord(file, 'groups') gives the
%   same lines without the union: a column struct array, one element per
%   set of fields, in the order of their first lines, with Names (the
%   fields, a cell row), Events (a column struct array of those fields
%   only) and Lines (their line numbers, increasing); lines is every line
%   kept, increasing. Cheaper for a reader that wants a few kinds of event.
%
%   Every line that is not a whole JSON object of the format is skipped:
%   not valid UTF-8, a raw NUL byte, not one object, nesting deeper than 4,
%   a key that is not a valid field name or is given twice, no Time (a
%   number), UTC or Event (text), a Camera that is not text or a Format
%   that is not a number. The skipped lines are told in one warning,
%   brelk:readLog:skippedLines, naming the file and the lines; empty lines
%   are passed over without one. A UTF-8 byte-order mark before line 1 and
%   a CR before each LF are ignored. A file that is missing, not a regular
%   file, or cannot be read raises brelk:readLog:invalidValue.
%
%   The work is done on the whole file at once, as Octave and MATLAB do it
%   fast: the bytes are checked vectorised (UTF-8, NUL, strings, brackets
%   and keys, by their positions), the good lines are joined into one JSON
%   array for a single jsondecode (halved down to the line at fault only
%   when that fails, which no line the checks passed should make it do),
%   and the lines that share a set of keys are put together as one struct
%   array each, rather than merged one by one.
  checks = brelk.internal.Checks('readLog');
  if nargin < 1
    checks.raise('invalidValue', 'readLog needs the name of a record file.');
  end
  if nargin < 2
    form = 'events';
  end
  file = checks.text('The record file', file);
  bytes = fileBytes(checks, file);
  [starts, ends, raw] = lineBounds(bytes);
  count = numel(starts);
  empty = starts > ends;
  [bad, keys, signature] = checkLines(bytes, starts, ends, raw, empty);
  keep = find(~bad & ~empty);
  [decoded, failed] = decodeLines(bytes, starts, ends, keep);
  bad(keep(failed)) = true;
  keep(failed) = [];
  [groups, refused] = grouped(decoded, keep, keys(keep), signature(keep));
  bad(refused) = true;
  clear decoded;
  if any(bad)
    skipped = find(bad);
    warning('brelk:readLog:skippedLines', '%s: skipped %s, not whole lines of the record format.', file, ...
            listed(skipped));
  end
  lines = sort(vertcat(groups.Lines, zeros(0, 1)));
  if strcmp(form, 'groups')
    out = groups;
  else
    out = together(groups, lines, count);
  end
end

% The file's bytes, a column of uint8. Only a regular file is read: a
% device or a pipe could give bytes until memory runs out.
function bytes = fileBytes(checks, file)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    [info, failure, message] = stat(file);
    if failure ~= 0
      checks.raise('invalidValue', 'The record file %s cannot be read: %s', file, message);
    end
    regular = S_ISREG(info.mode);
  elseif exist(file, 'dir') == 7
    regular = false;
  elseif usejava('jvm')
    regular = java.io.File(file).isFile();
  else
    regular = exist(file, 'file') == 2;
  end
  if ~regular
    checks.raise('invalidValue', 'The record file %s is not a regular file.', file);
  end
  [id, message] = fopen(file, 'r');
  if id < 0
    checks.raise('invalidValue', 'The record file %s cannot be read: %s', file, message);
  end
  bytes = fread(id, Inf, '*uint8');
  fclose(id);
end

% Each line's first and last byte of content (a line with none has its
% last before its first): a BOM before line 1 and the CR before an LF are
% not content. raw: each line's last byte, its CR included.
function [starts, ends, raw] = lineBounds(bytes)
  breaks = find(bytes == 10);
  total = numel(bytes);
  if isempty(breaks) || breaks(end) ~= total
    breaks(end + 1, 1) = total + 1;  % a last line without its LF
  end
  if total == 0
    breaks = zeros(0, 1);
  end
  starts = [1; breaks(1:end - 1) + 1];
  starts = starts(1:numel(breaks));
  raw = breaks - 1;
  ends = raw;
  cr = ends >= starts;
  cr(cr) = bytes(ends(cr)) == 13;
  ends(cr) = ends(cr) - 1;
  if total >= 3 && isequal(bytes(1:3), uint8([239; 187; 191]))
    starts(1) = 4;
  end
end

% Which lines are bad, by their bytes; for the others, how many keys their
% object has at its top and a signature of those keys (lines with the same
% keys in the same order have the same). Done on the lines a chunk at a
% time, so that the positions found stay a small part of the file's size.
function [bad, keys, signature] = checkLines(bytes, starts, ends, raw, empty)
  count = numel(starts);
  bad = false(count, 1);
  keys = zeros(count, 1);
  signature = zeros(count, 1);
  opens = [1; raw(1:end - 1) + 2];  % each line's first byte, a BOM's or a CR's too
  chunk = 2 ^ 21;
  first = 1;
  while first <= count
    last = counted(raw, opens(first) + chunk);
    last = min(max(last, first), count);
    k = (first:last)';
    [bad(k), keys(k), signature(k)] = checkChunk(bytes, starts(k), ends(k), opens(k), raw(last), empty(k));
    first = last + 1;
  end
  bad(empty) = false;  % passed over, not skipped
end

function [bad, keys, signature] = checkChunk(bytes, starts, ends, opens, to, empty)
  count = numel(starts);
  from = opens(1);
  to = max(to, from - 1);
  part = bytes(from:to);
  shift = from - 1;
  lineOf = @(at) counted(opens, at);  % the line of positions at, in this chunk
  bad = empty;
  % One object: { first, } last.
  whole = ~empty;
  whole(whole) = bytes(starts(whole)) == 123 & bytes(ends(whole)) == 125;
  bad = bad | ~whole;
  % No NUL, valid UTF-8 (no overlong form, surrogate or code above U+10FFFF).
  nul = find(part == 0) + shift;
  bad(lineOf(nul)) = true;
  high = find(part >= 128);
  if ~isempty(high)
    bad(lineOf(high(~validUtf8(double(part(high)), high)) + shift)) = true;
  end
  % The strings: quotes not escaped by an odd run of backslashes.
  quotes = find(part == 34) + shift;
  slashes = find(part == 92) + shift;
  if ~isempty(slashes)
    runEnd = [diff(slashes) ~= 1; true];
    runStart = [true; runEnd(1:end - 1)];
    odd = mod(find(runEnd) - find(runStart), 2) == 0;
    after = slashes(runEnd);
    after = after(odd) + 1;
    after = after(after <= numel(bytes));
    after = after(bytes(after) == 34);
    quotes(counted(quotes, after)) = [];
  end
  before = counted(quotes, starts - 1);
  inLine = counted(quotes, ends) - before;
  bad = bad | mod(inLine, 2) == 1;
  % Brackets outside strings: the object's depth, which is at least 1
  % until its last byte (one object a line, whole) and never above 4.
  brackets = find(part == 123 | part == 91 | part == 125 | part == 93) + shift;
  line = lineOf(brackets);
  outside = mod(counted(quotes, brackets) - before(line), 2) == 0;
  brackets = brackets(outside);
  line = line(outside);
  step = 1 - 2 * double(bytes(brackets) == 125 | bytes(brackets) == 93);
  depth = cumsum(step);
  head = [true; diff(line) ~= 0];
  base = depth(head) - step(head);
  depth = depth - base(cumsum(head));
  tail = [head(2:end); true];
  deepest = accumarray(line, depth, [count 1], @max);
  closed = accumarray(line, depth <= 0, [count 1]);
  bad = bad | deepest > 4 | closed ~= 1 | accumarray(line(tail), depth(tail) ~= 0, [count 1]) > 0;
  % Keys: a closing quote (the second of a pair in its line) and a colon.
  % Each must be a valid field name: a letter, then letters, digits or _,
  % 63 at most.
  index = (1:numel(quotes))';
  closing = mod(index - before(lineOf(quotes)), 2) == 0;
  ends1 = quotes(closing);
  endsAt = index(closing);
  colon = ends1 < numel(bytes);
  colon(colon) = bytes(ends1(colon) + 1) == 58;
  ends1 = ends1(colon);
  opens = quotes(endsAt(colon) - 1);
  keyLine = lineOf(ends1);
  span = ends1 - opens - 1;
  letter = false(size(opens));
  letter(span > 0) = isLetter(bytes(opens(span > 0) + 1));
  other = find(~(isLetter(part) | (part >= 48 & part <= 57) | part == 95)) + shift;
  strange = counted(other, ends1 - 1) - counted(other, opens) > 0;
  bad(keyLine(~letter | span > 63 | strange)) = true;
  % A key's depth: that after the last bracket before it.
  at = counted(brackets, ends1);
  level = zeros(size(at));
  level(at > 0) = depth(at(at > 0));
  top = level == 1;
  keys = accumarray(keyLine(top), 1, [count 1]);
  % The signature: each top key by its length and three of its bytes,
  % weighted by its place in the line. Two key sets may share one; the
  % struct arrays made from them tell (see grouped).
  opens = opens(top);
  span = span(top);
  keyLine = keyLine(top);
  middle = opens + ceil(span / 2);
  hash = span + 64 * double(bytes(opens + 1)) + 8192 * double(bytes(max(opens + 1, ends1(top) - 1))) ...
         + 1048576 * double(bytes(max(opens + 1, middle)));
  placed = (1:numel(keyLine))';
  firstKey = [true; diff(keyLine) ~= 0];
  runFirst = placed(firstKey);
  place = placed - runFirst(cumsum(firstKey)) + 1;
  signature = accumarray(keyLine, hash .* (1 + 7919 * place), [count 1]);
end

function tf = isLetter(b)
  tf = (b >= 65 & b <= 90) | (b >= 97 & b <= 122);
end

% Which of the bytes v (all 128 or above) at positions at are well formed
% UTF-8: a lead byte followed by as many continuation bytes as it says,
% and a continuation byte only there.
function ok = validUtf8(v, at)
  n = numel(v);
  follow = zeros(n, 1);
  follow(v >= 194 & v <= 223) = 1;
  follow(v >= 224 & v <= 239) = 2;
  follow(v >= 240 & v <= 244) = 3;
  continuation = v <= 191;
  lead = find(follow > 0);
  need = follow(lead);
  good = lead + need <= n;
  good(good) = at(lead(good) + need(good)) == at(lead(good)) + need(good);  % no byte below 128 between
  for j = 1:3
    check = good & need >= j;
    good(check) = continuation(lead(check) + j);
  end
  second = zeros(size(lead));
  second(good) = v(lead(good) + 1);
  first = v(lead);
  good = good & ~(first == 224 & second < 160) & ~(first == 237 & second > 159) ...
         & ~(first == 240 & second < 144) & ~(first == 244 & second > 143);
  covered = false(n, 1);
  for j = 1:3
    covered(lead(good & need >= j) + j) = true;
  end
  ok = false(n, 1);
  ok(lead(good)) = true;
  ok(continuation & covered) = true;
end

% How many of the sorted positions table are at or before each of at.
function n = counted(table, at)
  if isempty(at)
    n = zeros(size(at));
  elseif exist('OCTAVE_VERSION', 'builtin') ~= 0
    n = lookup(table, at);
  else
    [~, n] = histc(at, [table(:); Inf]);  %#ok<HISTC> lookup's count, in MATLAB
    n = reshape(n, size(at));
  end
end

% The lines keep, decoded: one jsondecode of them all as a JSON array, and
% only if that fails, of each half, down to the lines at fault (failed).
% decoded is a cell column of scalar structs or a struct column.
function [decoded, failed] = decodeLines(bytes, starts, ends, keep)
  failed = false(numel(keep), 1);
  decoded = cell(0, 1);
  if isempty(keep)
    return;
  end
  [decoded, ok] = decodeJoined(bytes, starts(keep), ends(keep));
  if ok
    return;
  end
  parts = cell(numel(keep), 1);
  stack = [1, numel(keep)];
  while ~isempty(stack)
    a = stack(end, 1);
    b = stack(end, 2);
    stack(end, :) = [];
    [values, done] = decodeJoined(bytes, starts(keep(a:b)), ends(keep(a:b)));
    if done && isstruct(values)
      parts(a:b) = num2cell(values);
    elseif done
      parts(a:b) = values;
    elseif a == b
      failed(a) = true;
    else
      middle = floor((a + b) / 2);
      stack = [stack; middle + 1, b; a, middle];  %#ok<AGROW>
    end
  end
  decoded = parts(~failed);
end

% One jsondecode of the lines from..to (content bounds) as a JSON array.
% ok is false when it fails or gives other than one object a line.
function [values, ok] = decodeJoined(bytes, from, to)
  values = [];
  n = numel(from);
  % Whole stretches of the file where the lines follow each other with
  % nothing but an LF between (the common case: one stretch).
  gap = from(2:end) ~= to(1:end - 1) + 2;
  if ~any(gap) && from(1) == 1
    text = bytes(1:to(end));
    text(to(1:end - 1) + 1) = 44;
  else
    keep = false(numel(bytes), 1);
    runs = [1; find(gap) + 1];
    runEnds = [find(gap); n];
    for k = 1:numel(runs)
      keep(from(runs(k)):to(runEnds(k))) = true;
    end
    separators = to(1:end - 1) + 1;
    contiguous = ~gap;
    bytes(separators(contiguous)) = 44;
    keep(to(gap) + 1) = true;  % the separator after a stretch
    bytes(to(gap) + 1) = 44;
    text = bytes(keep);
  end
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    text = ['[' char(text') ']'];
  else
    text = ['[' native2unicode(text', 'UTF-8') ']'];
  end
  try
    values = jsondecode(text);
  catch
    ok = false;
    return;
  end
  ok = (isstruct(values) || iscell(values)) && numel(values) == n;
  if ok && iscell(values)
    ok = all(cellfun('isclass', values, 'struct'));
  end
  values = values(:);
end

% The decoded lines put together by their set of keys: a struct array each.
% refused: the line numbers of lines whose fields are not the format's.
function [groups, refused] = grouped(decoded, lines, keys, signature)
  groups = struct('Names', {}, 'Events', {}, 'Lines', {});
  refused = zeros(0, 1);
  if isempty(lines)
    groups = reshape(groups, 0, 1);
    return;
  end
  if isstruct(decoded)
    parts = {decoded};
    members = {(1:numel(lines))'};
  else
    [~, ~, which] = unique(signature);
    [order, where] = sort(which);
    runs = [1; find(diff(order)) + 1; numel(order) + 1];
    parts = cell(numel(runs) - 1, 1);
    members = cell(numel(runs) - 1, 1);
    for k = 1:numel(runs) - 1
      members{k} = sort(where(runs(k):runs(k + 1) - 1));
      try
        parts{k} = vertcat(decoded{members{k}});
      catch
        parts{k} = [];  % keys of another set with the same signature
      end
    end
    [parts, members] = exactly(parts, members, decoded);
  end
  firsts = cellfun(@(m) m(1), members);
  [~, order] = sort(firsts);
  for k = order(:)'
    events = parts{k};
    member = members{k};
    names = fieldnames(events)';
    ok = keys(member) == numel(names);  % a key given twice is one field
    ok = ok & formatted(events, names);
    refused = [refused; lines(member(~ok))];  %#ok<AGROW>
    if any(ok)
      groups(end + 1, 1) = struct('Names', {names}, 'Events', events(ok), 'Lines', lines(member(ok)));  %#ok<AGROW>
    end
  end
end

% Groups whose structs did not go together are split by their field names.
function [parts, members] = exactly(parts, members, decoded)
  mixed = find(cellfun('isempty', parts));
  for k = mixed(:)'
    member = members{k};
    names = cellfun(@keyList, decoded(member), 'UniformOutput', false);
    [~, ~, which] = unique(names);
    for j = 1:max(which)
      parts{end + 1, 1} = vertcat(decoded{member(which == j)});  %#ok<AGROW>
      members{end + 1, 1} = member(which == j);  %#ok<AGROW>
    end
  end
  parts(mixed) = [];
  members(mixed) = [];
end

function text = keyList(event)
  names = fieldnames(event);
  text = sprintf('%s,', names{:});
end

% Which events have the format's fields of the format's classes: Time a
% number, UTC and Event text; Camera text and Format a number, where given.
function ok = formatted(events, names)
  n = numel(events);
  ok = true(n, 1);
  if ~all(ismember({'Time', 'UTC', 'Event'}, names))
    ok(:) = false;
    return;
  end
  ok = ok & isNumber({events.Time}');
  ok = ok & isText({events.UTC}') & isText({events.Event}');
  if any(strcmp(names, 'Camera'))
    ok = ok & isText({events.Camera}');
  end
  if any(strcmp(names, 'Format'))
    ok = ok & isNumber({events.Format}');
  end
end

function tf = isNumber(values)
  tf = cellfun('isclass', values, 'double') & cellfun('prodofsize', values) == 1;
  tf(tf) = cellfun('isreal', values(tf));
end

function tf = isText(values)
  tf = cellfun('isclass', values, 'char') & cellfun('size', values, 1) == 1;
end

% The groups as one struct column in the order of the lines, with every
% field any has, [] where an event has none.
function events = together(groups, lines, count)
  names = {'Time', 'UTC', 'Event'};
  for k = 1:numel(groups)
    fresh = groups(k).Names;
    names = [names, fresh(~ismember(fresh, names))];  %#ok<AGROW>
  end
  row = zeros(count, 1);
  row(lines) = 1:numel(lines);
  values = cell(numel(names), numel(lines));
  for k = 1:numel(groups)
    [~, field] = ismember(groups(k).Names, names);
    part = struct2cell(groups(k).Events);
    values(field, row(groups(k).Lines)) = reshape(part, numel(field), []);
  end
  events = cell2struct(values, names, 1);
  if isempty(lines)
    events = reshape(events, 0, 1);
  end
end

% Line numbers as text, runs shown as first-last: 'line 5', 'lines 2, 7-9'.
function text = listed(numbers)
  numbers = numbers(:);
  runStart = [true; diff(numbers) ~= 1];
  runEnd = [runStart(2:end); true];
  a = numbers(runStart);
  b = numbers(runEnd);
  parts = cell(1, numel(a));
  for k = 1:numel(a)
    if a(k) == b(k)
      parts{k} = sprintf('%d', a(k));
    else
      parts{k} = sprintf('%d-%d', a(k), b(k));
    end
  end
  if isscalar(numbers)
    text = ['line ' parts{1}];
  else
    text = ['lines ' strjoin(parts, ', ')];
  end
end
