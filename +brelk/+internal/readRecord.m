function [out, lines] = readRecord(file, form, kinds, piece)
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
%   readRecord(file, 'groups', kinds) keeps in Events, Lines and lines
%   only the lines whose Event is one of kinds (a cell of texts); every set
%   with a line of the format is still there with its Names, with no lines
%   where it has none of them. Every line is checked all the same, and told
%   when skipped; the others' values are dropped as they are decoded, so
%   that they are never all held at once. readRecord(file, 'values', ...)
%   gives the same with Values, a cell a row a line, in place of Events
%   (Journal.load's: no struct made to be taken apart again). A fourth input,
%   the bytes of a piece decoded at once (2 MB), is for the tests.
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
%   and keys, by their positions); each good line's braces and top keys
%   are made spaces, so that its values alone, joined with the others' of
%   a piece of the file (2 MB) into one flat JSON array, take a single
%   jsondecode (halved down to the line at fault only when that fails,
%   which a line the checks passed seldom makes it do); the lines whose
%   keys hash alike are one set, named by its first line, and go into the
%   result as one block a piece, never a line at a time.
%
%   In Octave, call it as feval('brelk.internal.readRecord', ...): written
%   brelk.internal.readRecord(...), a call goes through the stand-in for
%   the package (toolbox/octave), which costs tens of milliseconds.
  checks = feval('brelk.internal.Checks', 'readLog');  % by its full name: see readLog
  if nargin < 1 || (isnumeric(file) && isempty(file))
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
  [bad, keys, signature, flat] = checkLines(bytes, starts, ends, raw, empty);
  if nargin < 3
    kinds = [];
  end
  if nargin < 4
    piece = 2 ^ 21;
  end
  [groups, refused] = grouped(flat, bytes, starts, ends, find(~bad & ~empty), keys, signature, kinds, piece);
  flat = [];  % freed before the result is made; clear costs more than a small file's reading
  bytes = [];
  bad(refused) = true;
  if any(bad)
    warning('brelk:readLog:skippedLines', '%s: skipped %s, not whole lines of the record format.', file, ...
            listed(find(bad)));
  end
  lines = sort(vertcat(groups.Lines, zeros(0, 1)));
  if strcmp(form, 'groups')
    for k = 1:numel(groups)
      groups(k).Values = cell2struct(groups(k).Values, groups(k).Names, 2);
    end
    out = cell2struct(struct2cell(groups), {'Names', 'Events', 'Lines'}, 1);
  elseif strcmp(form, 'values')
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
function [bad, keys, signature, flat] = checkLines(bytes, starts, ends, raw, empty)
  count = numel(starts);
  bad = false(count, 1);
  keys = zeros(count, 1);
  signature = zeros(count, 1);
  flat = bytes;
  opens = [1; raw(1:end - 1) + 2];  % each line's first byte, a BOM's or a CR's too
  chunk = 2 ^ 21;
  first = 1;
  while first <= count
    last = counted(raw, opens(first) + chunk);
    last = min(max(last, first), count);
    k = (first:last)';
    [bad(k), keys(k), signature(k), flat(opens(first):raw(last))] = checkChunk(bytes, starts(k), ends(k), ...
                                                                              opens(k), raw(last), empty(k));
    first = last + 1;
  end
  bad(empty) = false;  % passed over, not skipped
end

% part: the chunk's bytes with each line's braces and its top keys (with
% their colon) made spaces, so that a line is the list of its values.
function [bad, keys, signature, part] = checkChunk(bytes, starts, ends, heads, to, empty)
  count = numel(starts);
  from = heads(1);
  to = max(to, from - 1);
  part = bytes(from:to);
  shift = from - 1;
  lineOf = @(at) counted(heads, at);  % the line of positions at, in this chunk
  bad = empty;
  % One object: { first, } last.
  whole = ~empty;
  whole(whole) = bytes(starts(whole)) == 123 & bytes(ends(whole)) == 125;
  bad = bad | ~whole;
  % No NUL, valid UTF-8 (no overlong form, surrogate or code above U+10FFFF).
  if ~all(part)  % one pass where, as most, the file has none
    bad(lineOf(find(part == 0) + shift)) = true;
  end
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
  % [ ] { } are the bytes that are 89 with the bits 32, 4 and 2 cleared,
  % as are Y _ y and DEL: one test for all, then the few others dropped.
  brackets = find(bitand(part, uint8(217)) == 89);
  near = part(brackets);
  brackets = brackets(near ~= 89 & near ~= 95 & near ~= 121 & near ~= 127) + shift;
  line = lineOf(brackets);
  outside = mod(counted(quotes, brackets) - before(line), 2) == 0;
  brackets = brackets(outside);
  line = line(outside);
  step = 1 - 2 * double(bytes(brackets) == 125 | bytes(brackets) == 93);
  depth = cumsum(step);
  head = firstOfRuns(line);
  base = depth(head) - step(head);
  depth = depth - base(cumsum(head));
  tail = [head(2:end); true(~isempty(head), 1)];
  deepest = accumarray(line, depth, [count 1], @max);
  closed = accumarray(line, depth <= 0, [count 1]);
  bad = bad | deepest > 4 | closed ~= 1 | accumarray(line(tail), depth(tail) ~= 0, [count 1]) > 0;
  % Keys: a quote after a letter, digit or _ (so not escaped, and closing
  % a string), then a colon; the string it closes began at the quote
  % before. A key that does not end so is no valid name: its line fails
  % when decoded, with a key less than it has.
  index = find(bytes(min(quotes + 1, numel(bytes))) == 58 & quotes < numel(bytes));
  index = index(index > 1);
  index = index(isNameByte(bytes(quotes(index) - 1)));
  ends1 = quotes(index);
  opens = quotes(index - 1);
  keyLine = lineOf(ends1);
  alone = opens < starts(keyLine);  % a quote closing nothing in its line
  bad(keyLine(alone)) = true;
  ends1 = ends1(~alone);
  opens = opens(~alone);
  keyLine = keyLine(~alone);
  span = ends1 - opens - 1;
  % A key's depth: that after the last bracket before it, 1 for every key
  % of a line with no object inside.
  inner = accumarray(line(step > 0 & bytes(brackets) == 123), 1, [count 1]) > 1;
  nested = inner(keyLine);
  level = ones(size(ends1));
  at = counted(brackets, ends1(nested));
  level(nested) = depth(at);
  top = level == 1;
  keys = accumarray(keyLine(top), 1, [count 1]);
  % A key inside must be a valid field name too (those at the top are
  % checked once decoded), not one that jsondecode would rename.
  % By its bytes: regexp raises on text that is not UTF-8.
  for k = find(~top)'
    name = bytes(opens(k) + 1:ends1(k) - 1);
    if isempty(name) || numel(name) > 63 || ~all(isNameByte(name)) || ~isNameByte(name(1)) || name(1) == 95 ...
       || (name(1) >= 48 && name(1) <= 57)
      bad(keyLine(k)) = true;
    end
  end
  % Each top key, a byte at a time: its hash is of all its bytes, and it
  % is made spaces, from its quote to its colon. Whether it is a valid
  % field name is told once for its set of keys (see grouped).
  opens = opens(top);
  span = span(top);
  keyLine = keyLine(top);
  long = span > 63;  % no name
  bad(keyLine(long)) = true;
  % The keys of one size at a time: a matrix of their bytes, a key a row,
  % hashed by one product with the powers of 31 (mod a prime: exact in a
  % double) and made spaces by one assignment.
  [sizes, order] = sort(span .* ~long);
  local = opens(order) - shift;
  hash = zeros(size(sizes));
  part(local) = 32;
  if ~isempty(sizes)
    powers = ones(63, 1);
    for j = 2:63
      powers(j) = mod(powers(j - 1) * 31, 67108859);
    end
    runs = [find([true; diff(sizes) ~= 0]); numel(sizes) + 1];
    for r = 1:numel(runs) - 1
      s = sizes(runs(r));
      if s == 0
        continue;
      end
      sel = runs(r):runs(r + 1) - 1;
      at = bsxfun(@plus, local(sel), 1:s);
      hash(sel) = reshape(double(part(at)), size(at)) * powers(1:s) + s * 1000003;
      part(at) = 32;
    end
  end
  hash(order) = mod(hash, 67108859);
  bad = bad | keys == 0;
  part([opens(~long) + span(~long) + 1; opens(~long) + span(~long) + 2] - shift) = 32;
  whole = ~bad;
  part(starts(whole) - shift) = 32;
  part(ends(whole) - shift) = 32;
  % The signature: the keys' hashes weighted by their place in the line.
  placed = (1:numel(keyLine))';
  firstKey = firstOfRuns(keyLine);
  runFirst = placed(firstKey);
  place = placed - runFirst(cumsum(firstKey)) + 1;
  signature = accumarray(keyLine, mod(hash .* (1 + 7919 * place), 2147483647), [count 1]);
end

% Where each run of equal values of the column v begins (none for none).
function head = firstOfRuns(v)
  head = [true(~isempty(v), 1); diff(v) ~= 0];
end

function tf = isNameByte(b)
  tf = (b >= 65 & b <= 90) | (b >= 97 & b <= 122) | (b >= 48 & b <= 57) | b == 95;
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

% How many of the sorted positions are at or before each of at.
function n = counted(positions, at)
  if isempty(at)
    n = zeros(size(at));
  elseif exist('OCTAVE_VERSION', 'builtin') ~= 0
    n = lookup(positions, at);
  else
    [~, n] = histc(at, [positions(:); Inf]);  %#ok<HISTC> lookup's count, in MATLAB
    n = reshape(n, size(at));
  end
end

% The lines keep, decoded as one flat JSON array of their values: each
% line's braces and top keys are spaces already (see checkChunk), so that
% jsondecode gives one cell column, with no struct a line to take apart
% after, and no key to make. One jsondecode of them all, and only if that fails,
% of each half, down to the lines at fault (failed).
function [tokens, failed] = decodeLines(bytes, starts, ends, keep, keys)
  failed = false(numel(keep), 1);
  tokens = cell(0, 1);
  if isempty(keep)
    return;
  end
  [tokens, ok] = decodeJoined(bytes, starts(keep), ends(keep), keys(keep));
  if ok
    return;
  end
  pieces = cell(0, 1);
  stack = [1, numel(keep)];
  while ~isempty(stack)
    a = stack(end, 1);
    b = stack(end, 2);
    stack(end, :) = [];
    [values, done] = decodeJoined(bytes, starts(keep(a:b)), ends(keep(a:b)), keys(keep(a:b)));
    if done
      pieces{end + 1, 1} = values;  %#ok<AGROW> in the order of the lines
    elseif a == b
      failed(a) = true;
    else
      middle = floor((a + b) / 2);
      stack = [stack; middle + 1, b; a, middle];  %#ok<AGROW>
    end
  end
  tokens = vertcat(pieces{:}, cell(0, 1));
end

% One jsondecode of the lines from..to (their content's first and last
% byte), with keys top keys each, as one flat array. Only the stretch of
% the file that holds them is copied. ok is false when it fails or gives
% other than a key and a value for each key.
function [tokens, ok] = decodeJoined(bytes, from, to, keys)
  tokens = [];
  n = numel(from);
  first = from(1);
  part = bytes(first:to(end));
  shift = first - 1;
  % After each line but the last a comma, in place of its LF or its CR,
  % and what is left before the next line (an LF after a CR, lines
  % skipped) dropped.
  part(to(1:end - 1) + 1 - shift) = 44;
  between = from(2:end) - to(1:end - 1) - 2;
  if any(between)
    keep = true(numel(part), 1);
    one = find(between == 1);
    keep(to(one) + 2 - shift) = false;
    for k = find(between > 1)'
      keep(to(k) + 2 - shift:from(k + 1) - 1 - shift) = false;
    end
    part = part(keep);
  end
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    text = ['[' char(part') ']'];
  else
    text = ['[' native2unicode(part', 'UTF-8') ']'];
  end
  part = [];
  try
    tokens = jsondecode(text);
  catch
    ok = false;
    return;
  end
  ok = iscell(tokens) && numel(tokens) == sum(keys);
  tokens = tokens(:);
end

% The lines keep decoded and put together by their keys: for each set,
% Names (a cell row), Values (a cell, a row a line) and Lines, in the order
% of their first lines. The lines of a set have the same signature; its
% names are those of its first line that decodes, decoded alone from bytes.
% refused: the lines that do not decode, or whose keys or fields are not
% the format's. Decoded a piece of the file at a time (decodeLines), and
% with kinds (a cell of Event texts; [] for all) a set keeps the values of
% its lines of those kinds only: the others' go with their piece's tokens,
% freed in the order they were made, and only a piece's are ever held.
% bound: the bytes of a piece.
function [groups, refused] = grouped(flat, bytes, starts, ends, keep, keys, signature, kinds, bound)
  groups = reshape(struct('Names', {}, 'Values', {}, 'Lines', {}), 0, 1);
  refused = zeros(0, 1);
  if isempty(keep)
    return;
  end
  [~, ~, set] = unique(signature(keep) * 64 + min(keys(keep), 63));
  set = set(:);
  sets = max(set);
  names = cell(sets, 1);
  places = cell(sets, 1);  % where each set has the fields formatted checks
  known = false(sets, 1);
  first = inf(sets, 1);  % each set's first line that decodes
  kept = false(sets, 1);  % whether any of its lines is of the format
  values = cell(sets, 1);  % its blocks of values, a piece each
  lines = cell(sets, 1);
  sizes = cumsum(ends(keep) - starts(keep) + 2);
  n = numel(keep);
  a = 1;
  while a <= n
    done = sizes(a) - (ends(keep(a)) - starts(keep(a)) + 2);
    b = max(a, counted(sizes, done + bound));
    piece = keep(a:b);
    [tokens, failed] = decodeLines(flat, starts, ends, piece, keys);
    refused = [refused; piece(failed)];  %#ok<AGROW>
    within = set(a:b);
    within = within(~failed);
    piece = piece(~failed);
    offset = [0; cumsum(keys(piece(1:end - 1)))];
    [present, at] = unique(within, 'first');
    fresh = ~known(present);
    at = at(fresh);  % the first lines of the sets met first in this piece
    fresh = present(fresh);
    if ~isempty(fresh)
      names(fresh) = namesOf(bytes, starts(piece(at)), ends(piece(at)), keys(piece(at)));
      for k = reshape(fresh, 1, [])
        places{k} = placeOf({'Time', 'UTC', 'Event', 'Camera', 'Format'}, names{k});
      end
      known(fresh) = true;
      first(fresh) = piece(at);
    end
    for k = reshape(present, 1, [])
      mine = find(within == k);
      if ~iscell(names{k})
        refused = [refused; piece(mine)];  %#ok<AGROW>
        continue;
      end
      [ok, event] = formatted(tokens, offset(mine), places{k});
      refused = [refused; piece(mine(~ok))];  %#ok<AGROW>
      kept(k) = kept(k) || any(ok);
      if ~isempty(kinds)
        ok(ok) = ismember(event(ok), kinds);
      end
      mine = reshape(mine(ok), [], 1);
      at = bsxfun(@plus, offset(mine), 1:numel(names{k}));
      values{k}{end + 1, 1} = reshape(tokens(at), size(at));  % a row too where there is one line
      lines{k}{end + 1, 1} = piece(mine);
    end
    tokens = [];
    a = b + 1;
  end
  [~, order] = sort(first);
  for k = order(kept(order))'
    groups(end + 1, 1) = struct('Names', {names{k}}, 'Values', {vertcat(values{k}{:})}, ...
                                'Lines', vertcat(lines{k}{:}));  %#ok<AGROW>
  end
end

% The keys of the lines from..to of bytes, with counts keys each, as
% jsondecode names them: a cell row each, or false where there are not
% count of them (a key given twice) or one is not a valid field name (a
% letter, then letters, digits or _, 63 at most). One jsondecode for all
% the lines, one each only if that fails. Octave can keep the names as they
% are written; MATLAB makes them valid, so there a name must be found as it
% is written, as a key.
function named = namesOf(bytes, from, to, counts)
  n = numel(from);
  texts = cell(1, n);
  for k = 1:n
    texts{k} = asText(bytes(from(k):to(k))');
  end
  try
    decoded = jsonValue(['[' strjoin(texts, ',') ']']);
    if isstruct(decoded)
      decoded = num2cell(decoded);
    end
    ok = iscell(decoded) && numel(decoded) == n;
  catch
    ok = false;
  end
  if ~ok
    decoded = cell(n, 1);
    for k = 1:n
      try
        decoded{k} = jsonValue(texts{k});
      catch
      end
    end
  end
  named = cell(n, 1);
  for k = 1:n
    named{k} = false;
    if ~isstruct(decoded{k})
      continue;
    end
    names = fieldnames(decoded{k})';
    valid = numel(names) == counts(k) && all(~cellfun('isempty', regexp(names, '^[A-Za-z]\w{0,62}$', 'once')));
    for j = 1:numel(names)
      valid = valid && ~isempty(strfind(texts{k}, ['"' names{j} '":']));
    end
    if valid
      named{k} = names;
    end
  end
end

function text = asText(bytes)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    text = char(bytes);
  else
    text = native2unicode(bytes, 'UTF-8');
  end
end

function value = jsonValue(text)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    value = jsondecode(text, 'makeValidName', false);
  else
    value = jsondecode(text);
  end
end

% Which lines (their values in tokens after offset; at: where their set
% has Time, UTC, Event, Camera and Format, 0 for none) have the format's
% fields of the format's classes: Time a number, UTC and Event text;
% Camera text and Format a number, where given. event: their Event values.
function [ok, event] = formatted(tokens, offset, at)
  ok = true(size(offset));
  event = cell(size(offset));
  present = at > 0;
  if ~all(present(1:3))
    ok(:) = false;
    return;
  end
  event = tokens(offset + at(3));
  ok = ok & isNumber(tokens(offset + at(1))) & isText(tokens(offset + at(2))) & isText(event);
  if present(4)
    ok = ok & isText(tokens(offset + at(4)));
  end
  if present(5)
    ok = ok & isNumber(tokens(offset + at(5)));
  end
end

% Where each of the names is in the list, 0 where it is not: ismember,
% without its checks of what it is given, which cost more than a small
% file's reading.
function at = placeOf(names, list)
  at = zeros(size(names));
  for k = 1:numel(names)
    found = find(strcmp(list, names{k}), 1);
    if ~isempty(found)
      at(k) = found;
    end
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
  % The union by one unique of every set's names, not a search a name.
  listed = [{'Time', 'UTC', 'Event'}, groups.Names];
  [~, first, place] = unique(listed, 'first');
  [first, order] = sort(first(:));
  names = listed(first);
  rank = zeros(numel(order), 1);
  rank(order) = 1:numel(order);
  place = rank(place(:));  % each listed name's field
  % A column of each field's values, [] where a line has none, made into
  % the struct array at once: no matrix of every field for every line.
  n = numel(lines);
  row = zeros(count, 1);
  row(lines) = 1:n;
  % Each field's column filled as a variable of its own: an assignment
  % into a cell held in another copies it whole each time.
  sets = numel(groups);
  column = zeros(numel(names), sets);  % where each set has each field
  at = cell(1, sets);
  given = cell(1, sets);
  done = 3;
  for k = 1:sets
    m = numel(groups(k).Names);
    column(place(done + (1:m)), k) = 1:m;
    done = done + m;
    at{k} = row(groups(k).Lines);
    given{k} = groups(k).Values;
  end
  values = cell(1, numel(names));
  for f = 1:numel(names)
    filled = cell(n, 1);
    for k = find(column(f, :))
      filled(at{k}) = given{k}(:, column(f, k));
    end
    values{f} = filled;
  end
  pairs = [names; values];
  events = struct(pairs{:});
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
