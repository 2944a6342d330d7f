function tests = test_frames_table
% brelk.framesTable: a journal's completed frames by their FITS keywords,
% as a struct array and as CSV a spreadsheet reads, from lines of either
% format of the record.
  tests = {@the_completed_frames_by_their_fits_keywords, @the_csv_file_a_spreadsheet_reads, ...
           @bad_inputs_and_failed_writes};
end

% A journal of a format 1 frame, then format 2 lines: a frame with a name
% that needs quoting and no setpoint, gain or offset, an aborted and a
% failed one, and lines that are not frames.
function file = frames_journal()
  file = [tempname() '.jsonl'];
  lines = {
    '{"Time":0,"UTC":"2026-12-10T21:00:00.000Z","Event":"temperature","Temperature":-10,"Setpoint":-10,"Power":80}'
    '{"Time":0,"UTC":"2026-12-10T21:01:00.000Z","Event":"exposure","Start":"2026-12-10T21:00:00.000Z","Duration":60,"Elapsed":60,"Result":"completed","Filter":"L","Slot":1,"TemperatureStart":-10.03,"TemperatureEnd":-10,"Setpoint":-10,"CoolerPower":80,"Gain":30,"Offset":10,"ROI":[0,0,640,480]}'
    '{"Time":60,"UTC":"2026-12-10T21:01:00.750Z","Event":"exposure","Camera":"SIM-MONO","Format":2,"Start":"2026-12-10T21:01:00.250Z","Duration":0.5,"Elapsed":0.5,"Result":"completed","Filter":"H\u03b1, \"narrow\"","Slot":2,"TemperatureStart":-9.97,"TemperatureEnd":-9.97,"Setpoint":null,"CoolerPower":0,"Gain":null,"Offset":null,"ROI":null,"Step":2,"Index":1,"Attempt":1}'
    '{"Time":61,"UTC":"2026-12-10T21:01:31.000Z","Event":"exposure","Camera":"SIM-MONO","Start":"2026-12-10T21:01:01.000Z","Duration":60,"Elapsed":30,"Result":"aborted","Filter":"R","Slot":3,"TemperatureStart":-10,"TemperatureEnd":-10,"Setpoint":-10,"CoolerPower":80,"Gain":30,"Offset":10,"ROI":null,"Step":3,"Index":1,"Attempt":1}'
    '{"Time":91,"UTC":"2026-12-10T21:01:31.000Z","Event":"exposure","Camera":"SIM-MONO","Start":"2026-12-10T21:01:31.000Z","Duration":60,"Elapsed":0,"Result":"failed","Filter":"R","Slot":3,"TemperatureStart":-10,"TemperatureEnd":null,"Setpoint":-10,"CoolerPower":80,"Gain":30,"Offset":10,"ROI":null,"Step":3,"Index":1,"Attempt":2}'
    '{"Time":91,"UTC":"2026-12-10T21:01:31.000Z","Event":"sequence","Camera":"SIM-MONO","What":"retry","Step":3,"Index":1,"Attempt":2}'
  };
  fid = fopen(file, 'w');
  fwrite(fid, unicode2native(sprintf('%s\n', lines{:}), 'UTF-8'));
  fclose(fid);
end

function the_completed_frames_by_their_fits_keywords
  file = frames_journal();
  cleanup = onCleanup(@() delete(file));
  frames = brelk.framesTable(file);
  narrow = native2unicode(uint8([72 206 177 44 32 34 110 97 114 114 111 119 34]), 'UTF-8');  % Hα, "narrow"
  check(frames, struct('DATE_OBS', {'2026-12-10T21:00:00.000'; '2026-12-10T21:01:00.250'}, 'EXPTIME', {60; 0.5}, ...
                       'FILTER', {'L'; narrow}, 'CCD_TEMP', {-10.03; -9.97}, 'SET_TEMP', {-10; NaN}, ...
                       'GAIN', {30; NaN}, 'OFFSET', {10; NaN}), 'the two completed frames, of either format');
  check(brelk.framesTable(brelk_string(file)), frames, 'the journal as a string scalar');
  % A camera's own record: its frames as its Exposures has them.
  log = [tempname() '.jsonl'];
  removing = onCleanup(@() delete(log));
  cam = brelk_camera('SIM-MONO', 'LogFile', log, 'StartTime', '2026-12-10T21:00:00Z');
  cam.Gain = 12;
  cam.FilterWheel.Names(1) = {'L'};
  cam.TemperatureSetpoint = -5;
  cam.expose(2);
  cam.startExposure(3);
  cam.abortExposure();
  cam.expose(1.5);
  records = cam.Exposures;
  check(brelk.framesTable(log), struct('DATE_OBS', {'2026-12-10T21:00:00.000'; '2026-12-10T21:00:02.000'}, ...
                                       'EXPTIME', {2; 1.5}, 'FILTER', {'L'; 'L'}, ...
                                       'CCD_TEMP', {records([1 3]).TemperatureStart}', 'SET_TEMP', {-5; -5}, ...
                                       'GAIN', {12; 12}, 'OFFSET', {NaN; NaN}), 'a camera''s LogFile');
  cam.close();
  % None completed: no frames, with the fields all the same.
  empty = brelk.framesTable(frames_without(file));
  check({size(empty), fieldnames(empty)'}, {[0 1], {'DATE_OBS', 'EXPTIME', 'FILTER', 'CCD_TEMP', 'SET_TEMP', ...
                                                  'GAIN', 'OFFSET'}}, 'no frame');
end

% The journal without its completed frames.
function file = frames_without(journal)
  text = fileread(journal);
  lines = strsplit(text, newline);
  lines = lines(cellfun(@isempty, strfind(lines, '"completed"')) & ~cellfun(@isempty, lines));
  file = journal;
  fid = fopen(file, 'w');
  fprintf(fid, '%s\n', lines{:});
  fclose(fid);
end

function the_csv_file_a_spreadsheet_reads
  file = frames_journal();
  csv = [tempname() '.csv'];
  cleanup = onCleanup(@() delete(file, csv));
  fid = fopen(csv, 'w');
  fprintf(fid, 'an older table, replaced\n');
  fclose(fid);
  frames = brelk.framesTable(file, brelk_string(csv));
  check(frames, brelk.framesTable(file), 'the frames returned as well');
  fid = fopen(csv, 'r');
  bytes = fread(fid, Inf, 'uint8=>uint8')';
  fclose(fid);
  expected = [uint8([239 187 191]), uint8(sprintf(['DATE-OBS,EXPTIME,FILTER,CCD-TEMP,SET-TEMP,GAIN,OFFSET\r\n' ...
                                                   '2026-12-10T21:00:00.000,60,L,-10.03,-10,30,10\r\n' ...
                                                   '2026-12-10T21:01:00.250,0.5,"H'])), uint8([206 177]), ...
              uint8(sprintf(', ""narrow""",-9.97,,,\r\n'))];
  check(bytes, expected, 'a BOM, the header, a row a frame, text quoted where it must be');
  frames_without(file);
  brelk.framesTable(file, csv);
  fid = fopen(csv, 'r');
  bytes = fread(fid, Inf, 'uint8=>uint8')';
  fclose(fid);
  check(bytes, [uint8([239 187 191]), uint8(sprintf('DATE-OBS,EXPTIME,FILTER,CCD-TEMP,SET-TEMP,GAIN,OFFSET\r\n'))], ...
        'no frame: the header alone');
end

function bad_inputs_and_failed_writes
  file = frames_journal();
  cleanup = onCleanup(@() delete(file));
  cases = {  % statement, identifier, message
    'brelk.framesTable()', 'invalidValue', 'framesTable needs the name of a journal, such as ''night.jsonl''.'
    'brelk.framesTable(3)', 'invalidValue', 'The journal must be a non-empty char row or string scalar, not 3.'
    'brelk.framesTable(['''' ''''])', 'invalidValue', ...
      'The journal must be a non-empty char row or string scalar, not a 0x0 char.'
    'brelk.framesTable(brelk_string({''a'', ''b''}))', 'invalidValue', ...
      'The journal must be a non-empty char row or string scalar, not a 1x2 string.'
    'brelk.framesTable(file, true)', 'invalidValue', ...
      'The CSV file must be a non-empty char row or string scalar, not logical true.'
    'brelk.framesTable(file, {''x.csv''})', 'invalidValue', ...
      'The CSV file must be a non-empty char row or string scalar, not a 1x1 cell.'
  };
  for k = 1:size(cases, 1)
    [identifier, message] = brelk_error(cases{k, 1});
    check({identifier, message}, {['brelk:framesTable:' cases{k, 2}], cases{k, 3}}, cases{k, 1});
  end
  [identifier, message] = brelk_error('brelk.framesTable([file ''.missing''])');
  check({identifier, strncmp(message, sprintf('The record file %s.missing cannot be read', file), 30 + numel(file))}, ...
        {'brelk:framesTable:invalidValue', true}, 'a journal that is not there');
  folder = [tempname() '-none'];
  [identifier, message] = brelk_error('brelk.framesTable(file, fullfile(folder, ''frames.csv''))');
  check({identifier, strncmp(message, sprintf('The CSV file %s cannot be opened for writing: ', ...
                                               fullfile(folder, 'frames.csv')), 50 + numel(folder))}, ...
        {'brelk:framesTable:invalidValue', true}, 'a folder that is not there');
  if exist('/dev/full', 'file')
    % Frames enough that the table's writing reaches the full disk, not a
    % buffer only.
    line = regexp(fileread(file), '[^\n]*"Result":"completed","Filter":"L"[^\n]*', 'match', 'once');
    fid = fopen(file, 'a');
    lines = repmat({line}, 1, 3000);
    fprintf(fid, '%s\n', lines{:});
    fclose(fid);
    [identifier, message] = brelk_error('brelk.framesTable(file, ''/dev/full'')');
    check({identifier, message}, {'brelk:framesTable:writeFailed', 'Writing the CSV file /dev/full failed.'}, ...
          'a full disk');
  end
end
