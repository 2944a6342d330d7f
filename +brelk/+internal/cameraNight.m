function night = cameraNight(id, startTime, readings, exposures, calls, tolerance)
%CAMERANIGHT What brelk.internal.nightPlot draws, from a camera (internal):
%   its ID, the UTC its time 0 stands for (POSIX seconds), its
%   TemperatureLog, Exposures and Log, and its cooler's tolerance.
  origin = 719529 + startTime / 86400;        % time 0 as a datenum
  night.Title = id;
  night.Readings = struct('UTC', origin + readings.Time / 86400, 'Temperature', readings.Temperature, ...
                          'Setpoint', readings.Setpoint, 'Power', readings.Power);
  night.Tolerance = tolerance;
  night.Frames = struct('From', {}, 'To', {}, 'Filter', {}, 'Result', {});
  for k = 1:numel(exposures)
    from = origin + exposures(k).Time / 86400;
    night.Frames(k) = struct('From', from, 'To', from + exposures(k).Elapsed / 86400, ...
                             'Filter', exposures(k).Filter, 'Result', exposures(k).Result);
  end
  night.Retries = zeros(0, 1);
  texts = {calls.Text};
  night.Calls = struct('UTC', origin + reshape([calls.Time], [], 1) / 86400, ...
                       'Lost', reshape(~cellfun(@isempty, strfind(texts, 'Open BRELKCCD failed.')), [], 1), ...
                       'Answered', reshape([calls.Status] == 0, [], 1));
end
