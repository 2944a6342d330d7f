function tests = test_read_log
% brelk.readLog and the reader under it (brelk.internal.readRecord) on
% files as a bad night leaves them: a line cut at any byte, bytes that are
% not UTF-8, hostile lines, a byte-order mark, CRLF, files that are not
% files. Every line that is not a whole line of the record is skipped and
% told in one warning; nothing raises but brelk:readLog:invalidValue for a
% file that cannot be read.
  tests = {@a_line_cut_at_any_byte_is_skipped_alone, @hostile_lines_are_skipped_and_the_rest_kept, ...
           @a_byte_order_mark_and_crlf_are_ignored, @files_that_cannot_be_read, ...
           @names_round_trip_and_fields_are_united, @format_1_and_format_2_read_alike, ...
           @the_groups_form_gives_each_key_set_with_its_lines, @a_written_log_reads_back, ...
           @random_damage_to_a_line_spares_the_others, @files_with_no_whole_line, @resume_reads_what_read_log_reads, ...
           @pieces_read_as_the_whole, @brelklines_agrees_with_its_reference, @brelklines_refuses_misuse};
end

% A journal killed as it wrote a line holding multi-byte characters (2, 3
% and 4 bytes), at every byte: the file ends there, or the next session's
% line follows on a line of its own (as the Recorder starts one).
function a_line_cut_at_any_byte_is_skipped_alone
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  first = line_of(1, 'state', '"Part":"wheel","State":"moving","Slot":2,"Filter":"L"');
  cut = line_of(2, 'state', ['"Part":"wheel","State":"moving","Slot":5,"Filter":"H' char([206 177]) ' ' ...
                            char([226 152 137]) ' ' char([240 157 155 188]) '"']);
  next = line_of(3, 'sequence', '"What":"state","State":"running"');
  write_bytes(file, [first cut next]);
  whole = brelk.readLog(file);
  check({whole.Filter}, {'L', utf8(['H' char([206 177 32 226 152 137 32 240 157 155 188])]), []}, 'the lines whole');
  body = cut(1:end - 1);                   % without its LF
  for n = 0:numel(body)
    for followed = [false true]
      bytes = [first body(1:n)];
      expected = whole(1);
      if n == numel(body)
        expected = whole(1:2);             % whole, only its LF missing
      end
      skipped = n > 0 && n < numel(body);
      if followed
        bytes = [bytes char(10) next];  %#ok<AGROW>
        if n == 0                          % an empty line, passed over
          expected = whole([1 3]);
        else
          expected = [expected; whole(3)];  %#ok<AGROW>
        end
      end
      write_bytes(file, bytes);
      [events, warned] = read_warned(file);
      expected_warning = {};
      if skipped
        expected_warning = {sprintf('%s: skipped line 2, not whole lines of the record format.', file)};
      end
      check({numel(events), warned}, {numel(expected), expected_warning}, 'cut after %d bytes, followed %d', ...
            n, followed);
      check({events.Time}, {expected.Time}, 'cut after %d bytes, followed %d: the lines kept', n, followed);
      check({events.Filter}, {expected.Filter}, 'cut after %d bytes, followed %d: their names', n, followed);
    end
  end
end

% Each hostile line between two good ones: skipped with one warning naming
% line 2, or kept with the value shown.
function hostile_lines_are_skipped_and_the_rest_kept
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cases = hostile_cases('state');
  good1 = line_of(1, 'call', '"Function":"BRELK_6_SetGain","Inputs":[30],"Status":0,"Text":"ok"');
  good3 = line_of(3, 'sequence', '"What":"state","State":"running"');
  for k = 1:size(cases, 1)
    write_bytes(file, [good1 cases{k, 2} char(10) good3]);
    [events, warned] = read_warned(file);
    kept = cases{k, 3};
    if isempty(kept)
      check({numel(events), [events.Time], warned}, {2, [1 3], ...
            {sprintf('%s: skipped line 2, not whole lines of the record format.', file)}}, '%s: skipped', cases{k, 1});
    else
      check({numel(events), [events.Time], warned}, {3, [1 2 3], {}}, '%s: kept', cases{k, 1});
      check(events(2).(kept{1}), kept{2}, '%s: its value', cases{k, 1});
    end
  end
  % Many at once: one warning, the runs of lines shown as such.
  bad = 'garbage';
  write_bytes(file, [good1 bad char(10) bad char(10) bad char(10) good3 char(10) bad char(10) bad char(10) good3 bad]);
  [events, warned] = read_warned(file);
  check({numel(events), warned}, {3, {sprintf('%s: skipped lines 2-4, 7-8, 10, not whole lines of the record format.', ...
        file)}}, 'many skipped, an empty line passed over');
  % A line with a value more than its keys and one with a value less, each
  % of a set a good line names: decoded together, they must not make up
  % for each other.
  write_bytes(file, [line_of(1, 'state', '"X":0,"Y":0') line_of(2, 'state', '"X":1') ...
                     line_of(3, 'state', '"X":1,2') line_of(4, 'state', '"X":"Y":3')]);
  [events, warned] = read_warned(file);
  check({[events.Time], warned}, {[1 2], {sprintf('%s: skipped lines 3-4, not whole lines of the record format.', ...
        file)}}, 'a value too many and one too few');
end

% resume reads only a journal's sequence and exposure lines out of the
% reader's key sets (Journal.load): the same plan, frames and state as from
% readLog's events, the same warning, on a night of both formats and every
% hostile line (mixed_night).
function resume_reads_what_read_log_reads
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() rmdir(folder, 's'));
  file = mixed_night(folder);
  checks = brelk.internal.Checks('Sequence');
  [events, warned] = read_warned(file);
  [plan, frames, state] = brelk.internal.Journal.replay(events);
  lastwarn('');
  evalc('[plan2, frames2, state2] = brelk.internal.Journal.load(checks, file);');
  [message, identifier] = lastwarn();
  check({plan2, frames2, state2, {message}, identifier}, {plan, frames, state, warned, 'brelk:readLog:skippedLines'}, ...
        'the same as readLog''s');
  % Of format 1's five frames, the first three have a kept line of the
  % sequence or an exposure put between their frame line and their record.
  check({[frames.Step], [frames.Index], plan.Repeat, state, plan.Tolerance}, ...
        {[2 3 1 1 2 2 3], [2 1 1 2 1 2 1], 2, 'done', []}, 'the frames of both runs');
end

% The reader decodes a file a piece at a time (2 MB): in pieces of a line,
% of a few lines and of many, a file reads as in one, its sets met first in
% later pieces, a set whose first line does not decode (a number beyond a
% double) followed by one that does, in its piece and in the next.
function pieces_read_as_the_whole
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() rmdir(folder, 's'));
  file = mixed_night(folder);
  huge = line_of(5, 'state', '"Part":"cooler","Power":1e999');
  fine = line_of(6, 'state', '"Part":"cooler","Power":7');
  write_bytes(file, [huge fine fileread(file) huge huge fine]);
  read = @(varargin) feval('brelk.internal.readRecord', file, varargin{:});
  [whole, warned] = outputs_warned(read, {});
  [groups, warnedToo] = outputs_warned(read, {'groups', {'sequence', 'exposure'}});
  check({warnedToo{1}, numel(whole{1}), numel(groups{1})}, {warned{1}, 145, 25}, 'read at once');
  for piece = [1 300 5000]
    check(outputs_warned(read, {'events', [], piece}), whole, 'pieces of %d bytes: its events', piece);
    check(outputs_warned(read, {'groups', {'sequence', 'exposure'}, piece}), groups, ...
          'pieces of %d bytes: its sequence and exposures', piece);
  end
end

% The outputs of action(args{:}), the events or sets and their lines, and
% the warning it gave.
function [outputs, warned] = outputs_warned(action, args)
  outputs = cell(1, 2);
  lastwarn('');
  evalc('[outputs{:}] = action(args{:});');
  [message, identifier] = lastwarn();
  warned = {message, identifier};
  outputs = [outputs, {warned}];
end

% A night begun in format 1 and resumed in format 2, with every hostile
% line, as each kind of event, between its frames, and a second plan whose
% fields other lines have.
function file = mixed_night(folder)
  for format = [1 2]
    record_journal(fullfile(folder, sprintf('f%d.jsonl', format)), 60, format);
  end
  old = strsplit(fileread(fullfile(folder, 'f1.jsonl')), char(10));
  new = strsplit(fileread(fullfile(folder, 'f2.jsonl')), char(10));
  kinds = {'sequence', 'exposure', 'call', 'state'};
  hostile = {};
  for k = 1:numel(kinds)
    cases = hostile_cases(kinds{k});
    hostile = [hostile; cases(:, 2)];  %#ok<AGROW>
  end
  plan2 = regexprep(new{1}, ',"CoolTo".*}$', ',"Repeat":2}');  % a plan with fewer options
  regulating = line_of(9, 'state', '"Part":"cooler","State":"regulating","Target":-5,"Setpoint":-5,"Rate":0,"Tolerance":1');
  lines = [old(1:end - 1), {regulating(1:end - 1), plan2}, new(2:end - 1)];
  at = round(linspace(2, numel(lines), numel(hostile)));
  mixed = cell(1, numel(lines) + numel(hostile));
  mixed(at + (0:numel(hostile) - 1)) = hostile;
  mixed(cellfun('isempty', mixed)) = lines;
  file = fullfile(folder, 'night.jsonl');
  write_bytes(file, [strjoin(mixed, char(10)) char(10)]);
end

% Lines a night should not hold, as an event of the kind given: label, the
% line, and what readLog keeps of it (its field and value), {} where it
% skips it.
function cases = hostile_cases(kind)
  head = ['"Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":"' kind '"'];
  deep = @(n) ['{' head ',"Part":' repmat('[', 1, n) repmat(']', 1, n) '}'];
  cases = {  % label, line, kept: the field and its value, or {} when skipped
    'invalid UTF-8', ['{' head ',"Filter":"a' char(255) 'b"}'], {}
    'a Latin-1 name', ['{' head ',"Filter":"' char([214 108]) '"}'], {}
    'an overlong form', ['{' head ',"Filter":"' char([192 175]) '"}'], {}
    'a surrogate', ['{' head ',"Filter":"' char([237 160 128]) '"}'], {}
    'a lone continuation byte', ['{' head ',"Filter":"' char(128) '"}'], {}
    'a raw NUL', ['{' head ',"Filter":"a' char(0) 'b"}'], {}
    'garbage', 'garbage', {}
    'a line of spaces', '   ', {}
    'an array', '[]', {}
    'a string', '"x"', {}
    'an empty object', '{}', {}
    'two objects', ['{' head '}{' head '}'], {}
    'two objects, a comma between', ['{' head '},{' head '}'], {}
    'an object not closed', ['{' head ',"Part":{"a":1}'], {}
    'nested 100000 deep', deep(100000), {}
    'nested 5 deep', deep(4), {}
    'nested 4 deep', deep(3), {'Part', jsondecode('[[[]]]')}
    'no Time', '{"UTC":"2026-12-10T21:00:02.000Z","Event":"state"}', {}
    'no UTC', '{"Time":2,"Event":"state"}', {}
    'no Event', '{"Time":2,"UTC":"2026-12-10T21:00:02.000Z"}', {}
    'Time as text', '{"Time":"2","UTC":"2026-12-10T21:00:02.000Z","Event":"state"}', {}
    'Time null', '{"Time":null,"UTC":"2026-12-10T21:00:02.000Z","Event":"state"}', {}
    'Time an array', '{"Time":[2,3],"UTC":"2026-12-10T21:00:02.000Z","Event":"state"}', {}
    'Time true', '{"Time":true,"UTC":"2026-12-10T21:00:02.000Z","Event":"state"}', {}
    'UTC a number', '{"Time":2,"UTC":5,"Event":"state"}', {}
    'Event a number', '{"Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":7}', {}
    'Event an object', '{"Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":{"a":1}}', {}
    'Camera a number', ['{' head ',"Camera":3}'], {}
    'Format text', ['{' head ',"Camera":"C","Format":"2"}'], {}
    'a key with a space', ['{' head ',"a b":1}'], {}
    'a key with a digit first', ['{' head ',"1a":1}'], {}
    'an empty key', ['{' head ',"":1}'], {}
    'a key with a dash', ['{' head ',"a-b":1}'], {}
    'a key with an escape', ['{' head ',"a\"b":1}'], {}
    'the first key without its opening quote', '{Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":"state"}', {}
    'a key without its opening quote', ['{' head ',Part":1}'], {}
    'a key 64 long', ['{' head ',"' repmat('a', 1, 64) '":1}'], {}
    'a key 63 long', ['{' head ',"' repmat('a', 1, 63) '":1}'], {repmat('a', 1, 63), 1}
    'a key with a multi-byte letter', ['{' head ',"' char([195 169]) '":1}'], {}
    'an odd key inside', ['{' head ',"Part":{"a b":1}}'], {}
    'a key inside not UTF-8', ['{' head ',"Part":[{"Filt' char(244) 'r":1}]}'], {}
    'a key given twice', ['{' head ',"Part":1,"Part":2}'], {}
    'Time given twice', ['{"Time":1,' head '}'], {}
    'a huge number', ['{' head ',"Power":1e999}'], huge()
    'a bare word', ['{' head ',"Power":yes}'], {}
    'a trailing comma', ['{' head ',}'], {}
    'a single quote string', ['{' head ',"Part":''x''}'], {}
    'a number beyond a double''s digits', ['{' head ',"Power":3.14159265358979323846264}'], {'Power', pi}
    'text with brackets and quotes', ['{' head ',"Text":"a [{\"b\":}] \\ \" ]]]]"}'], {'Text', 'a [{"b":}] \ " ]]]]'}
    'an escaped NUL', ['{' head ',"Filter":"a\u0000b"}'], {'Filter', escaped_nul()}
    'a BOM not on line 1', [char([239 187 191]) '{' head '}'], {}
    'spaces around', ['  {' head ' , "Part" : "x" }  '], {}
    'a CR inside', ['{' head ',"Part":"x"}' char(13) char(13)], {}
  };
end

function a_byte_order_mark_and_crlf_are_ignored
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  plan = line_of(1, 'sequence', '"What":"plan","Steps":[{"Filter":"L","Seconds":60,"Count":2}]');
  frame = line_of(2, 'sequence', '"What":"frame","Step":1,"Index":1,"Attempt":1,"Filter":"L","Seconds":60');
  write_bytes(file, [plan frame]);
  plain = brelk.readLog(file);
  bom = char([239 187 191]);
  crlf = @(text) strrep(text, char(10), char([13 10]));
  variants = {'a BOM', [bom plan frame]; 'CRLF', crlf([plan frame]); 'both', [bom crlf([plan frame])]; ...
              'CRLF, no last LF', crlf([plan frame(1:end - 1)]); 'an empty line, CRLF', crlf([plan char(10) frame])};
  for k = 1:size(variants, 1)
    write_bytes(file, variants{k, 2});
    [events, warned] = read_warned(file);
    check({events, warned}, {plain, {}}, variants{k, 1});
  end
  % A last line whole but for its LF is kept, its CR written or not.
  write_bytes(file, [plan frame(1:end - 1) char(13)]);
  [events, warned] = read_warned(file);
  check({events, warned}, {plain, {}}, 'a CR at the end, no LF');
end

function files_that_cannot_be_read
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() rmdir(folder, 's'));
  missing = fullfile(folder, 'none.jsonl');
  cases = {missing, sprintf('The record file %s cannot be read: No such file or directory', missing)
           folder, sprintf('The record file %s is not a regular file.', folder)
           '/dev/zero', 'The record file /dev/zero is not a regular file.'};
  for k = 1:size(cases, 1)
    if k == 3 && ~exist('/dev/zero', 'file')
      continue;
    end
    [identifier, message] = brelk_error(sprintf('brelk.readLog(''%s'')', cases{k, 1}));
    check({identifier, message}, {'brelk:readLog:invalidValue', cases{k, 2}}, cases{k, 1});
  end
  for given = {{}, {3}, {{'a'}}, {''}}
    try
      feval('brelk.readLog', given{1}{:});
      identifier = '';
    catch err
      identifier = err.identifier;
    end
    check(identifier, 'brelk:readLog:invalidValue', 'brelk.readLog(%s)', disp_of(given{1}));
  end
  empty = fullfile(folder, 'empty.jsonl');
  write_bytes(empty, '');
  events = brelk.readLog(brelk_string(empty));
  check({size(events), fieldnames(events)'}, {[0 1], {'Time', 'UTC', 'Event'}}, 'an empty file');
end

% Names with characters of 2, 3 and 4 bytes come back as written; the
% events have every field any has, [] where one has none, in the order the
% fields first appear.
function names_round_trip_and_fields_are_united
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  name = ['H' char([206 177]) '-' char([226 152 137]) '-' char([240 157 155 188]) '-' char([195 182])];
  lines = [line_of(1, 'state', ['"Part":"wheel","State":"moving","Slot":2,"Filter":"' name '"']), ...
           line_of(2, 'call', '"Function":"BRELK_7_GetTemperature","Inputs":[],"Status":0,"Text":"-10.5 \u2103\n"'), ...
           line_of(3, 'state', '"Part":"wheel","State":"moving","Slot":1,"Filter":"L"'), ...
           line_of(4, 'error', '"Identifier":"brelk:Camera:sdkFailed","Message":"x"')];
  write_bytes(file, lines);
  events = brelk.readLog(file);
  check(fieldnames(events)', {'Time', 'UTC', 'Event', 'Part', 'State', 'Slot', 'Filter', 'Function', 'Inputs', ...
        'Status', 'Text', 'Identifier', 'Message'}, 'the fields in the order they come');
  check({events.Filter}, {utf8(name), [], 'L', []}, 'the names as written');
  check({events.Text}, {[], sprintf('-10.5 %s\n', utf8(char([226 132 131]))), [], []}, 'an escaped character');
  check({events.Slot, events.Inputs, events.Identifier}, {2, [], 1, [], [], [], [], [], [], [], [], ...
        'brelk:Camera:sdkFailed'}, '[] where an event has none');
  check(size(events), [4 1], 'a column');
end

% A format 1 line has no Camera or Format; a format 2 file's first line
% carries both, its exposures their step, index and attempt.
function format_1_and_format_2_read_alike
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() rmdir(folder, 's'));
  for format = [1 2]
    file = fullfile(folder, sprintf('format%d.jsonl', format));
    record_journal(file, 100, format);
    [events, warned] = read_warned(file);
    text = fileread(file);
    check({numel(events), warned}, {numel(strfind(text, char(10))), {}}, 'format %d: every line', format);
    exposures = events(strcmp({events.Event}, 'exposure'));
    check({numel(exposures), exposures(1).Filter, exposures(1).ROI}, {9, 'L', [0; 0; 4096; 4096]}, ...
          'format %d: the exposures', format);
    plan = events(1);
    check({plan.What, [plan.Steps.Count]}, {'plan', [3 3 3 3]}, 'format %d: the plan', format);
    if format == 1
      check({isfield(events, {'Camera', 'Format', 'Wheel'}), exposures(4).Step}, {false(1, 3), []}, ...
            'format 1: no such fields');
    else
      check({plan.Format, plan.Camera, plan.Wheel, events(2).Format, events(2).Camera}, ...
            {2, 'SIM-MONO', {'L'; 'R'; 'G'; 'B'; 'Ha'; 'OIII'; 'SII'}, [], 'SIM-MONO'}, 'format 2: the first line');
      check({exposures(4).Step, exposures(4).Index, exposures(4).Attempt}, {2, 1, 1}, 'format 2: a frame''s place');
    end
  end
end

% The form resume reads: the lines of each key set as one struct array.
function the_groups_form_gives_each_key_set_with_its_lines
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  write_bytes(file, [line_of(1, 'sequence', '"What":"state","State":"running"'), 'garbage', char(10), ...
                     line_of(3, 'call', '"Function":"F","Inputs":[],"Status":0,"Text":""'), ...
                     line_of(4, 'sequence', '"What":"state","State":"done"'), ...
                     line_of(5, 'sequence', '"What":"end","AtEnd":"none"')]);
  lastwarn('');
  [groups, lines] = brelk.internal.readRecord(file, 'groups');
  [message, identifier] = lastwarn();
  check({identifier, message}, {'brelk:readLog:skippedLines', ...
        sprintf('%s: skipped line 2, not whole lines of the record format.', file)}, 'the warning');
  check({lines, size(groups), fieldnames(groups)'}, {[1; 3; 4; 5], [3 1], {'Names', 'Events', 'Lines'}}, 'three sets');
  check({groups.Names}, {{'Time', 'UTC', 'Event', 'What', 'State'}, ...
        {'Time', 'UTC', 'Event', 'Function', 'Inputs', 'Status', 'Text'}, {'Time', 'UTC', 'Event', 'What', 'AtEnd'}}, ...
        'their names, by their first lines');
  check({groups.Lines}, {[1; 4], 3, 5}, 'their lines');
  check({groups(1).Events.State}, {'running', 'done'}, 'a struct array each');
  [events, lines] = brelk.internal.readRecord(file);
  check({lines, {events.Event}}, {[1; 3; 4; 5], {'sequence', 'call', 'sequence', 'sequence'}}, 'the events form');
end

% What a camera writes reads back, whatever its names hold.
function a_written_log_reads_back
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO', 'LogFile', file);
  names = {['H' char([206 177])], ['O' char([226 133 162])], ['S' char([240 157 155 188])], 'L'};
  cam.FilterWheel.Names(1:4) = names;
  for k = 1:4
    cam.FilterWheel.moveTo(k);
  end
  cam.close();
  [events, warned] = read_warned(file);
  moves = events(strcmp({events.Event}, 'state') & strcmp({events.Part}, 'wheel'));
  check({{moves.Filter}, warned}, {names, {}}, 'the names as given');
end

function text = disp_of(args)
  text = strtrim(evalc('disp(args)'));
end

% A line of a real journal damaged at random (bytes changed, put in or
% taken out, the line cut), 200 times: readLog raises nothing, keeps every
% other line as it was, and names the damaged line when it skips it.
function random_damage_to_a_line_spares_the_others
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  record_journal(file, 30, 2);
  text = fileread(file);
  lines = strsplit(text(1:end - 1), char(10));
  whole = brelk.readLog(file);
  rng(20261213);
  hostile = [0 9 13 32 34 44 58 91 92 93 123 125 128 191 192 195 224 237 240 244 255 double('{}[]":,\0e-+.')];
  for trial = 1:200
    k = randi(numel(lines));
    damaged = double(lines{k});
    for change = 1:randi(3)
      at = randi(numel(damaged) + 1);
      switch randi(4)
        case 1  % a byte changed
          damaged(min(at, numel(damaged))) = hostile(randi(numel(hostile)));
        case 2  % a byte put in
          damaged = [damaged(1:at - 1), hostile(randi(numel(hostile))), damaged(at:end)];
        case 3  % a byte taken out
          damaged(min(at, numel(damaged))) = [];
        case 4  % cut
          damaged = damaged(1:at - 1);
      end
    end
    spoiled = lines;
    spoiled{k} = char(damaged);
    write_bytes(file, [strjoin(spoiled, char(10)) char(10)]);
    [events, warned] = read_warned(file);
    others = [1:k - 1, k + 1:numel(lines)];
    times = [events.Time];
    kept_others = ismember([whole(others).Time], times);
    check(all(kept_others), true, 'trial %d, line %d damaged (%s): the other lines kept', trial, k, ...
          char(damaged));
    if numel(events) == numel(lines) - 1
      if isempty(damaged) || isequal(damaged, 13)  % an empty line, passed over
        check(warned, {}, 'trial %d: an empty line', trial);
      else
        check(warned, {sprintf('%s: skipped line %d, not whole lines of the record format.', file, k)}, ...
              'trial %d: the damaged line named', trial);
      end
      expected = whole(others);
      differ = {};
      for name = fieldnames(whole)'
        if isfield(events, name{1})
          same = isequal({events.(name{1})}, {expected.(name{1})});
        else
          same = all(cellfun('isempty', {expected.(name{1})}));
        end
        if ~same
          differ{end + 1} = name{1};  %#ok<AGROW>
        end
      end
      check(differ, {}, 'trial %d: the others'' fields as they were', trial);
    else
      check({numel(events), warned}, {numel(lines), {}}, 'trial %d: the damaged line kept, whole', trial);
    end
  end
end

% Files without one whole line, from a table and at random: none raises,
% none has an event, and the lines named are those with bytes.
function files_with_no_whole_line
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  bom = char([239 187 191]);
  cases = {  % bytes, the lines skipped
    char([10 10 10]), []
    char([13 10]), []
    char(13), []
    bom, []
    [bom char(10)], []
    '{', 1
    'x', 1
    ['garbage' char(10) 'more'], [1 2]
    ['"x"' char(10) '[]' char(10) '{}' char(10) '1'], 1:4
    char([34 58 34 58 10 123 34 58 125]), [1 2]
    ['{"Time":1,"UTC":"u","Event":"e","x":[{"a":{"b":[1]}}]}' char(10)], 1
    ['"a":{"b":{}}' char(10) '{"a":{"b":{}}}'], [1 2]  % a key before any bracket of the file
  };
  for k = 1:size(cases, 1)
    write_bytes(file, cases{k, 1});
    [events, warned] = read_warned(file);
    expected = {};
    if ~isempty(cases{k, 2})
      expected = {sprintf('%s: skipped line%s %s, not whole lines of the record format.', file, ...
                          repmat('s', 1, numel(cases{k, 2}) > 1), listed(cases{k, 2}))};
    end
    check({size(events), warned}, {[0 1], expected}, 'case %d', k);
  end
  rng(20261214);
  alphabet = [0 9 10 13 32 34 44 58 91 92 93 123 125 128 191 192 195 224 237 240 255 double('{}[]":,tuenlfa01e-.')];
  for trial = 1:100
    bytes = char(alphabet(randi(numel(alphabet), 1, randi(200) - 1)));
    write_bytes(file, bytes);
    try
      events = brelk.readLog(file);
      identifier = '';
    catch err
      identifier = err.identifier;
      events = [];
    end
    check(identifier, '', 'random bytes %d: %s', trial, mat2str(double(bytes)));
    check(numel(events) <= sum(bytes == 10) + 1, true, 'random bytes %d: no more events than lines', trial);
  end
end

% brelklines, the reader's checks in one pass, against the vectorised .m
% code it replaced (tests/support/brelk_lines_reference.m): files of
% seeded random hostile lines give the same bad lines; for the others the
% same keys, the same sets of keys, numbered in the order they come, and the
% same bytes with braces and top keys made spaces. A bad line's bytes stay.
function brelklines_agrees_with_its_reference
  head = '"Time":2,"UTC":"2026-12-10T21:00:02.000Z","Event":"state"';
  multi = line_of(2, 'state', ['"Part":"wheel","Filter":"H' char([206 177]) ' ' char([226 152 137]) ' ' ...
                               char([240 157 155 188]) '","Text":"a \"b\" \\"']);
  multi = multi(1:end - 1);
  % A line cut at every byte, then a whole one: every verdict of a cut line.
  for n = 0:numel(multi)
    agree([multi(1:n) char(10) multi], 'cut after %d bytes', n);
  end
  % Every hostile line of the reader's table, of each kind, alone and in
  % random company.
  pool = {multi, ['{' head '}'], ['{' head ',"Part":{"Slot":1,"Filter":"L"},"Power":7}']};
  for kind = {'state', 'call', 'sequence', 'exposure'}
    cases = hostile_cases(kind{1});
    pool = [pool, cases(:, 2)'];  %#ok<AGROW>
  end
  for k = 1:numel(pool)
    agree(pool{k}, 'line %d of the pool alone', k);
  end
  % Lines damaged at random from the pool: bytes changed, put in, taken
  % out, cut; brackets and quotes, escapes, keys of every length and byte;
  % joined with LF or CRLF, after a BOM or not, with a last LF or not.
  rng(20261215);
  hostile = [0 9 13 32 34 44 58 91 92 93 95 123 125 128 159 160 191 192 193 194 224 237 240 244 245 255 ...
             double('{}[]":,\0aZ9_e-.')];
  for trial = 1:400
    lines = pool(randi(numel(pool), 1, randi(8)));
    for k = 1:numel(lines)
      if rand() < 0.6
        lines{k} = damaged(lines{k}, hostile);
      end
    end
    if rand() < 0.2
      lines{end + 1} = '';  %#ok<AGROW> an empty line
    end
    breaker = char(10);
    if rand() < 0.3
      breaker = char([13 10]);
    end
    bytes = strjoin(lines(randperm(numel(lines))), breaker);
    if rand() < 0.5
      bytes = [bytes breaker];  %#ok<AGROW>
    end
    if rand() < 0.2
      bytes = [char([239 187 191]) bytes];  %#ok<AGROW>
    end
    agree(bytes, 'trial %d, its first bytes %s', trial, mat2str(double(bytes(1:min(end, 300)))));
  end
  % Keys of every length near the limit, inside and at the top, and nesting
  % around the limit, as one line each.
  for n = [0 1 62 63 64 200]
    key = repmat('k', 1, n);
    agree(['{' head ',"' key '":1}'], 'a top key %d long', n);
    agree(['{' head ',"P":{"' key '":1}}'], 'a key inside %d long', n);
  end
  for n = 0:6
    agree(['{' head ',"P":' repmat('[{"a":', 1, n) '1' repmat('}]', 1, n) '}'], 'nested %d deep', n);
  end
  agree(char(zeros(1, 0)), 'no bytes');
  % A night past the reference's chunk of 2 MB, the pool's lines all through
  % it, and first in its second chunk a key's end with no opening quote
  % (the quotes even): bad there as anywhere.
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  record_journal(file, 12000, 2);
  text = fileread(file);
  lines = strsplit(text(1:end - 1), char(10));
  at = 5:37:numel(lines);
  lines(at) = pool(mod(at, numel(pool)) + 1);
  raw = cumsum(cellfun('length', lines) + 1) - 1;
  k = find(raw > 2 ^ 21 + 1, 1);
  orphan = ['{Time":"' repmat('u', 1, 2000) '"","Event":"state"}'];
  agree([strjoin([lines(1:k - 1), {orphan}, lines(k:end)], char(10)) char(10)], 'a night of %d lines', numel(lines) + 1);
end

% A line with up to three random changes of the bytes hostile.
function line = damaged(line, hostile)
  line = double(line);
  for times = 1:randi(3)
    at = randi(numel(line) + 1);
    change = randi(5);
    if isempty(line) && (change == 1 || change == 3)
      change = 2;
    end
    switch change
      case 1
        line(min(at, numel(line))) = hostile(randi(numel(hostile)));
      case 2
        line = [line(1:at - 1), hostile(randi(numel(hostile), 1, randi(3))), line(at:end)];
      case 3
        line(min(at, numel(line))) = [];
      case 4
        line = line(1:at - 1);
      case 5  % a key of its own put in: long, odd or not UTF-8
        key = char(hostile(randi(numel(hostile), 1, randi(70))));
        line = [line(1:at - 1), double([',"' key '":1']), line(at:end)];
    end
  end
  line = char(line);
end

% brelklines and the reference on the file bytes, with the reader's line
% bounds: the same verdicts; for the lines kept the same keys, sets and
% flattened bytes; bad and empty lines 0 and 0, their bytes as they were.
% brelklines given the bytes alone finds the same bounds and results.
function agree(bytes, label, varargin)
  bytes = uint8(bytes(:));
  [starts, ends, raw] = line_bounds(bytes);
  empty = starts > ends;
  [bad, keys, signature, flat] = brelklines(bytes, starts, ends, raw, empty);
  [bad0, keys0, signature0, flat0] = brelk_lines_reference(bytes, starts, ends, raw, empty);
  [bad1, keys1, signature1, flat1, starts1, ends1] = brelklines(bytes);
  check({bad1, keys1, signature1, flat1, starts1, ends1}, {bad, keys, signature, flat, starts(:), ends(:)}, ...
        [label ': the lines found from the bytes alone'], varargin{:});
  kept = ~bad0 & ~empty;
  % The reference's sets numbered in the order they first come.
  [~, first, set] = unique(signature0(kept) * 64 + min(keys0(kept), 63), 'first');
  [~, order] = sort(first);
  number = zeros(numel(order), 1);
  number(order) = 1:numel(order);
  expected = zeros(size(bad0));
  if any(kept)
    expected(kept) = number(set);
  end
  keys0(~kept) = 0;
  opens = [1; raw(1:end - 1) + 2];
  for k = find(bad0)'
    flat0(opens(k):raw(k)) = bytes(opens(k):raw(k));
  end
  check({bad, keys, signature, flat}, {bad0, keys0, expected, flat0}, label, varargin{:});
end

% The reader's line bounds, as it found them before brelklines did: each
% line's content, a BOM before line 1 and the CR before an LF left out, and
% its last byte, its CR included.
function [starts, ends, raw] = line_bounds(bytes)
  breaks = find(bytes == 10);
  total = numel(bytes);
  if isempty(breaks) || breaks(end) ~= total
    breaks(end + 1, 1) = total + 1;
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

% Inputs of another class or shape, positions that are not lines of the
% bytes: brelk:brelklines:invalidValue, with what is wrong; random
% positions never end the session, only raise that.
function brelklines_refuses_misuse
  b = uint8('{"a":1}x{"b":2}')';
  b(8) = 10;
  s = [1; 9];
  e = [7; 15];
  f = false(2, 1);
  usage = ['usage: [bad, keys, signature, flat] = brelklines(bytes, starts, ends, raw, empty), or ' ...
           '[bad, keys, signature, flat, starts, ends] = brelklines(bytes)'];
  column = 'the bytes must be a uint8 column.';
  cases = {  % label, inputs, message
    'no inputs', {}, usage
    'two inputs', {b, s}, usage
    'four inputs', {b, s, e, e}, usage
    'six inputs', {b, s, e, e, f, f}, usage
    'text as the bytes', {char(b), s, e, e, f}, column
    'doubles as the bytes', {double(b), s, e, e, f}, column
    'int8 bytes', {int8(b), s, e, e, f}, column
    'a row of bytes', {b', s, e, e, f}, column
    'a matrix of bytes', {[b b], s, e, e, f}, column
    'bytes of three dimensions', {reshape([b; b], [], 1, 2), s, e, e, f}, column
    'a cell', {{b}, s, e, e, f}, column
    'text alone', {char(b)}, column
    'a row of bytes alone', {b'}, column
    'starts a row', {b, s', e, e, f}, 'starts must be a real double column, as long as starts.'
    'starts int32', {b, int32(s), e, e, f}, 'starts must be a real double column, as long as starts.'
    'ends shorter', {b, s, 7, e, f}, 'ends must be a real double column, as long as starts.'
    'raw complex', {b, s, e, e + 1i, f}, 'raw must be a real double column, as long as starts.'
    'raw sparse', {b, s, e, sparse(e), f}, 'raw must be a real double column, as long as starts.'
    'raw logical', {b, s, e, true(2, 1), f}, 'raw must be a real double column, as long as starts.'
    'empty double', {b, s, e, e, [0; 0]}, 'empty must be a logical column, as long as starts.'
    'empty longer', {b, s, e, e, false(3, 1)}, 'empty must be a logical column, as long as starts.'
    'empty sparse', {b, s, e, e, sparse(f)}, 'empty must be a logical column, as long as starts.'
    'starts 0', {b, [0; 9], e, e, f}, 'line 1''s starts, ends and raw are not a line of the bytes.'
    'a fraction', {b, [1; 9.5], e, e, f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'NaN', {b, s, [NaN; 15], e, f}, 'line 1''s starts, ends and raw are not a line of the bytes.'
    'Inf', {b, s, e, [7; Inf], f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'raw beyond the bytes', {b, s, e, [7; 16], f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'ends beyond raw', {b, s, [7; 15], [7; 14], f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'starts inside the line before', {b, [1; 7], e, e, f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'raw before the line', {b, [1; 9], [7; 15], [12; 15], f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'lines overlapping', {b, [1; 1], [7; 7], [7; 7], f}, 'line 2''s starts, ends and raw are not a line of the bytes.'
    'starts far below ends', {b, [1; 9], [-3; 15], e, f}, 'line 1''s starts, ends and raw are not a line of the bytes.'
    'empty not starts > ends', {b, s, e, e, [false; true]}, 'line 2''s empty is not starts > ends.'
  };
  brelk_misuse('brelklines', cases);
  prefix = '';
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    prefix = 'brelklines: ';  % Octave names the function that raised
  end
  [identifier, message] = brelk_error('[o1, o2, o3, o4, o5] = brelklines(b, s, e, e, f)');
  check({identifier, message}, {'brelk:brelklines:invalidValue', [prefix usage]}, 'five outputs');
  [identifier, message] = brelk_error('[o1, o2, o3, o4, o5, o6, o7] = brelklines(b)');
  check({identifier, message}, {'brelk:brelklines:invalidValue', [prefix usage]}, 'seven outputs of the bytes');
  % Whole lines of no bytes: no line at all, an empty file, a file of LFs.
  [bad, keys, signature, flat] = brelklines(zeros(0, 1, 'uint8'), zeros(0, 1), zeros(0, 1), zeros(0, 1), false(0, 1));
  check({bad, keys, signature, flat}, {false(0, 1), zeros(0, 1), zeros(0, 1), zeros(0, 1, 'uint8')}, 'no bytes');
  [bad, keys, signature, flat] = brelklines(uint8([10; 10]), [1; 2; 3], [0; 1; 2], [0; 1; 2], true(3, 1));
  check({bad, keys, signature, flat}, {false(3, 1), zeros(3, 1), zeros(3, 1), uint8([10; 10])}, 'LFs');
  [bad, keys, signature, flat, starts, ends] = brelklines(uint8([10; 13; 10; 13]));
  check({bad, keys, signature, flat, starts, ends}, {false(3, 1), zeros(3, 1), zeros(3, 1), uint8([10; 13; 10; 13]), ...
        [1; 2; 4], [0; 1; 3]}, 'LFs and CRs, found from the bytes');
  % Random positions on random bytes: a result of the right sizes or the
  % refusal, nothing else.
  rng(20261216);
  for trial = 1:3000
    n = randi(12) - 1;
    bytes = uint8(randi(256, n, 1) - 1);
    count = randi(4) - 1;
    at = @() randi(n + 4, count, 1) - 2;
    starts = at();
    ends = at();
    empty = starts > ends;
    if rand() < 0.1
      empty = ~empty;
    end
    try
      [bad, keys, signature, flat] = brelklines(bytes, starts, ends, at(), empty);
      check({size(bad), size(keys), size(signature), flat}, {[count 1], [count 1], [count 1], flat}, ...
            'trial %d', trial);
      check(all(flat(bytes ~= 32) == bytes(bytes ~= 32) | flat(bytes ~= 32) == 32), true, 'trial %d', trial);
    catch err
      check(err.identifier, 'brelk:brelklines:invalidValue', 'trial %d: %s', trial, err.message);
    end
  end
end

% Runs of numbers as the warning shows them: '2-4, 7'.
function text = listed(numbers)
  runStart = [true, diff(numbers) ~= 1];
  runEnd = [runStart(2:end), true];
  parts = arrayfun(@(a, b) strrep(sprintf('%d-%d', a, b), sprintf('%d-%d', a, a), sprintf('%d', a)), ...
                   numbers(runStart), numbers(runEnd), 'UniformOutput', false);
  text = strjoin(parts, ', ');
end

function line = line_of(t, event, fields)
  line = sprintf('{"Time":%g,"UTC":"2026-12-10T21:00:%06.3fZ","Event":"%s",%s}\n', t, t, event, fields);
end

function write_bytes(file, text)
  id = fopen(file, 'w');
  fwrite(id, uint8(text));
  fclose(id);
end

% The events, and the text of each warning brelk.readLog gave.
function [events, warned] = read_warned(file)
  lastwarn('');
  output = evalc('events = brelk.readLog(file);');
  [message, identifier] = lastwarn();
  warned = {};
  if ~isempty(identifier)
    check(identifier, 'brelk:readLog:skippedLines', 'the warning of %s', file);
    if brelk_warnings_shown()
      check(numel(strfind(output, message)), 1, 'one warning for %s', file);
    end
    warned = {message};
  end
end

% The text UTF-8 bytes (as chars) stand for, as the host holds it: Octave
% keeps the bytes, MATLAB a char a UTF-16 code unit.
function text = utf8(bytes)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    text = bytes;
  else
    text = native2unicode(uint8(bytes), 'UTF-8');
  end
end

% A number beyond a double: Octave's jsondecode refuses the line, MATLAB's
% reads Inf.
function kept = huge()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    kept = {};
  else
    kept = {'Power', Inf};
  end
end

% A NUL written as \u0000 comes back as char(0) where the host keeps it in
% text; Octave's jsondecode ends the text there.
function text = escaped_nul()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    text = 'a';
  else
    text = ['a' char(0) 'b'];
  end
end
