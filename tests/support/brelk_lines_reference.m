% [bad, keys, signature, flat] = brelk_lines_reference(bytes, starts, ends, raw, empty):
% the record reader's checks of its lines by their bytes as vectorised .m
% code, the reader's own before brelklines did them in one pass: the
% reference brelklines is tested against (test_read_log). Which lines are
% bad, by their bytes; for the others, how many keys their object has at
% its top and a signature of those keys (lines with the same keys in the
% same order have the same: a hash, where brelklines numbers the sets).
% Done on the lines a chunk at a time, so that the positions found stay a
% small part of the file's size. Three faults mended since: a key's end
% with no quote before it in the chunk made its line bad only after the
% first line of a chunk; a key before any bracket in the chunk, in a line
% with two objects or more, raised an index error; and a line with more or
% fewer values than top keys was not bad, so that, decoded with another
% that made up for it, it was kept with values shifted.
function [bad, keys, signature, flat] = brelk_lines_reference(bytes, starts, ends, raw, empty)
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
  index = find(bytes(min(quotes + 1, numel(bytes))) == 58 & quotes < numel(bytes) & quotes > 1);
  index = index(isNameByte(bytes(quotes(index) - 1)));
  orphan = index == 1;  % no quote before it to open it: no key, its line bad
  bad(lineOf(quotes(index(orphan)))) = true;
  index = index(~orphan);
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
  found = zeros(size(at));  % 0 where there is none before it in the chunk: a line not one object
  found(at > 0) = depth(at(at > 0));
  level(nested) = found;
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
  % One value a top key: as many commas at the top (outside strings, at
  % depth 1 after a bracket of its line) between them.
  commas = find(bytes(from:to) == 44) + shift;  % part has its top keys made spaces by now
  commaLine = lineOf(commas);
  outside = mod(counted(quotes, commas) - before(commaLine), 2) == 0;
  commas = commas(outside);
  commaLine = commaLine(outside);
  at = counted(brackets, commas);
  mine = at > 0;
  mine(mine) = line(at(mine)) == commaLine(mine);
  level = zeros(size(commas));
  level(mine) = depth(at(mine));
  bad = bad | accumarray(commaLine(level == 1), 1, [count 1]) ~= keys - 1;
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
