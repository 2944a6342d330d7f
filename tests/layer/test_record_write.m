function tests = test_record_write
% Writing the night's record: brelkfile's file operations as the host calls
% them, format 2 lines of valid UTF-8, a full disk (a small tmpfs where this
% machine lets the suite mount one, and a scripted failure everywhere), the
% names a 'LogFile' is given by, and the lock of a journal.
  tests = {@brelkfile_says_what_the_system_did, @brelkfile_refuses_misuse, @lines_are_format_2_and_valid_utf8, ...
           @a_full_disk_warns_at_every_line_and_leaves_whole_lines, @log_files_as_they_were_named, ...
           @a_journal_has_one_runner, @two_sessions_taking_over_a_dead_owners_lock_one_wins};
end

function brelkfile_says_what_the_system_did
  brelk_octave_only('char rows of UTF-8 bytes as file names');
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() remove_folder(folder));
  file = fullfile(folder, char([114 195 169 115 101 97 117 46 106 115 111 110 108]));  % "réseau.jsonl"
  line = uint8([123 34 120 34 58 34 195 169 34 125 10]);
  [ok, reason] = brelkfile('append', file, line, true);
  check({ok, reason}, {true, ''}, 'appended and synced');
  [ok, reason] = brelkfile('append', file, line(1:3), false);
  check({ok, reason, read_bytes(file)}, {true, '', [line line(1:3)]}, 'every byte at the end, under its UTF-8 name');
  check({brelkfile('kind', file), brelkfile('kind', folder), brelkfile('kind', fullfile(folder, 'none')), ...
         brelkfile('kind', '/dev/null'), brelkfile('kind', fullfile(file, 'under'))}, ...
        {'file', 'folder', 'missing', 'other', 'missing'}, 'kinds');
  cases = {
    'a full device', {'append', '/dev/full', line, true}, 'No space left on device'
    'a missing folder', {'append', fullfile(folder, 'no', 'x'), line, false}, 'No such file or directory'
    'create over a file', {'create', file, line}, 'File exists'
    'rename onto a file', {'rename', fullfile(folder, 'none'), file}, 'No such file or directory'
    'remove nothing', {'remove', fullfile(folder, 'none')}, 'No such file or directory'};
  for k = 1:size(cases, 1)
    [ok, reason] = brelkfile(cases{k, 2}{:});
    check({ok, reason}, {false, cases{k, 3}}, cases{k, 1});
  end
  brelkfile('script', 'append', 'ENOSPC', 2);
  results = cell(3, 2);
  for k = 1:3
    [results{k, :}] = brelkfile('append', file, line, true);
  end
  check(results, {false, 'No space left on device'; false, 'No space left on device'; true, ''}, 'two scripted failures');
  check(numel(read_bytes(file)), 2 * numel(line) + 3, 'the failed appends wrote nothing');
  check({brelkfile('alive', brelkfile('pid')), brelkfile('alive', 2147483646), ischar(brelkfile('host'))}, ...
        {true, false, true}, 'this process runs, that one does not');
end

function brelkfile_refuses_misuse
  bytes = uint8([65 10]);
  cases = {
    {}, 'the operation must be a char row.'
    {'append', 'x', bytes}, 'usage: [ok, reason] = brelkfile(''append'', file, bytes, sync)'
    {'append', 'x', 'AB', true}, 'the bytes must be a uint8 row.'
    {'append', 'x', bytes', true}, 'the bytes must be a uint8 row.'
    {'append', 'x', int8(bytes), true}, 'the bytes must be a uint8 row.'
    {'append', 'x', bytes, 2}, 'sync must be true or false.'
    {'append', 'x', bytes, 'yes'}, 'sync must be true or false.'
    {'append', '', bytes, true}, 'the file must be a non-empty char row.'
    {'append', {'x'}, bytes, true}, 'the file must be a non-empty char row.'
    {'append', ['x' char(0)], bytes, true}, 'the file holds a NUL character.'
    {'rename', 'x', 5}, 'to must be a non-empty char row.'
    {'kind', ['ab'; 'cd']}, 'the path must be a non-empty char row.'
    {'alive', 0}, 'the pid must be a whole number from 1 to 2147483647.'
    {'alive', -5}, 'the pid must be a whole number from 1 to 2147483647.'
    {'alive', int32(5)}, 'the pid must be a real double scalar.'
    {'pid', 1}, 'usage: pid = brelkfile(''pid'')'
    {'script', 'open', 'EIO'}, 'brelkfile scripts append, create, replace, rename or remove, not ''open''.'
    {'script', 'append', 'EWHAT'}, 'unknown error name ''EWHAT'' (ENOSPC, EIO, EACCES, EROFS, EEXIST, ENOENT, EPERM, EDQUOT).'
    {'script', 'append', 'EIO', 0}, 'the count must be a whole number of 1 or more, or Inf.'
    {'fsync'}, ['unknown operation ''fsync'' (append, create, replace, rename, remove, kind, canonical, pid, host, ' ...
                'alive, script, unscript).']};
  brelk_misuse('brelkfile', cases);
  check(brelkfile('kind', 'x'), 'missing', 'nothing was written');

  % Every input of every operation given a value of another class or
  % shape: refused as invalidValue, or answered, and never anything else.
  folder = tempname();
  mkdir(folder);
  here = pwd();
  cleanup = onCleanup(@() cd(here));
  cd(folder);
  odd = {[], {}, struct(), int8(1), single(1), 1 + 2i, sparse(1), [true false], @sin, ['ab'; 'cd'], NaN, Inf, ...
         -Inf, 1e20, uint8([]), zeros(1, 0), 'x', true, uint8(65), int64(3), {'a'}, char(zeros(1, 0)), ...
         uint8([1 2; 3 4])};
  calls = {{'append', 'f', uint8(65), false}, {'create', 'g', uint8(65)}, {'replace', 'h', uint8(65)}, ...
           {'rename', 'none', 'other'}, {'remove', 'none'}, {'kind', 'f'}, {'canonical', 'f'}, {'alive', 1}, ...
           {'script', 'append', 'EIO', 1}};
  unexpected = {};
  for c = 1:numel(calls)
    for at = 1:numel(calls{c})
      for v = 1:numel(odd)
        args = calls{c};
        args{at} = odd{v};
        try
          brelkfile(args{:});
        catch err
          if ~strcmp(err.identifier, 'brelk:brelkfile:invalidValue')
            unexpected{end + 1} = sprintf('%s, input %d, odd value %d: %s', calls{c}{1}, at, v, err.message);  %#ok<AGROW>
          end
        end
        brelkfile('unscript');
      end
    end
  end
  check(unexpected, {}, 'only invalidValue');
  cd(here);
  remove_folder(folder);
end

% Every line names the camera; the first after each attach says its format.
% Names are written exactly, but for the bytes that are not UTF-8 (U+FFFD,
% one for each maximal bad run) and NUL (\u0000).
function lines_are_format_2_and_valid_utf8
  brelk_octave_only('names as bytes');
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO', 'LogFile', file);
  names = {'L', ['R' char(233) 'x'], ['G' char(0) 'y'], ['H' char([206 177])], ['O' char([226 130]) 'z'], ...
           char([240 159 148 173]), char([237 160 128])};
  cam.FilterWheel.Names = names;
  for slot = 2:7
    cam.FilterWheel.moveTo(slot);
    cam.expose(1);
  end
  cam.close();
  again = brelk_camera('SIM-MONO', 'LogFile', file);
  again.Gain = 4;
  again.close();
  text = char(read_bytes(file));
  lines = regexp(text, '\n', 'split');
  check(lines{end}, '', 'LF-ended');
  lines(end) = [];
  first = regexp(lines, '^\{"Time":[0-9.e-]+,"UTC":"[0-9T:.-]+Z","Event":"[a-z]+","Camera":"SIM-MONO","Format":2,', 'once');
  plain = regexp(lines, '^\{"Time":[0-9.e-]+,"UTC":"[0-9T:.-]+Z","Event":"[a-z]+","Camera":"SIM-MONO",', 'once');
  session = find(~cellfun(@isempty, first));
  check({session(1), numel(session), all(~cellfun(@isempty, plain))}, {1, 2, true}, ...
        'Format on the first line of each session, Camera on every line');
  check(numel(strfind(text, '"Format"')), 2, 'and nowhere else');
  exposures = lines(~cellfun(@isempty, strfind(lines, '"Event":"exposure"')));
  filters = regexp(exposures, '"Filter":"((?:[^"\\]|\\.)*)"', 'tokens', 'once');
  filters = cellfun(@(t) double(t{1}), filters, 'UniformOutput', false);
  fffd = [239 191 189];
  check(filters, {[82 fffd 120], [71 double('\u0000') 121], [72 206 177], [79 fffd 122], [240 159 148 173], ...
                  [fffd fffd fffd]}, 'each name as written');
  check(isempty(regexp(text, '[\x00\xFF]', 'once')), true, 'no NUL and no marker byte');
end

% The disk fills during the night: every line that cannot be written warns,
% with the file and the system's reason; the lines before it stay whole and
% no part of a refused line stays on disk. First a scripted failure, which
% every machine can have, then a real full tmpfs where mounting is allowed.
function a_full_disk_warns_at_every_line_and_leaves_whole_lines
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO', 'LogFile', file);
  before = numel(read_bytes(file));
  brelkfile('script', 'append', 'ENOSPC', 3);
  seen = cell(4, 2);
  for k = 1:4
    lastwarn('');
    cam.Gain = k;
    [seen{k, 2}, seen{k, 1}] = lastwarn();
  end
  message = sprintf('Writing the record file %s failed: No space left on device. The session goes on.', file);
  check(seen, {'brelk:Camera:recordFailed', message; 'brelk:Camera:recordFailed', message; ...
               'brelk:Camera:recordFailed', message; '', ''}, 'a warning at each of the three refused lines');
  check(cam.recordFailure(file), 'No space left on device', 'the first failure kept');
  events = brelk.readLog(file);
  check({events(end).Function, events(end).Inputs, numel(read_bytes(file)) > before}, {'BRELK_6_SetGain', 4, true}, ...
        'the line after the disk came back');
  cam.close();

  % A real full disk: a small tmpfs, filled but for a page.
  if ~mount_allowed()
    return;                                         % the scripted failure above stands for it
  end
  folder = tempname();
  mkdir(folder);
  mounted = onCleanup(@() unmount(folder));
  check(system(sprintf('mount -t tmpfs -o size=256k tmpfs "%s"', folder)), 0, 'mounted');
  file = fullfile(folder, 'night.jsonl');
  cam = brelk_camera('SIM-MONO', 'LogFile', file);
  system(sprintf('dd if=/dev/zero of="%s/fill" bs=4096 2>/dev/null; truncate -s -4096 "%s/fill"', folder, folder));
  written = 0;
  refused = 0;
  gain = @(k) mod(k - 1, 100) + 1;                  % the camera's range
  for k = 1:200
    lastwarn('');
    cam.Gain = gain(k);
    [message, identifier] = lastwarn();
    if isempty(identifier)
      written = written + 1;
      check(refused, 0, 'no line written after the disk is full');
    else
      refused = refused + 1;
      check({identifier, message}, {'brelk:Camera:recordFailed', sprintf(['Writing the record file %s failed: ' ...
             'No space left on device. The session goes on.'], file)}, 'line %d', k);
    end
  end
  check({written > 0, refused > 0, written + refused}, {true, true, 200}, 'lines written, then refused');
  bytes = read_bytes(file);
  check(bytes(end), uint8(10), 'no part of a refused line left');
  events = brelk.readLog(file);
  gains = events(strcmp({events.Function}, 'BRELK_6_SetGain'));
  check([gains.Inputs], gain(1:written), 'every line written is whole and counted once');
  lines = numel(events);
  check(cam.recordFailure(file), 'No space left on device', 'the reason');
  delete(fullfile(folder, 'fill'));
  cam.Gain = 77;
  events = brelk.readLog(file);
  check({events(end).Function, events(end).Inputs, numel(events)}, {'BRELK_6_SetGain', 77, lines + 1}, ...
        'room again: on a line of its own');
  cam.close();
end

% 'LogFile' is made absolute once, when given, and checked before the camera
% is called; a file named twice is recorded to once.
function log_files_as_they_were_named
  root = brelkfile('canonical', tempdir());
  root = fullfile(root, sprintf('names-%d-%d', brelkfile('pid'), round(rand() * 1e9)));
  mkdir(fullfile(root, 'sub'));
  here = pwd();
  cleanup = onCleanup(@() cd(here));
  cd(root);
  cases = {
    'rel.jsonl',       fullfile(root, 'rel.jsonl')
    './dot.jsonl',     fullfile(root, 'dot.jsonl')
    'sub/../up.jsonl', fullfile(root, 'up.jsonl')
    fullfile(root, 'sub', '.', 'abs.jsonl'), fullfile(root, 'sub', 'abs.jsonl')};
  for k = 1:size(cases, 1)
    brelksim('clearjournal');
    cam = brelk_camera('SIM-MONO', 'LogFile', cases{k, 1});
    cd(fullfile(root, 'sub'));                      % the record stays where it was named
    cam.Gain = 7;
    cam.close();
    cd(root);
    check(brelkfile('kind', cases{k, 2}), 'file', cases{k, 1});
    events = brelk.readLog(cases{k, 2});
    check(events(end).State, 'closed', '%s: the whole session there', cases{k, 1});
  end
  check(brelkfile('kind', fullfile(root, 'sub', 'rel.jsonl')), 'missing', 'nothing after the cd');
  refused = {
    'sub',             sprintf('Option ''LogFile'' must name a file, not the folder %s.', fullfile(root, 'sub'))
    'sub/',            sprintf('Option ''LogFile'' must name a file, not the folder %s/.', fullfile(root, 'sub'))
    '..',              sprintf('Option ''LogFile'' must name a file, not the folder %s/...', root)
    '/dev/full',       ['Option ''LogFile'' must name a regular file, not /dev/full, which is a device or another ' ...
                        'kind of file.']
    '/dev/null',       ['Option ''LogFile'' must name a regular file, not /dev/null, which is a device or another ' ...
                        'kind of file.']
    'missing/x.jsonl', sprintf('Option ''LogFile'' names %s, in the folder %s, which does not exist.', ...
                               fullfile(root, 'missing', 'x.jsonl'), fullfile(root, 'missing'))
    repmat('n', 1, 300), sprintf('Option ''LogFile'' names %s, which cannot be looked at: File name too long.', ...
                                 fullfile(root, repmat('n', 1, 300)))
    'rel.jsonl/x',     sprintf('Option ''LogFile'' names %s, in %s, which is not a folder.', ...
                               fullfile(root, 'rel.jsonl', 'x'), fullfile(root, 'rel.jsonl'))};
  for k = 1:size(refused, 1)
    brelksim('clearjournal');
    name = refused{k, 1};
    [identifier, message] = brelk_error('brelk_camera(''SIM-MONO'', ''LogFile'', name)');
    check({identifier, message, brelksim('journal')}, {'brelk:Camera:invalidValue', refused{k, 2}, cell(0, 1)}, ...
          '%s: refused before the camera is called', name);
  end
  % One file by two names (and a link to it): attached once, every line once.
  system(sprintf('ln -s sub/two.jsonl "%s"', fullfile(root, 'link.jsonl')));
  cam = brelk_camera('SIM-MONO', 'LogFile', 'sub/two.jsonl');
  check({cam.record(fullfile(root, 'sub', '..', 'sub', 'two.jsonl')), cam.record('link.jsonl'), ...
         cam.record('./sub/two.jsonl')}, {false, false, false}, 'the same file');
  cam.Gain = 9;
  cam.close();
  events = brelk.readLog(fullfile(root, 'sub', 'two.jsonl'));
  check(sum(strcmp({events.Function}, 'BRELK_6_SetGain')), 1, 'one line per event');
  cd(here);
  remove_folder(root);
end

% A journal's lock: taken, refused while its owner runs (here or on another
% computer), taken over from a dead owner of this computer, released only
% by its owner.
function a_journal_has_one_runner
  journal = [tempname() '.jsonl'];
  lockfile = [journal '.lock'];
  cleanup = onCleanup(@() delete_if_there(lockfile));
  me = brelkfile('pid');
  host = brelkfile('host');
  mine = brelk.internal.JournalLock(journal);
  [ok, owner, takeover, reason] = mine.acquire();
  check({ok, owner.PID, owner.Host, takeover, reason, mine.held()}, {true, me, host, [], '', true}, 'taken');
  written = jsondecode(fileread(lockfile));
  check({written.PID, written.Host, written.Journal, numel(regexp(written.Since, ...
         '^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$'))}, {me, host, journal, 1}, 'who and since when');
  other = brelk.internal.JournalLock(journal);
  [ok, owner, takeover] = other.acquire();
  check({ok, owner.Text, takeover}, {false, sprintf('process %d on %s since %s', me, host, written.Since), []}, ...
        'a second lock of this session is refused');
  check({other.release(), exist(lockfile, 'file')}, {false, 2}, 'and cannot release the first''s');
  check(mine.release(), true, 'released');
  check(exist(lockfile, 'file'), 0, 'removed');
  brelkfile('script', 'create', 'EACCES');
  [ok, owner, takeover, reason] = mine.acquire();
  brelkfile('unscript');
  check({ok, owner, takeover, reason, mine.held()}, {false, [], [], 'Permission denied', false}, ...
        'a lock that cannot be made says why');

  % Locks of others, written as another process would.
  [~, out] = system('sleep 120 >/dev/null 2>&1 & echo $!');
  sleeper = str2double(out);
  killed = onCleanup(@() system(sprintf('kill %d 2>/dev/null', sleeper)));
  write_lock(lockfile, sleeper, host);
  [ok, owner] = other.acquire();
  check({ok, owner.PID, owner.Text}, {false, sleeper, sprintf('process %d on %s since 2026-12-10T21:00:00.000Z', ...
        sleeper, host)}, 'a live process of this computer holds it');
  write_lock(lockfile, sleeper, 'another-computer');
  check(other.acquire(), false, 'a process of another computer holds it, alive or not');
  write_lock(lockfile, sleeper, host);
  system(sprintf('kill %d', sleeper));
  for k = 1:50
    if ~brelkfile('alive', sleeper)
      break;
    end
    pause(0.05);
  end
  [ok, owner, takeover] = other.acquire();
  check({ok, owner.PID, takeover.PID, takeover.Host, takeover.Since}, {true, me, sleeper, host, ...
        '2026-12-10T21:00:00.000Z'}, 'its process died: taken over');
  check(isempty(dir([lockfile '.stale-*'])), true, 'the stale lock set aside and removed');
  other.delete();
  check(exist(lockfile, 'file'), 0, 'a lock deleted releases');

  % This process's id, but not this session's taking: a dead session's.
  write_lock(lockfile, me, host);
  [ok, ~, takeover] = mine.acquire();
  check({ok, takeover.PID}, {true, me}, 'a dead session with this process id');
  % A lock replaced behind the owner's back is not removed by it.
  write_lock(lockfile, 1, host);
  check({mine.release(), exist(lockfile, 'file')}, {false, 2}, 'not ours any more');

  % A lock that does not parse: its writer may be at work for a moment.
  fid = fopen(lockfile, 'w');
  fprintf(fid, '{"PID":12');
  fclose(fid);
  [ok, owner] = mine.acquire();
  check({ok, owner.PID, isempty(regexp(owner.Text, '^a lock file that does not parse, written \d+ s ago$', 'once'))}, ...
        {false, NaN, false}, 'young: busy');
  system(sprintf('touch -d "1 minute ago" "%s"', lockfile));
  [ok, ~, takeover] = mine.acquire();
  check({ok, takeover.PID}, {true, NaN}, 'old: a dead writer''s, taken over');
  mine.release();
end

% Two sessions (two octave-cli processes) find the lock of a dead owner and
% take it over at the same moment: one holds it, the other is refused and
% names the winner.
function two_sessions_taking_over_a_dead_owners_lock_one_wins
  brelk_octave_only('octave-cli started as a second session');
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() remove_folder(folder));
  journal = fullfile(folder, 'night.jsonl');
  write_lock([journal '.lock'], 2147483646, brelkfile('host'));   % no such process
  toolbox = fileparts(which('brelkfile'));
  child = fullfile(folder, 'taker.m');
  fid = fopen(child, 'w');
  fprintf(fid, ['addpath(''%s''); name = getenv(''TAKER''); folder = ''%s'';\n' ...
                'fclose(fopen(fullfile(folder, [name ''.ready'']), ''w''));\n' ...
                'for k = 1:6000, if exist(fullfile(folder, ''go''), ''file''), break; end, pause(0.005); end\n' ...
                'lock = brelk.internal.JournalLock(''%s''); [ok, owner, takeover] = lock.acquire();\n' ...
                'fid = fopen(fullfile(folder, [name ''.out'']), ''w'');\n' ...
                'fprintf(fid, ''%%d %%d %%d %%d'', ok, brelkfile(''pid''), owner.PID, ~isempty(takeover)); fclose(fid);\n' ...
                'for k = 1:6000, if exist(fullfile(folder, ''done''), ''file''), break; end, pause(0.01); end\n' ...
                'lock.release();\n'], toolbox, folder, journal);
  fclose(fid);
  for name = {'a', 'b'}
    system(sprintf('cd "%s" && TAKER=%s octave-cli --no-init-file --no-history --quiet taker.m >/dev/null 2>&1 &', ...
                   folder, name{1}));
  end
  wait_for(fullfile(folder, {'a.ready', 'b.ready'}));
  fclose(fopen(fullfile(folder, 'go'), 'w'));
  wait_for(fullfile(folder, {'a.out', 'b.out'}));
  results = [sscanf(fileread(fullfile(folder, 'a.out')), '%d')'; sscanf(fileread(fullfile(folder, 'b.out')), '%d')'];
  fclose(fopen(fullfile(folder, 'done'), 'w'));
  winner = find(results(:, 1) == 1);
  check(numel(winner), 1, 'one holds the lock: %s', mat2str(results));
  loser = 3 - winner;
  check({results(winner, 4), results(loser, 1), results(loser, 3)}, {1, 0, results(winner, 2)}, ...
        'the winner took it over; the other is refused, naming it: %s', mat2str(results));
  check(isempty(dir([journal '.lock.stale-*'])), true, 'nothing left aside');
end

function wait_for(files)
  for k = 1:1200
    if all(cellfun(@(file) exist(file, 'file') == 2, files))
      return;
    end
    pause(0.05);
  end
  error('test:timeout', 'waited a minute for %s', strjoin(files, ', '));
end

function bytes = read_bytes(file)
  fid = fopen(file, 'r');
  bytes = fread(fid, Inf, 'uint8=>uint8')';
  fclose(fid);
end

function write_lock(file, pid, host)
  fid = fopen(file, 'w');
  fprintf(fid, '{"PID":%d,"Host":"%s","Since":"2026-12-10T21:00:00.000Z","Journal":"x","Token":"t%d"}\n', pid, host, pid);
  fclose(fid);
end

function delete_if_there(file)
  if exist(file, 'file')
    delete(file);
  end
end

% Mounting a tmpfs needs root on Linux, and a machine that allows it.
function tf = mount_allowed()
  tf = false;
  if ~isunix() || ismac()
    return;
  end
  probe = tempname();
  mkdir(probe);
  [status, ~] = system(sprintf('mount -t tmpfs -o size=64k tmpfs "%s" 2>/dev/null && umount "%s"', probe, probe));
  rmdir(probe);
  tf = status == 0;
end

function unmount(folder)
  system(sprintf('umount "%s" 2>/dev/null', folder));
  remove_folder(folder);
end

function remove_folder(folder)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    confirm_recursive_rmdir(false, 'local');
  end
  if exist(folder, 'dir')
    rmdir(folder, 's');
  end
end
