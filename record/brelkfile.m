%BRELKFILE The record's file operations, each known to have happened.
%   The camera's record (brelk.Camera's 'LogFile', brelk.Sequence's
%   'Journal') is written through this function: each operation either
%   happened, on disk, or failed with the operating system's reason (a full
%   disk, a file system turned read only), where the host's own fprintf
%   and fclose can report success for bytes the system refused. An operation
%   that fails returns ok false and the reason; it never raises. Misuse (an
%   input of the wrong class or shape) raises brelk:brelkfile:invalidValue.
%
%   File names are char rows (UTF-8 in Octave, UTF-16 in MATLAB; wide names
%   on Windows), as absolute or relative to the current folder.
%
%   [ok, reason] = brelkfile('append', file, bytes, sync)
%       Appends the uint8 row bytes to file (created if missing), all of
%       them, and when sync is true waits until they are on the disk
%       (fsync; FlushFileBuffers on Windows): a sync also covers every
%       earlier append to the file. Where a write fails part way, the part
%       written is taken back when the file is still as the write left it.
%   [ok, reason] = brelkfile('create', file, bytes)
%       Creates file, only if it does not exist, with the bytes, synced.
%   [ok, reason] = brelkfile('replace', file, bytes)
%       Writes the bytes to a temporary file beside file, syncs it and
%       renames it over file: a reader sees the old text or the new, whole.
%   [ok, reason] = brelkfile('rename', from, to)
%       Renames from to to, only if to does not exist. Of two processes
%       renaming the same file at once, one succeeds.
%   [ok, reason] = brelkfile('remove', file)
%   [kind, reason] = brelkfile('kind', path)
%       What path names, symbolic links followed: 'file' (a regular file),
%       'folder', 'missing', or 'other' (a device, a pipe, a socket...; or
%       a path that cannot be looked at, reason saying why).
%   [name, reason] = brelkfile('canonical', path)
%       The name the system finds path under: absolute, with symbolic links,
%       '.' and '..' resolved (on Windows its final path, as C:\... or
%       \\server\share\...); '' with the reason when path does not exist.
%   pid = brelkfile('pid')
%       This process's id, a double.
%   host = brelkfile('host')
%       This computer's name.
%   tf = brelkfile('alive', pid)
%       True when a process with that id runs on this computer (also one of
%       another user's); one that ended and was not yet waited for (a
%       zombie) does not.
%
%   For tests, scripted failures:
%   brelkfile('script', operation, errname)
%   brelkfile('script', operation, errname, count)
%       The next count calls of operation ('append', 'create', 'replace',
%       'rename' or 'remove'; without count, every call until unscripted)
%       fail with the system's reason for the error errname ('ENOSPC',
%       'EIO', 'EACCES', 'EROFS', 'EEXIST', 'ENOENT', 'EPERM', 'EDQUOT'),
%       touching no file.
%   brelkfile('unscript')
%       Every script removed.
%
%   Example
%     bytes = uint8(unicode2native(['{"Event":"note"}' char(10)], 'UTF-8'));
%     [ok, reason] = brelkfile('append', 'night.jsonl', bytes, true)
%
%   See also brelk.Camera, brelk.Sequence, brelk.readLog.
