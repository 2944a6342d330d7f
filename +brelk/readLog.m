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
%   and every field any of the events has, [] where an event has none:
%     call         Function, Inputs, Status, Text
%     temperature  Temperature, Setpoint, Power
%     exposure     the fields of brelk.Camera's Exposures (a record as the
%                  exposure ended)
%     state        Part ('camera', 'cooler', 'exposure', 'wheel') and
%                  State, with what goes with it (Target, Setpoint, Slot...)
%     error        Identifier, Message
%     sequence     What ('plan', 'frame', 'retry', 'stall', 'end', 'state'),
%                  and its fields (see brelk.Sequence)
%   A last line that is not whole (the session was killed while it wrote)
%   is skipped with the warning brelk:readLog:partialLine; so is any other
%   line that does not parse, naming its number. A file that cannot be
%   read raises brelk:readLog:invalidValue.
%
%   See also brelk.Camera, brelk.Sequence.
  if nargin < 1
    brelk.internal.Checks('readLog').raise('invalidValue', 'readLog needs the name of a record file.');
  end
  events = brelk.internal.readRecord(file);
end
