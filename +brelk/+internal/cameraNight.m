function f = cameraNight(cam, checks, fresh, f, device, cooler)
%CAMERANIGHT brelk.Camera's plotTemperature (internal): the camera's
%   TemperatureLog, Exposures and Log drawn by brelk.internal.nightPlot into
%   the figure f, or into a new one where fresh; device and cooler give the
%   UTC its time 0 stands for and the last coolTo's tolerance. An empty log
%   or an f that is not a figure raises, through the camera's checks,
%   before anything is drawn.
  readings = cam.TemperatureLog;
  if isempty(readings.Time)
    checks.raise('invalidOperation', 'No temperature of %s has been read yet: there is nothing to plot.', cam.ID);
  end
  if fresh
    f = figure();
  elseif ~(isscalar(f) && ishghandle(f) && strcmp(get(f, 'Type'), 'figure'))
    checks.raise('invalidValue', 'plotTemperature takes a figure, such as figure(''Visible'', ''off'').');
  end
  origin = 719529 + device.Recorder.StartTime / 86400;        % time 0 as a datenum
  night.Title = cam.ID;
  night.Readings = struct('UTC', origin + readings.Time / 86400, 'Temperature', readings.Temperature, ...
                          'Setpoint', readings.Setpoint, 'Power', readings.Power);
  night.Tolerance = cooler.Tolerance;
  exposures = cam.Exposures;
  night.Frames = struct('From', {}, 'To', {}, 'Filter', {}, 'Result', {});
  for k = 1:numel(exposures)
    from = origin + exposures(k).Time / 86400;
    night.Frames(k) = struct('From', from, 'To', from + exposures(k).Elapsed / 86400, ...
                             'Filter', exposures(k).Filter, 'Result', exposures(k).Result);
  end
  night.Retries = zeros(0, 1);
  calls = cam.Log;
  texts = {calls.Text};
  night.Calls = struct('UTC', origin + reshape([calls.Time], [], 1) / 86400, ...
                       'Lost', reshape(~cellfun(@isempty, strfind(texts, 'Open BRELKCCD failed.')), [], 1), ...
                       'Answered', reshape([calls.Status] == 0, [], 1));
  f = brelk.internal.nightPlot(f, night);
end
