function night_event(e)
%NIGHT_EVENT The sky night's EventFcn (examples/night_sky.m).
%   night_event(e) prints one line for each event brelk.Sequence tells the
%   night's owner: the camera's UTC, the event's name and its message; the
%   start also gives the night's bounds, dusk and dawn as they fall at the
%   site. A mail or a chat message would take the same fields.
  fprintf('%s %-9s %s\n', e.UTC, e.Event, e.Message);
  if strcmp(e.Event, 'started')
    fprintf('%20s %-9s from %s to %s\n', '', '', e.StartAt, e.EndAt);
  end
end
