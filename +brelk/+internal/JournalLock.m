classdef JournalLock < handle
%JOURNALLOCK Who runs a journal (internal): the lock file beside it.
%   lock = brelk.internal.JournalLock(journal) is the lock of the journal
%   (an absolute name, as brelk.internal.RecordFile.absolute gives): the
%   file [journal '.lock'], holding one JSON line
%     {"PID":1234,"Host":"observatory","Since":"2026-12-10T21:00:00.125Z",
%      "Journal":"/data/night.jsonl","Token":"..."}
%   with the process id, the computer, when it was taken (UTC) and a token
%   that tells this taking from any other.
%
%   [ok, owner, takeover] = lock.acquire()
%       ok true: the lock is this session's now. takeover is [] or the
%       owner whose lock was taken over: a process of this computer that
%       no longer runs (its struct as owner below), to be recorded; a
%       struct array in the rare case of several.
%       ok false: owner is who holds it, a struct with PID, Host, Since and
%       Text ('process 1234 on observatory since 2026-...Z'), to refuse the
%       run with (brelk:Sequence:journalBusy); a lock of another computer
%       is never taken over, since whether its process runs cannot be told
%       from here. Where the lock file cannot be made at all (a folder
%       without write permission, a full disk), owner is [] and the reason
%       is in the fourth output: [ok, owner, takeover, reason].
%   A lock that does not parse was left by a process killed between
%   creating the file and writing it (the write follows in the same call,
%   so its window is a moment) or was damaged: one older than StaleAfter
%   seconds is taken over as a dead owner's (takeover.PID NaN), a younger
%   one is left alone and refused as busy, since its writer may be at work.
%   A lock naming this process but not taken by this session (the process
%   id of a session that died, given again) is a dead owner's too.
%   A stale lock is renamed aside before the new one is created, which is
%   exclusive: of two sessions taking it over at once, one holds the lock
%   and returns the takeover, the other is refused naming the first.
%
%   released = lock.release()
%       Removes the lock if it is still this session's; false otherwise.
%       A JournalLock deleted while it holds the lock releases it.
%
%   tf = lock.held()

  properties (SetAccess = private)
    Journal = ''
    File = ''           % the lock file
  end

  properties (Constant)
    StaleAfter = 10     % seconds after which a lock that does not parse is a dead owner's
  end

  properties (Access = private)
    Token = ''          % this session's taking, while held
  end

  methods
    function obj = JournalLock(journal)
      obj.Journal = journal;
      obj.File = [journal '.lock'];
    end

    function [ok, owner, takeover, reason] = acquire(obj)
      ok = ~isempty(obj.Token);
      owner = [];
      takeover = [];
      reason = '';
      if ok
        return;                                     % held already
      end
      me = brelkfile('pid');
      host = brelkfile('host');
      missing = '';                                 % the reason of a create that failed with no lock there
      for attempt = 1:5
        token = newToken(me);
        since = utcNow();
        line = jsonencode(struct('PID', me, 'Host', host, 'Since', since, 'Journal', obj.Journal, 'Token', token));
        [created, reason] = brelkfile('create', obj.File, utf8([line char(10)]));
        if created
          takeover = obj.collect();
          obj.Token = token;
          taken('add', token);
          ok = true;
          reason = '';
          owner = struct('PID', me, 'Host', host, 'Since', since, 'Text', describe(me, host, since));
          return;
        end
        kind = brelkfile('kind', obj.File);
        if ~strcmp(kind, 'file')
          if strcmp(kind, 'missing') && ~strcmp(reason, missing)
            missing = reason;                       % released as we looked, perhaps: once more
            continue;
          end
          owner = [];
          takeover = [];
          return;                                   % cannot be made: reason says why
        end
        missing = '';
        reason = '';
        [owner, text] = obj.read();
        if isempty(text)
          continue;                                 % gone as we read it
        end
        if ~isempty(owner)
          stale = strcmp(owner.Host, host) && ...
                  ((owner.PID == me && ~taken('has', owner.Token)) || (owner.PID ~= me && ~brelkfile('alive', owner.PID)));
        else
          age = obj.age();
          stale = age >= obj.StaleAfter;
          owner = struct('PID', NaN, 'Host', '', 'Since', '', 'Token', '', ...
                         'Text', sprintf('a lock file that does not parse, written %.0f s ago', age));
        end
        if ~stale
          owner = rmfield(owner, 'Token');
          return;
        end
        obj.setAside(text, token);
        owner = [];
      end
      if isempty(owner)
        owner = struct('PID', NaN, 'Host', '', 'Since', '', 'Text', 'another session taking it at the same moment');
      end
    end

    function released = release(obj)
      released = false;
      if isempty(obj.Token)
        return;
      end
      token = obj.Token;
      obj.Token = '';
      taken('remove', token);
      owner = obj.read();
      if ~isempty(owner) && strcmp(owner.Token, token)
        released = brelkfile('remove', obj.File);
      end
    end

    function tf = held(obj)
      tf = ~isempty(obj.Token);
    end

    function delete(obj)
      if ~isempty(obj.Token)
        obj.release();
      end
    end
  end

  methods (Access = private)
    % The lock's owner, [] where it does not parse; text: the file's
    % text, '' where it is gone.
    function [owner, text] = read(obj)
      text = readText(obj.File);
      owner = parsed(text);
    end

    % Seconds since the lock file was last written.
    function seconds = age(obj)
      info = dir(obj.File);
      seconds = Inf;
      if numel(info) == 1
        seconds = max(0, (now() - info.datenum) * 86400);
      end
    end

    % The stale lock renamed aside, if it is still the one read (text): a
    % lock another taker made meanwhile is put back. It stays aside until
    % whoever then makes the lock collects it: that one records the takeover,
    % even where another session set it aside.
    function setAside(obj, text, token)
      aside = sprintf('%s.stale-%s', obj.File, token);
      if ~brelkfile('rename', obj.File, aside)
        return;                                     % another taker was first
      end
      if ~strcmp(readText(aside), text)
        brelkfile('rename', aside, obj.File);
      end
    end

    % The owners of the locks set aside, each removed: a struct array
    % (PID, Host, Since, Text), [] for none. Of two collectors, the one that
    % removes a file has it.
    function owners = collect(obj)
      owners = [];
      [folder, name, extension] = fileparts(obj.File);
      prefix = [name extension '.stale-'];
      % Only the set-aside locks are listed; a file another program removes
      % as Octave's dir looks at it is warned about, without an identifier.
      quiet = warning('off', 'all');
      listed = dir(fullfile(folder, [prefix '*']));
      warning(quiet);
      for k = 1:numel(listed)
        if listed(k).isdir || ~strncmp(listed(k).name, prefix, numel(prefix))
          continue;
        end
        aside = fullfile(folder, listed(k).name);
        owner = parsed(readText(aside));
        if brelkfile('remove', aside)
          if isempty(owner)
            owner = struct('PID', NaN, 'Host', '', 'Since', '', 'Token', '', 'Text', 'a lock file that did not parse');
          end
          owner = rmfield(owner, 'Token');
          if isempty(owners)
            owners = owner;
          else
            owners(end + 1) = owner;  %#ok<AGROW>
          end
        end
      end
    end
  end
end

% A file's text (its first 4 KiB: a lock is one short line), '' where it
% cannot be read.
function text = readText(file)
  text = '';
  id = fopen(file, 'r');
  if id >= 0
    text = fread(id, [1 4096], '*char');
    fclose(id);
  end
end

% The owner a lock's text names, [] where it does not parse as one.
function owner = parsed(text)
  owner = [];
  if isempty(text) || sum(text == '{') ~= 1 || any(text == '[')
    return;                                         % ours are flat: nothing deep is parsed
  end
  try
    value = jsondecode(text);
  catch
    return;
  end
  good = isstruct(value) && isscalar(value) && all(isfield(value, {'PID', 'Host', 'Since', 'Token'})) && ...
         isnumeric(value.PID) && isscalar(value.PID) && value.PID >= 1 && value.PID == round(value.PID) && ...
         ischar(value.Host) && ischar(value.Since) && ischar(value.Token);
  if good
    owner = struct('PID', double(value.PID), 'Host', value.Host, 'Since', value.Since, 'Token', value.Token, ...
                   'Text', describe(value.PID, value.Host, value.Since));
  end
end

function text = describe(pid, host, since)
  text = sprintf('process %d on %s since %s', pid, host, since);
end

function bytes = utf8(text)
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    bytes = uint8(text);
  else
    bytes = unicode2native(text, 'UTF-8');
  end
end

function text = utcNow()
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    seconds = time();
  else
    seconds = posixtime(datetime('now', 'TimeZone', 'UTC'));
  end
  text = [datestr(719529 + seconds / 86400, 'yyyy-mm-ddTHH:MM:SS.FFF') 'Z'];
end

% A token no other taking has: this process, the time in microseconds and
% a count (no random numbers: the user's random stream is left alone).
function token = newToken(pid)
  persistent count
  if isempty(count)
    count = 0;
  end
  count = count + 1;
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    micro = time() * 1e6;
  else
    micro = posixtime(datetime('now', 'TimeZone', 'UTC')) * 1e6;
  end
  token = sprintf('%d-%.0f-%d', pid, micro, count);
end

% The tokens of the locks this session holds: a lock naming this process
% that is not among them was left by a dead session given the same id.
function tf = taken(action, token)
  persistent tokens
  if isempty(tokens)
    tokens = {};
  end
  tf = false;
  switch action
    case 'add'
      tokens{end + 1} = token;
    case 'remove'
      tokens(strcmp(tokens, token)) = [];
    case 'has'
      tf = any(strcmp(tokens, token));
  end
end
