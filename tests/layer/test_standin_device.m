function [tests, any_sdk] = test_standin_device
% The cooler's and the exposure's rules on a stand-in for the camera
% (brelk_fake_device): the parts take the device they are given, so what
% they decide is seen apart from any toolbox function, exactly as it was
% asked of the camera. Runs on any SDK: nothing here reaches one.
  tests = {@a_ramp_sends_each_step_of_its_grid_and_settles_at_the_target, ...
           @a_sensor_that_stays_put_stalls_the_wait_with_its_reading, ...
           @frames_are_recorded_as_they_end_and_a_reset_fails_the_frame};
  any_sdk = tests;
end

function [cooler, device, checks, waiter] = cooling(sensor)
  device = brelk_fake_device(sensor);
  checks = brelk.internal.Checks('Camera');
  waiter = brelk.internal.Waiter(device, @(seconds) device.advance(seconds));
  cooler = brelk.internal.Cooler();
end

% A sensor that follows its setpoint at once, from 20 C.
function temperature = following(setpoint)
  temperature = setpoint;
  if isnan(setpoint)
    temperature = 20;
  end
end

% 6 C a minute from 20 C to -1 C, polled each 2 s: a step of 0.2 C a poll
% on the 0.1 C grid, the last one the target itself, and a settle time of
% none ends the wait at the first reading there.
function a_ramp_sends_each_step_of_its_grid_and_settles_at_the_target
  [cooler, device, checks, waiter] = cooling(@following);
  cooler.coolTo(device, checks, waiter, -1, {'Rate', 6, 'SettleTime', 0, 'ProgressFcn', []});
  sent = device.Calls(strcmp(device.Calls(:, 1), 'setpoint'), 2);
  check(cellfun(@(inputs) inputs{1}, sent)', round((20 - 0.2 * (0:105)) * 10) / 10, 'the setpoints sent');
  check({device.Clock, cooler.stateAsRead(), cooler.setpoint(), cooler.Setpoint}, {210, 'at target', -1, -1}, ...
        'the end of the wait');
  log = cooler.temperatureLog(0);
  check(log.Time', [0, 0:2:210], 'when the temperature was read: before the ramp, then each poll');
  check(log.Setpoint(1:3)', [NaN, 20, 19.8], 'the setpoint of each reading');
  check(device.Notes{end, 1}, 'temperature', 'the last event recorded');
end

% A sensor stuck at 5 C: 10 s of readings that come no 0.1 C closer end
% the wait with the reading, the distance and the power in the message.
function a_sensor_that_stays_put_stalls_the_wait_with_its_reading
  [cooler, device, checks, waiter] = cooling(@(setpoint) 5);
  raised = {};
  try
    cooler.coolTo(device, checks, waiter, -10, {'StallTime', 10, 'ProgressFcn', []});
  catch err
    raised = {err.identifier, err.message};
  end
  check(raised, {'brelk:Camera:temperatureNotReached', ['FAKE: the sensor has stayed at 5.00 C, 15.00 C from ' ...
                 'the target -10 C, with the cooler at 50% power for 10 s.']}, 'the stall');
  check(device.Calls(:, 1)', [{'setpoint'}, repmat({'temperature', 'power'}, 1, 6)], 'what was asked');
  check({device.Clock, cooler.stateAsRead(), cooler.Mode}, {10, 'stalled', 'regulating'}, ...
        'the cooler after the stall: still regulating');
end

% A frame completes when its time has passed and the camera still answers
% as the session that started it; the next one of the same time sends no
% exposure time again, and a camera reset meanwhile fails it, its record
% kept, on disk too, before the camera's error is raised. A start the
% camera refuses is a failed record that ran no time, and no temperature
% is read for its end.
function frames_are_recorded_as_they_end_and_a_reset_fails_the_frame
  [cooler, device, checks, waiter] = cooling(@(setpoint) -10);
  settings = brelk.internal.Settings(1e6);
  exposure = brelk.internal.Exposure(device, checks, cooler, settings, waiter);
  tag = struct('Step', 3, 'Index', 1, 'Attempt', 1);
  exposure.frame(2.5, tag, [], []);
  check(device.Calls(:, 1)', {'temperature', 'power', 'set ExposureTime', 'startExposure', 'temperature', 'power', ...
                              'answers'}, 'the first frame''s questions');
  check(device.Calls{3, 2}, {2500000}, 'the exposure time, in camera units');
  device.fail('answers', 'notConnected', 'FAKE was reset.');
  raised = {};
  try
    exposure.frame(2.5, tag, [], []);
  catch err
    raised = {err.identifier, err.message};
  end
  check(raised, {'brelk:Camera:notConnected', 'FAKE was reset.'}, 'the second frame');
  check(device.Calls(8:end, 1)', {'temperature', 'power', 'startExposure', 'temperature', 'power', 'answers'}, ...
        'the second frame''s questions: no exposure time sent again');
  device.fail('startExposure', 'sdkFailed', 'FAKE refused.');
  try
    exposure.begin(1, []);
  catch
  end
  records = exposure.list(true);
  check({records.Result}, {'completed', 'failed', 'failed'}, 'the results');
  check([records.Elapsed; records.Duration; records.TemperatureEnd], [2.5 2.5 0; 2.5 2.5 1; -10 -10 NaN], ...
        'elapsed, duration and the temperature at the end');
  check({records.Start}, {'T+0', 'T+2.5', 'T+5'}, 'the starts');
  lines = device.Notes(strcmp(device.Notes(:, 1), 'exposure'), 2);
  check(cellfun(@(l) l.Result, lines, 'UniformOutput', false)', {'completed', 'failed', 'failed'}, ...
        'the records on disk');
  check({isfield(lines{2}, 'Step'), isfield(lines{3}, 'Step'), exposure.Tag, exposure.State}, {true, false, [], 'idle'}, ...
        'the tag goes with its frame alone');
end
