function [errors, kinds, cases] = brelk_twilight_errors()
% [errors, kinds, cases] = brelk_twilight_errors(): brelk.twilight on every
% case of data/twilight-reference.csv (times from a full ephemeris).
% errors{k} holds its errors in seconds (found - reference) for kinds{k},
% dusks and dawns alike; cases one element per line with the line, its
% fields, what was found and the two errors (NaN where the reference has
% 'none'). Without outputs it prints the worst and mean error of each kind.
  file = fullfile(fileparts(mfilename('fullpath')), 'data', 'twilight-reference.csv');
  lines = strsplit(fileread(file), {'\r\n', '\n'});
  lines = lines(~cellfun(@isempty, lines) & ~strncmp(lines, '#', 1));
  header = strsplit(lines{1}, ',');
  if ~isequal(header, {'site', 'latitude', 'longitude', 'elevation_m', 'after_utc', 'twilight', ...
                       'altitude_deg', 'dusk_utc', 'dawn_utc'})
    error('brelk_twilight_errors:columns', 'the reference''s columns are not as expected: %s', lines{1});
  end
  kinds = {'civil', 'nautical', 'astronomical'};
  errors = {[], [], []};
  cases = struct('Line', {}, 'Kind', {}, 'Altitude', {}, 'Dusk', {}, 'Dawn', {}, ...
                 'ExpectedDusk', {}, 'ExpectedDawn', {}, 'Error', {});
  for k = 2:numel(lines)
    c = strsplit(lines{k}, ',');
    [dusk, dawn] = brelk.twilight(str2double(c(2:4)), c{5}, c{6});
    found = {dusk, dawn};
    off = [NaN NaN];
    kind = find(strcmp(c{6}, kinds));
    for j = 1:2
      if ~strcmp(c{7 + j}, 'none') && ~isempty(found{j})
        off(j) = seconds_of(found{j}) - seconds_of(c{7 + j});
        errors{kind}(end + 1) = off(j);
      end
    end
    cases(end + 1) = struct('Line', lines{k}, 'Kind', c{6}, 'Altitude', str2double(c{7}), ...
                            'Dusk', dusk, 'Dawn', dawn, 'ExpectedDusk', c{8}, ...
                            'ExpectedDawn', c{9}, 'Error', off);  %#ok<AGROW>
  end
  if nargout == 0
    for kind = 1:numel(kinds)
      fprintf('%-12s %2d times: worst %2.0f s, mean %4.1f s from the reference\n', kinds{kind}, ...
              numel(errors{kind}), max(abs(errors{kind})), mean(abs(errors{kind})));
    end
    clear errors
  end
end

% POSIX seconds of ISO 8601 UTC text to the second, read without the code
% under test.
function t = seconds_of(text)
  t = round((datenum(sscanf(text, '%d-%d-%dT%d:%d:%dZ')') - 719529) * 86400);
end
