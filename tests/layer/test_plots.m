function [tests, any_sdk] = test_plots
% brelk.plotNight draws a night from its journal after the night, without a
% camera, as brelk.Camera's plotTemperature draws it from the camera:
% against UTC, every frame a box, retries, dropouts and the tolerance
% marked; both render to PNG in octave-cli.
  tests = {@a_journal_of_either_format_is_drawn, @the_camera_and_its_record_draw_the_same, ...
           @both_render_to_png, @bad_inputs_are_refused, @the_new_functions_are_documented_and_listed};
  any_sdk = {@the_new_functions_are_documented_and_listed};
end

% help brelk.plotNight and help brelk.framesTable say what they take, give
% and raise; Contents.m lists each with its help's first line.
function the_new_functions_are_documented_and_listed
  contents = fileread(fullfile(fileparts(which('BRELK_4_InitCamera')), 'Contents.m'));
  named = {
    'brelk.plotNight', {'brelk.plotNight(journal, f)', 'brelk:plotNight:invalidValue', 'UTC', 'retry', ...
                        'tolerance', 'Example', 'print(f, ''-dpng'''}
    'brelk.framesTable', {'brelk.framesTable(journal, csvFile)', 'brelk:framesTable:invalidValue', ...
                          'brelk:framesTable:writeFailed', 'DATE_OBS', 'DATE-OBS,EXPTIME,FILTER,CCD-TEMP,SET-TEMP,GAIN,OFFSET', ...
                          'Example'}
  };
  for k = 1:size(named, 1)
    text = brelk_help_text(named{k, 1});
    missing = named{k, 2}(cellfun(@(n) isempty(strfind(text, n)), named{k, 2}));
    check(missing, cell(1, 0), 'help %s does not say these', named{k, 1});
    first = regexp(text, '^\s*\S+\s+(.*?)\s*$', 'tokens', 'once', 'lineanchors');
    listed = regexp(contents, ['(?m)^%\s+' regexptranslate('escape', named{k, 1}) '\s+- (.*?)\s*$'], 'tokens', 'once');
    check(listed, first, 'Contents.m lists %s with its first line', named{k, 1});
  end
end

% A night across midnight: a session of format 1, then one of format 2 with
% a sequence's frames, a retry and a dropout.
function file = night_journal()
  file = [tempname() '.jsonl'];
  lines = {
    '{"Time":0,"UTC":"2026-12-10T23:58:00.000Z","Event":"temperature","Temperature":20,"Setpoint":null,"Power":0}'
    '{"Time":0,"UTC":"2026-12-10T23:58:00.000Z","Event":"state","Part":"cooler","State":"regulating","Target":-10,"Setpoint":-10,"Rate":0,"Tolerance":0.5}'
    '{"Time":60,"UTC":"2026-12-10T23:59:00.000Z","Event":"temperature","Temperature":-9.8,"Setpoint":-10,"Power":90}'
    '{"Time":0,"UTC":"2026-12-11T00:00:00.000Z","Event":"temperature","Camera":"SIM-MONO","Format":2,"Temperature":-10,"Setpoint":-10,"Power":86}'
    '{"Time":0,"UTC":"2026-12-11T00:01:00.000Z","Event":"exposure","Camera":"SIM-MONO","Start":"2026-12-11T00:00:00.000Z","Duration":60,"Elapsed":60,"Result":"completed","Filter":"L","Slot":1,"TemperatureStart":-10,"TemperatureEnd":-10,"Setpoint":-10,"CoolerPower":86,"Gain":30,"Offset":10,"ROI":null,"Step":1,"Index":1,"Attempt":1}'
    '{"Time":60,"UTC":"2026-12-11T00:02:00.000Z","Event":"exposure","Camera":"SIM-MONO","Start":"2026-12-11T00:01:00.000Z","Duration":60,"Elapsed":60,"Result":"completed","Filter":"L","Slot":1,"TemperatureStart":-10,"TemperatureEnd":-10,"Setpoint":-10,"CoolerPower":86,"Gain":30,"Offset":10,"ROI":null,"Step":1,"Index":2,"Attempt":1}'
    '{"Time":120,"UTC":"2026-12-11T00:03:00.000Z","Event":"exposure","Camera":"SIM-MONO","Start":"2026-12-11T00:02:00.000Z","Duration":60,"Elapsed":60,"Result":"completed","Filter":"L","Slot":1,"TemperatureStart":-10,"TemperatureEnd":-10,"Setpoint":-10,"CoolerPower":86,"Gain":30,"Offset":10,"ROI":null,"Step":1,"Index":3,"Attempt":1}'
    '{"Time":190,"UTC":"2026-12-11T00:03:10.000Z","Event":"exposure","Camera":"SIM-MONO","Start":"2026-12-11T00:03:00.000Z","Duration":120,"Elapsed":10,"Result":"aborted","Filter":"Ha","Slot":2,"TemperatureStart":-10,"TemperatureEnd":null,"Setpoint":-10,"CoolerPower":86,"Gain":30,"Offset":10,"ROI":null,"Step":2,"Index":1,"Attempt":1}'
    '{"Time":190,"UTC":"2026-12-11T00:03:10.000Z","Event":"call","Camera":"SIM-MONO","Function":"BRELK_8_GetCFWStatus","Inputs":[],"Status":-1,"Text":"Open BRELKCCD failed.\n"}'
    '{"Time":190,"UTC":"2026-12-11T00:03:10.000Z","Event":"sequence","Camera":"SIM-MONO","What":"retry","For":"frame","Step":2,"Index":1,"Attempt":2}'
    '{"Time":200,"UTC":"2026-12-11T00:03:20.000Z","Event":"call","Camera":"SIM-MONO","Function":"BRELK_7_GetTemperature","Inputs":[],"Status":-1,"Text":"Open BRELKCCD failed.\n"}'
    '{"Time":220,"UTC":"2026-12-11T00:03:40.000Z","Event":"call","Camera":"SIM-MONO","Function":"BRELK_2_SetReadMode","Inputs":[0],"Status":0,"Text":"Setup read mode successfully.\n"}'
    '{"Time":300,"UTC":"2026-12-11T00:05:00.000Z","Event":"temperature","Camera":"SIM-MONO","Temperature":-10,"Setpoint":-10,"Power":86}'
  };
  fid = fopen(file, 'w');
  fprintf(fid, '%s\n', lines{:});
  fclose(fid);
end

function a_journal_of_either_format_is_drawn
  file = night_journal();
  cleanup = onCleanup(@() delete(file));
  f = figure('Visible', 'off');
  closing = onCleanup(@() close(f));
  check(brelk.plotNight(file, f), f, 'the figure drawn into');
  at = @(varargin) datenum(varargin{:});
  times = [at(2026, 12, 10, 23, 58, 0), at(2026, 12, 10, 23, 59, 0), at(2026, 12, 11, 0, 0, 0), at(2026, 12, 11, 0, 5, 0)];
  curves = {'sensor', [20 -9.8 -10 -10]; 'setpoint', [NaN -10 -10 -10]; 'power', [0 90 86 86]};
  for k = 1:size(curves, 1)
    curve = findobj(f, 'Tag', curves{k, 1});
    check(get(curve, 'YData'), curves{k, 2}, 'the %s', curves{k, 1});
    check_near(get(curve, 'XData'), times, 1e-9, 'the %s against UTC', curves{k, 1});
  end
  band = findobj(f, 'Tag', 'tolerance');
  check_near({get(band, 'XData')', get(band, 'YData')'}, {times([2 3 4 4 3 2]), [-9.5 -9.5 -9.5 -10.5 -10.5 -10.5]}, ...
             1e-9, 'the tolerance of the record, around the setpoint where there is one');
  boxes = findobj(f, 'Tag', 'frame');
  spans = cellfun(@(x) [min(x), max(x)], get(boxes, 'XData'), 'UniformOutput', false);
  [spans, order] = sortrows(vertcat(spans{:}));
  minute = 1 / 1440;
  check_near(spans, times(3) + [0 1; 1 2; 2 3; 3 3 + 1 / 6] * minute, 1e-9, 'three frames of L are three boxes, then Ha');
  faces = get(boxes(order), 'FaceColor');
  edges = get(boxes(order), 'EdgeColor');
  check({isequal(faces{1}, faces{2}, faces{3}), faces{4}, edges{4}}, {true, [1 1 1], [0.85 0 0]}, ...
        'the aborted frame white, outlined in red');
  check_near(get(findobj(f, 'Tag', 'retry'), 'XData'), times(3) + 190 / 86400, 1e-9, 'the retry');
  dropout = findobj(f, 'Tag', 'dropout');
  check_near([min(get(dropout, 'XData')), max(get(dropout, 'XData'))], times(3) + [190 220] / 86400, 1e-9, ...
             'the dropout, from the first call lost to the next answered');
  % The setpoint in front of the sensor, the marks in front of both.
  tags = get(get(get(findobj(f, 'Tag', 'sensor'), 'Parent'), 'Children'), 'Tag');
  check(find(strcmp(tags, 'setpoint')) < find(strcmp(tags, 'sensor')), true, 'the setpoint over the sensor');
  plot_axes = get(findobj(f, 'Tag', 'sensor'), 'Parent');
  check(get(get(plot_axes, 'Title'), 'String'), 'Sensor of SIM-MONO, 2026-12-10 to 2026-12-11 (UTC)', ...
        'the camera and the dates in the title');
  check(cellstr(get(plot_axes, 'XTickLabel'))', {'23:58', '23:59', '00:00', '00:01', '00:02', '00:03', '00:04', '00:05'}, ...
        'clock times');
  check(get(get(plot_axes, 'XLabel'), 'String'), 'Time (UTC)', 'the axis');
  check(get(findobj(f, 'Type', 'axes', 'Tag', 'legend'), 'String'), ...
        {'Sensor', 'Setpoint', 'Tolerance, 0.5 C', 'Cooler power', 'Frame, L', 'Frame not completed', 'Retry', ...
         'Camera dropout'}, 'the legend');
  % A journal of format 1 only: named by its file, the tolerance 0.2 C.
  fid = fopen(file, 'w');
  fprintf(fid, '{"Time":0,"UTC":"2026-12-10T21:00:00.000Z","Event":"temperature","Temperature":5,"Setpoint":-10,"Power":100}\n');
  fclose(fid);
  brelk.plotNight(brelk_string(file), f);
  [~, name, extension] = fileparts(file);
  plot_axes = get(findobj(f, 'Tag', 'sensor'), 'Parent');
  check(get(get(plot_axes, 'Title'), 'String'), ['Sensor of ' name extension ', 2026-12-10 (UTC)'], 'the file''s name');
  check(get(findobj(f, 'Tag', 'tolerance'), 'YData')', [-9.8 -9.8 -10.2 -10.2], 'the tolerance by default');
  check({findobj(f, 'Tag', 'frame'), findobj(f, 'Tag', 'retry'), findobj(f, 'Tag', 'dropout')}, ...
        {zeros(0, 1), zeros(0, 1), zeros(0, 1)}, 'nothing else to mark');
end

function the_camera_and_its_record_draw_the_same
  file = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file));
  cam = brelk_camera('SIM-MONO', 'LogFile', file, 'StartTime', '2026-12-10T21:00:00Z');
  cam.coolTo(-10, 'Rate', 10, 'Tolerance', 0.3);
  cam.expose(30);
  cam.expose(30);
  brelksim('script', 'OpenBRELKCCD', 0);
  brelk_error('cam.Temperature');
  brelksim('advance', 40);
  brelksim('unscript', 'OpenBRELKCCD');
  cam.reconnect();
  cam.startExposure(60);
  brelksim('advance', 20);
  cam.abortExposure();
  cam.close();
  live = figure('Visible', 'off');
  after = figure('Visible', 'off');
  closing = onCleanup(@() close([live after]));
  cam.plotTemperature(live);
  brelk.plotNight(file, after);
  for tag = {'sensor', 'setpoint', 'power', 'tolerance', 'frame', 'dropout'}
    drawn = findobj(live, 'Tag', tag{1});
    again = findobj(after, 'Tag', tag{1});
    check(numel(drawn) == numel(again) && ~isempty(drawn), true, '%s: as many', tag{1});
    check_near(get(again, 'XData'), get(drawn, 'XData'), 1e-8, '%s: where', tag{1});   % the record's milliseconds
    check_near(get(again, 'YData'), get(drawn, 'YData'), 1e-9, '%s: what', tag{1});
  end
  check(numel(findobj(live, 'Tag', 'frame')), 3, 'three frames');
  check(numel(findobj(live, 'Tag', 'dropout')), 1, 'one dropout');
end

function both_render_to_png
  brelk_octave_only();
  warning('off', 'Octave:gnuplot-graphics');
  warning('off', 'print:nogs');
  file = night_journal();
  png = [tempname() '.png'];
  cleanup = onCleanup(@() delete(file, png));
  f = brelk.plotNight(file, figure('Visible', 'off'));
  closing = onCleanup(@() close(f));
  device = '-dpng';
  if strcmp(graphics_toolkit(f), 'gnuplot')
    device = '-dpngcairo';
  end
  print(f, device, png);
  fid = fopen(png, 'r');
  signature = fread(fid, 8, 'uint8=>double')';
  fclose(fid);
  check(signature, [137 80 78 71 13 10 26 10], 'a PNG file');
  info = dir(png);
  check(info.bytes > 10000, true, 'with a picture in it');
end

function bad_inputs_are_refused
  file = night_journal();
  empty = [tempname() '.jsonl'];
  cleanup = onCleanup(@() delete(file, empty));
  fid = fopen(empty, 'w');
  fprintf(fid, '{"Time":0,"UTC":"2026-12-10T21:00:00.000Z","Event":"state","Part":"camera","State":"connected"}\n');
  fclose(fid);
  cases = {  % statement, message
    'brelk.plotNight()', 'plotNight needs the name of a journal, such as ''night.jsonl''.'
    'brelk.plotNight(42)', 'The journal must be a non-empty char row or string scalar, not 42.'
    'brelk.plotNight('''')', 'The journal must be a non-empty char row or string scalar, not a 0x0 char.'
    'brelk.plotNight({file})', 'The journal must be a non-empty char row or string scalar, not a 1x1 cell.'
    'brelk.plotNight(file, ''figure'')', 'plotNight takes a figure, such as figure(''Visible'', ''off''), not ''figure''.'
    'brelk.plotNight(file, -7)', 'plotNight takes a figure, such as figure(''Visible'', ''off''), not -7.'
    'brelk.plotNight(file, struct())', 'plotNight takes a figure, such as figure(''Visible'', ''off''), not a 1x1 struct.'
    'brelk.plotNight(empty)', sprintf('The journal %s holds no temperature reading: there is nothing to plot.', empty)
  };
  before = get(0, 'Children');
  for k = 1:size(cases, 1)
    [identifier, message] = brelk_error(cases{k, 1});
    check({identifier, message}, {'brelk:plotNight:invalidValue', cases{k, 2}}, cases{k, 1});
  end
  [identifier, message] = brelk_error('brelk.plotNight([file ''.missing''])');
  check({identifier, strncmp(message, sprintf('The record file %s.missing cannot be read', file), 30 + numel(file))}, ...
        {'brelk:plotNight:invalidValue', true}, 'a file that is not there');
  check(get(0, 'Children'), before, 'no figure made for a refused input');
end
