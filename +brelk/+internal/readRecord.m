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
%   fast: the bytes are checked in one pass of the MEX function brelklines
%   (UTF-8, NUL, strings, brackets and keys), which makes each good line's
%   braces and top keys spaces, so that its values alone, joined with the
%   others' of a piece of the file (2 MB) into one flat JSON array, take a
%   single jsondecode (halved down to the line at fault only when that
%   fails, which a line the checks passed seldom makes it do); the lines
%   with the same top keys, which brelklines numbers, are one set, named by
%   its first line, and go into the result as one block a piece, never a
%   line at a time.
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
  [bad, keys, signature, flat, starts, ends] = brelklines(bytes);  % the lines found and checked in one pass
  count = numel(starts);
  empty = starts > ends;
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

% The lines keep, decoded as one flat JSON array of their values: each
% line's braces and top keys are spaces already (see brelklines), so that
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
  set = signature(keep);  % brelklines numbers the sets of keys 1, 2, ... as they come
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
    b = max(a, nnz(sizes <= done + bound));  % sizes grow: the lines that fit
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
