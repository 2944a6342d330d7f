% True when err is a Ctrl-C as Octave raises it to a catch; a run's end
% passes the text 'interrupted' for the Ctrl-C no catch saw, which is not.
% Called where something failed, never per frame.
function tf = isInterrupt(err)
  tf = ~ischar(err) && strcmp(err.identifier, 'Octave:interrupt');
end
