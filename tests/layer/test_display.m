function tests = test_display
% Looking at a brelk.Camera: disp and struct show what it is and what it
% was last seen doing, open or closed, and make no
% camera call (the simulator's journal of SDK calls stays empty).
  tests = {@disp_shows_the_camera_as_last_seen, @struct_gives_the_same_fields, ...
           @a_closed_camera_shows_too};
end

function disp_shows_the_camera_as_last_seen
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-10T21:00:00Z');
  brelk_sdk_calls();
  check(strsplit(evalc('disp(cam)'), newline)', ...
        {'  brelk.Camera SIM-MONO, open'
         '    Sensor       monochrome, 3072 x 2048 pixels of 3.75 x 3.75 um'
         '    Settings     none set yet'
         '    Temperature  not read yet'
         '    Cooler       off'
         '    Wheel        7 slots, position not read yet'
         '    Exposure     idle'
         ''}, 'as connected');
  check(brelk_sdk_calls(), cell(0, 1), 'no camera call');
  cam.Gain = 30;
  cam.ROI = [0 0 640 480];
  cam.DDR = true;
  cam.coolTo(-12, 'Rate', 5, 'Wait', false);
  cam.FilterWheel.Names = {'L', 'R', 'G', 'SII', 'Ha', 'OIII', 'B'};
  cam.FilterWheel.moveTo('SII');            % three slot steps: 3 s
  cam.startExposure(45);                    % the ramp at 5 C a minute: 0.25 C down
  brelksim('advance', 100);                 % past its end, not yet seen
  brelk_sdk_calls();
  check(strsplit(evalc('disp(cam)'), newline)', ...
        {'  brelk.Camera SIM-MONO, open'
         '    Sensor       monochrome, 3072 x 2048 pixels of 3.75 x 3.75 um'
         '    Settings     Gain 30, ExposureTime 45 s, DDR true, ROI [0 0 640 480]'
         '    Temperature  20.0 C, cooler power 100% (read 2026-12-10T21:00:03.000Z)'
         '    Cooler       ramping to -12 C, setpoint now 19.8 C'
         '    Wheel        slot 4 (SII) of 7'
         '    Exposure     exposing 45 s from 2026-12-10T21:00:03.000Z'
         ''}, 'cooling, the wheel turned, exposing');
  check(brelk_sdk_calls(), cell(0, 1), 'no camera call');
  check(cam.State, 'idle', 'the exposure seen to end');
  cam.waitForTemperature();
  cam.CoolerPower = 40;                     % a fixed power instead
  cam.FilterWheel.moveTo(1, 'Wait', false);
  cam.FilterWheel.IsMoving;
  lines = strsplit(evalc('disp(cam)'), newline)';
  check(lines(5:7), {'    Cooler       at a fixed 40% power'; '    Wheel        7 slots, moving when last read'; ...
                     '    Exposure     idle; 1 exposure recorded'}, 'fixed power, the wheel moving');
  colour = brelk_camera('SIM-COLOR');
  check(strsplit(evalc('disp(colour)'), newline)', ...
        {'  brelk.Camera SIM-COLOR, open'
         '    Sensor       colour RGGB, 4096 x 2760 pixels of 3.8 x 3.8 um'
         '    Settings     none set yet'
         '    Temperature  not read yet'
         '    Cooler       off'
         '    Wheel        none'
         '    Exposure     idle'
         ''}, 'a colour camera without a wheel');
end

function struct_gives_the_same_fields
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-10T21:00:00Z');
  cam.Offset = 12;
  cam.TemperatureSetpoint = -10;            % at once: no ramp
  cam.FilterWheel.moveTo(3);               % two slot steps: 2 s
  brelksim('advance', 11);
  cam.startExposure(5);
  brelk_sdk_calls();
  s = struct(cam);
  check(brelk_sdk_calls(), cell(0, 1), 'no camera call');
  settings = cell2struct(cell(12, 1), {'Gain', 'Offset', 'ExposureTime', 'Brightness', 'Contrast', 'Gamma', ...
                                       'Traffic', 'DDR', 'ROI', 'WhiteBalanceRed', 'WhiteBalanceGreen', ...
                                       'WhiteBalanceBlue'}, 1);
  settings.Offset = 12;
  settings.ExposureTime = 5;
  temperature = -15 + 35 * exp(-13 / 120);  % read as the exposure starts, 13 s into cooling
  check_near(s, struct('ID', 'SIM-MONO', 'Open', true, 'IsColor', false, 'BayerPattern', '', 'Sensor', cam.Sensor, ...
                       'ReadMode', 0, 'StreamMode', 0, 'ExposureUnit', 1e6, 'Settings', settings, ...
                       'Temperature', temperature, 'CoolerPower', 100, 'TemperatureRead', '2026-12-10T21:00:13.000Z', ...
                       'CoolerState', 'settling', 'TemperatureSetpoint', -10, 'Setpoint', -10, ...
                       'FilterWheel', struct('SlotCount', 7, 'Names', {{'1', '2', '3', '4', '5', '6', '7'}}, ...
                                             'Position', 3, 'Filter', '3'), ...
                       'State', 'exposing', 'ExposureDuration', 5, 'ExposureStart', '2026-12-10T21:00:13.000Z', ...
                       'Exposures', 0), 1e-9, 'struct(cam)');
  colour = brelk_camera('SIM-COLOR');
  s = struct(colour);
  check({s.IsColor, s.BayerPattern, s.FilterWheel, s.Temperature, s.TemperatureRead, s.State}, ...
        {true, 'RGGB', [], NaN, '', 'idle'}, 'a colour camera, nothing read');
end

function a_closed_camera_shows_too
  cam = brelk_camera('SIM-MONO', 'StartTime', '2026-12-10T21:00:00Z', 'WarmUpOnClose', false);
  cam.Gain = 5;
  cam.Temperature;
  cam.close();
  brelk_sdk_calls();
  check(strsplit(evalc('disp(cam)'), newline)', ...
        {'  brelk.Camera SIM-MONO, closed'
         '    Sensor       monochrome, 3072 x 2048 pixels of 3.75 x 3.75 um'
         '    Settings     Gain 5'
         '    Temperature  20.0 C, cooler power 0% (read 2026-12-10T21:00:00.000Z)'
         '    Cooler       off'
         '    Wheel        7 slots, position not read yet'
         '    Exposure     closed'
         ''}, 'closed');
  s = struct(cam);
  check({s.Open, s.State, s.CoolerState, s.Temperature}, {false, 'closed', 'off', 20}, 'closed, as a struct');
  check(brelk_sdk_calls(), cell(0, 1), 'no camera call');
end
