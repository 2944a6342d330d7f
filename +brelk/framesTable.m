function frames = framesTable(journal, file)
%FRAMESTABLE The completed frames of a journal, by their FITS keywords; or as a CSV file.
%   frames = brelk.framesTable(journal) reads the record file journal (a
%   sequence's 'Journal' or a camera's 'LogFile', given as a char row or a
%   string scalar) with brelk.readLog and returns its completed frames (its
%   exposure lines with Result 'completed'), oldest first, as a column
%   struct array with a field per FITS keyword, its '-' written '_':
%     DATE_OBS  the UTC the exposure started, as FITS writes it:
%               '2026-12-10T21:30:05.250' (ISO 8601, UTC without its Z)
%     EXPTIME   the seconds it exposed
%     FILTER    the filter's name; '' without a wheel
%     CCD_TEMP  the sensor's temperature as it started, C
%     SET_TEMP  the cooler's setpoint then, C; NaN with none
%     GAIN      the gain the camera had accepted; NaN where never set
%     OFFSET    the offset, likewise
%   Lines of either format of the record are read; a line a reader cannot
%   take is skipped with brelk.readLog's warning.
%
%   frames = brelk.framesTable(journal, csvFile) also writes them to the
%   file csvFile (replaced where it exists) as CSV, as spreadsheets read
%   it: UTF-8 with a byte-order mark, lines ended by CR LF, one frame a
%   row under a header of the FITS keywords as FITS writes them,
%     DATE-OBS,EXPTIME,FILTER,CCD-TEMP,SET-TEMP,GAIN,OFFSET
%   (a table reader that makes names of them, such as MATLAB's readtable,
%   gives back the fields above); numbers in full (15 significant digits),
%   an empty cell for NaN, and text with a comma, a double quote or a line
%   break in double quotes, its double quotes doubled.
%
%   Errors: a journal that cannot be read, or an input that is not text,
%   raises brelk:framesTable:invalidValue, as does a CSV file that cannot
%   be opened for writing; one whose writing fails (a full disk) raises
%   brelk:framesTable:writeFailed.
%
%   Example
%     frames = brelk.framesTable('night.jsonl');
%     fprintf('%s  %-4s %5g s  %6.2f C\n', frames(1).DATE_OBS, frames(1).FILTER, ...
%             frames(1).EXPTIME, frames(1).CCD_TEMP);
%     brelk.framesTable('night.jsonl', 'night.csv');
%
%   See also brelk.readLog, brelk.plotNight, brelk.Sequence.
  checks = brelk.internal.Checks('framesTable');
  if nargin < 1
    checks.raise('invalidValue', 'framesTable needs the name of a journal, such as ''night.jsonl''.');
  end
  journal = checks.text('The journal', journal);
  if nargin > 1
    file = checks.text('The CSV file', file);
  end
  events = brelk.internal.Journal.read(checks, journal);
  frames = completed(events);
  if nargin > 1
    writeCsv(checks, file, frames);
  end
end

% The completed frames among the events, a column struct array.
function frames = completed(events)
  frames = struct('DATE_OBS', {}, 'EXPTIME', {}, 'FILTER', {}, 'CCD_TEMP', {}, 'SET_TEMP', {}, 'GAIN', {}, ...
                  'OFFSET', {});
  frames = frames(:);
  if isempty(events) || ~isfield(events, 'Result')
    return;
  end
  taken = events(strcmp({events.Event}, 'exposure') & cellfun(@(r) isequal(r, 'completed'), {events.Result}));
  for k = 1:numel(taken)
    e = taken(k);
    start = textOf(field(e, 'Start'));
    if numel(start) > 1 && start(end) == 'Z'
      start = start(1:end - 1);
    end
    frames(k, 1) = struct('DATE_OBS', start, 'EXPTIME', number(field(e, 'Elapsed')), ...
                          'FILTER', textOf(field(e, 'Filter')), 'CCD_TEMP', number(field(e, 'TemperatureStart')), ...
                          'SET_TEMP', number(field(e, 'Setpoint')), 'GAIN', number(field(e, 'Gain')), ...
                          'OFFSET', number(field(e, 'Offset')));
  end
end

% A field of an event, [] where no event of the record has it.
function value = field(event, name)
  value = [];
  if isfield(event, name)
    value = event.(name);
  end
end

% A value of the record as a number: NaN for a JSON null or anything else.
function value = number(value)
  if isnumeric(value) && isscalar(value)
    value = double(value);
  else
    value = NaN;
  end
end

function value = textOf(value)
  if ~ischar(value)
    value = '';
  end
end

function writeCsv(checks, file, frames)
  [id, message] = fopen(file, 'w', 'n', 'UTF-8');
  if id < 0
    checks.raise('invalidValue', 'The CSV file %s cannot be opened for writing: %s', file, message);
  end
  csvLines = cell(numel(frames) + 1, 1);
  csvLines{1} = 'DATE-OBS,EXPTIME,FILTER,CCD-TEMP,SET-TEMP,GAIN,OFFSET';
  for k = 1:numel(frames)
    f = frames(k);
    cells = {quoted(f.DATE_OBS), numeral(f.EXPTIME), quoted(f.FILTER), numeral(f.CCD_TEMP), numeral(f.SET_TEMP), ...
             numeral(f.GAIN), numeral(f.OFFSET)};
    csvLines{k + 1} = strjoin(cells, ',');
  end
  body = sprintf('%s\r\n', csvLines{:});
  try
    % The byte-order mark as bytes: a char of it is not one in Octave.
    written = fwrite(id, uint8([239 187 191]), 'uint8') == 3;
    written = fprintf(id, '%s', body) >= numel(body) && written;
    [~, code] = ferror(id);
    written = code == 0 && written;
  catch
    written = false;
  end
  % A full disk may tell only as the file is closed (Octave tells none of a
  % write its buffer still holds then).
  written = fclose(id) == 0 && written;
  if ~written
    checks.raise('writeFailed', 'Writing the CSV file %s failed.', file);
  end
end

% A number as a cell: in full, empty for NaN.
function text = numeral(value)
  if isnan(value)
    text = '';
  else
    text = sprintf('%.15g', value);
  end
end

% Text as a cell: in double quotes, its own doubled, where it holds a comma,
% a double quote or a line break.
function text = quoted(text)
  if any(text == ',' | text == '"' | text == sprintf('\n') | text == sprintf('\r'))
    text = ['"' strrep(text, '"', '""') '"'];
  end
end
