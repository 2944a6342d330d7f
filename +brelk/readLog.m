function events = readLog(file)
%READLOG Read back the record file of a brelk.Camera or a brelk.Sequence.
%   events = brelk.readLog(file) reads a camera's 'LogFile' or a sequence's
%   'Journal': one JSON object a line, as the camera appended them. It
%   returns a column struct array, one element per event, oldest first,
%   with the fields
%     Time    seconds since the camera connected, on its clock
%     UTC     the time as ISO 8601 text, such as '2026-12-10T21:30:05.250Z'
%     Event   'call', 'temperature', 'exposure', 'state', 'error' or
%             'sequence'
%   and every field any of the events has, in the order they first come,
%   [] where an event has none:
%     call         Function, Inputs, Status, Text
%     temperature  Temperature, Setpoint, Power
%     exposure     the fields of brelk.Camera's Exposures (a record as the
%                  exposure ended)
%     state        Part ('camera', 'cooler', 'exposure', 'wheel') and
%                  State, with what goes with it (Target, Setpoint, Slot...)
%     error        Identifier, Message
%     sequence     What ('plan', 'frame', 'retry', 'stall', 'end', 'state'),
%                  and its fields (see brelk.Sequence)
%   Format 2 lines also carry Camera (the camera's ID), the first line a
%   session writes Format (2), and an exposure of a sequence its Step,
%   Index and Attempt; files of format 1, without them, read alike. Every
%   event and field, with its unit, is in doc/record-format.md.
%
%   A line that is not whole (the session was killed as it wrote it), not
%   valid UTF-8, holds a raw NUL byte, is not one JSON object, is nested
%   deeper than 4, has a key that is not a valid field name or comes twice,
%   or lacks Time (a number), UTC or Event (text) is skipped; the lines
%   skipped are named in one warning, brelk:readLog:skippedLines, such as
%     night.jsonl: skipped lines 7, 12-13, not whole lines of the record format.
%   A UTF-8 byte-order mark before the first line and a CR before each LF
%   are ignored. A file that is missing or not a regular file (a folder, a
%   device), or cannot be read, raises brelk:readLog:invalidValue.
%
%   See also brelk.Camera, brelk.Sequence.
  if nargin < 1
    file = [];  % refused as the reader refuses what is not text
  end
  % By its full name: in Octave, brelk.internal.<name> goes through the
  % package's stand-in (toolbox/octave), which takes tens of milliseconds
  % to reach a subpackage, more than reading a small file.
  events = feval('brelk.internal.readRecord', file);
end
