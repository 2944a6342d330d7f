function [tests, any_sdk] = test_twilight
% brelk.twilight: the times against a full ephemeris (data/, cases computed
% elsewhere), the nights that are not ordinary (polar summer and night, a
% night of minutes), where AFTER falls about a dusk, and the input it
% refuses. It calls no camera, so every test runs on any SDK.
  tests = {@every_reference_case_is_within_a_minute, ...
           @a_polar_summer_has_neither_dusk_nor_dawn, ...
           @a_polar_night_has_begun_and_has_no_dawn, ...
           @a_night_shorter_than_the_search_step_is_found, ...
           @after_just_before_at_and_after_a_dusk, ...
           @equivalent_inputs_give_the_same_night, ...
           @bad_input_is_refused};
  any_sdk = tests;
end

% Every case of the reference within a minute, each time in the form
% promised; 'none' there is '' here. brelk_twilight_errors prints the
% figures.
function every_reference_case_is_within_a_minute
  [errors, kinds, cases] = brelk_twilight_errors();
  check(kinds, {'civil', 'nautical', 'astronomical'}, 'the kinds of the reference');
  for k = 1:numel(cases)
    c = cases(k);
    check(c.Altitude, -6 * find(strcmp(c.Kind, kinds)), 'altitude of %s', c.Line);
    found = {c.Dusk, c.Dawn};
    expected = {c.ExpectedDusk, c.ExpectedDawn};
    for j = 1:2
      if strcmp(expected{j}, 'none')
        check(found{j}, '', '%s', c.Line);
      else
        assert(ischar(found{j}) && ~isempty(regexp(found{j}, '^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$', 'once')), ...
               '%s: not ISO 8601 UTC to the second: %s', c.Line, found{j});
        assert(abs(c.Error(j)) <= 60, '%s: %s %s, %+.0f s off', c.Line, c.Dusk, c.Dawn, c.Error(j));
      end
    end
  end
  for kind = 1:3
    assert(numel(errors{kind}) >= 10, 'too few %s cases read from the reference', kinds{kind});
  end
end

% At the poles and above the arctic circle in June the sun stays above
% every twilight's altitude for days.
function a_polar_summer_has_neither_dusk_nor_dawn
  cases = {  % site, after, kind
    [69.6492 18.9553],  '2026-06-01T06:00:00Z', 'civil'
    [90 0],             '2026-06-21T00:00:00Z', 'astronomical'
    [-90 0 2835],       '2026-12-21T00:00:00Z', 'civil'
    [75 -40],           '2026-06-21T00:00:00Z', 'civil'
  };
  for k = 1:size(cases, 1)
    [site, after, kind] = cases{k, :};
    [dusk, dawn] = brelk.twilight(site, after, kind);
    check({dusk, dawn}, {'', ''}, '%s %s at %s', mat2str(site), kind, after);
  end
end

% With the sun below the altitude all along, the night has begun at AFTER
% (never before it, also with a fraction of a second) and has no dawn.
function a_polar_night_has_begun_and_has_no_dawn
  cases = {  % site, after, kind, dusk, dawn
    [80 15],  '2026-12-21T00:00:00Z',     'civil',        '2026-12-21T00:00:00Z', ''
    [80 15],  '2026-12-21T00:00:00.250Z', 'nautical',     '2026-12-21T00:00:01Z', ''
    [90 0],   '2026-12-21T12:00:00Z',     'astronomical', '2026-12-21T12:00:00Z', ''
    [-85 100], '2026-06-15T23:59:59.9',   'civil',        '2026-06-16T00:00:00Z', ''
  };
  for k = 1:size(cases, 1)
    [site, after, kind, dusk, dawn] = cases{k, :};
    [found_dusk, found_dawn] = brelk.twilight(site, after, kind);
    check({found_dusk, found_dawn}, {dusk, dawn}, '%s %s at %s', mat2str(site), kind, after);
  end
  % The last half hour of nautical twilight before the polar night at 80 N:
  % its dusk is found and it has no dawn within two days.
  [dusk, dawn] = brelk.twilight([80 15], '2026-12-02T11:00:00Z', 'nautical');
  assert(strncmp(dusk, '2026-12-02T11:0', 15) && isempty(dawn) && ischar(dawn), ...
         'the polar night''s first dusk: %s, dawn %s', dusk, dawn);
  % Where the astronomical night ends within the day, the same dusk has a dawn.
  [dusk, dawn] = brelk.twilight([80 15], '2026-12-21T00:00:00Z', 'astronomical');
  check(dusk, '2026-12-21T00:00:00Z', 'astronomical dusk in the civil polar night');
  check_near(seconds_of(dawn), seconds_of('2026-12-21T07:03:00Z'), 60, ...
             'astronomical dawn in the civil polar night: %s', dawn);
end

% Near 60.57 N on the June solstice the sun's lowest point just touches 6
% degrees below the horizon: the civil night lasts about four minutes, and
% the 5-minute samples of the search (from 06:04:40) fall on either side
% of it. Only a search that looks at the sun's lowest point sees it.
function a_night_shorter_than_the_search_step_is_found
  [dusk, dawn] = brelk.twilight([60.5652 0], '2026-06-21T06:04:40Z', 'civil');
  check_near(seconds_of(dusk), seconds_of('2026-06-21T23:59:48Z'), 2, 'the short night''s dusk: %s', dusk);
  check_near(seconds_of(dawn), seconds_of('2026-06-22T00:04:05Z'), 2, 'the short night''s dawn: %s', dawn);
  % A little further south the sun stays above it.
  [dusk, dawn] = brelk.twilight([60.5670 0], '2026-06-21T06:04:40Z', 'civil');
  assert(strncmp(dusk, '2026-06-22T23:5', 15) && strncmp(dawn, '2026-06-23T00:', 14), ...
         'at 60.5670 N the night after, not %s to %s', dusk, dawn);
end

% AFTER a second before a dusk or at it finds that dusk; a second after it,
% the night has begun and runs to the same dawn; after the dawn, the next
% night is found.
function after_just_before_at_and_after_a_dusk
  site = [51.4769 -0.0005 46];
  [dusk, dawn] = brelk.twilight(site, '2026-03-20T06:00:00Z', 'nautical');
  t = seconds_of(dusk);
  check_near(t, seconds_of('2026-03-20T19:25:44Z'), 60, 'the dusk %s', dusk);
  cases = {  % after, dusk, dawn
    iso_of(t - 3600), dusk,             dawn
    iso_of(t - 1),    dusk,             dawn
    dusk,             dusk,             dawn
    iso_of(t + 1),    iso_of(t + 1),    dawn
    iso_of(seconds_of(dawn) - 1), iso_of(seconds_of(dawn) - 1), dawn
  };
  for k = 1:size(cases, 1)
    [after, expected_dusk, expected_dawn] = cases{k, :};
    [found_dusk, found_dawn] = brelk.twilight(site, after, 'nautical');
    check({found_dusk, found_dawn}, {expected_dusk, expected_dawn}, 'after %s', after);
  end
  % Asked for in the last second of a night: this dawn, at 23:55:01.49, is
  % rounded down, the dusk up to the whole second after AFTER; the dawn is
  % not put before the dusk.
  [short_dusk, short_dawn] = brelk.twilight([41.5041 45.4054], '2026-07-28T23:55:01.25Z', 'astronomical');
  check({short_dusk, short_dawn}, {'2026-07-28T23:55:02Z', '2026-07-28T23:55:02Z'}, 'a night in its last second');
  [next_dusk, next_dawn] = brelk.twilight(site, iso_of(seconds_of(dawn) + 1), 'nautical');
  % Near the equinox each dusk comes a few minutes later than the last.
  check_near(seconds_of(next_dusk) - t, 86400, 300, 'the next night''s dusk %s', next_dusk);
  check_near(seconds_of(next_dawn) - seconds_of(dawn), 86400, 300, 'the next night''s dawn %s', next_dawn);
end

% The elevation changes nothing, a longitude may be counted eastward to
% 360, text comes as char or string (with a space for the T, without the
% Z), the kind in any case, and astronomical is the default.
function equivalent_inputs_give_the_same_night
  [dusk, dawn] = brelk.twilight([-29.2567 -70.738], '2026-06-21T12:00:00Z', 'astronomical');
  check({dusk, dawn}, {'2026-06-21T23:17:49Z', '2026-06-22T10:12:02Z'}, 'La Silla''s astronomical night');
  calls = {
    '[-29.2567 -70.738 2400], ''2026-06-21T12:00:00Z'', ''astronomical'''
    '[-29.2567 -70.738 -400], ''2026-06-21T12:00:00Z'', ''astronomical'''
    '[-29.2567; 289.262], ''2026-06-21T12:00:00Z'', ''astronomical'''
    'single([-29.2567 -70.738]), ''2026-06-21T12:00:00Z'', ''astronomical'''
    '[-29.2567 -70.738], brelk_string(''2026-06-21 12:00:00''), brelk_string(''Astronomical'')'
    '[-29.2567 -70.738], ''2026-06-21T12:00:00.000Z'', ''ASTRONOMICAL'''
    '[-29.2567 -70.738], ''2026-06-21T12:00:00Z'', []'
    '[-29.2567 -70.738], ''2026-06-21T12:00:00Z'''
  };
  for k = 1:numel(calls)
    [found_dusk, found_dawn] = eval(['brelk.twilight(' calls{k} ')']);
    check({found_dusk, found_dawn}, {dusk, dawn}, 'brelk.twilight(%s)', calls{k});
  end
end

function bad_input_is_refused
  site = 'The site must be [latitude longitude] in degrees, or [latitude longitude elevation] with the elevation in metres, not ';
  time = 'The time must be a UTC time as ISO 8601 text, such as ''2026-12-10T21:30:00Z'', not ';
  kind = 'The twilight must be ''civil'' or ''nautical'' or ''astronomical'', not ';
  t = '''2026-12-13T12:00:00Z''';
  cases = {  % arguments, message
    '',                        'twilight needs a site and a time: brelk.twilight(site, after, kind).'
    '[52 0]',                  'twilight needs a site and a time: brelk.twilight(site, after, kind).'
    ['[90.5 0], ' t],          'The latitude must be from -90 to 90 degrees, not 90.5.'
    ['[-91 0], ' t],           'The latitude must be from -90 to 90 degrees, not -91.'
    ['[NaN 0], ' t],           'The latitude must be from -90 to 90 degrees, not NaN.'
    ['[0 360], ' t],           'The longitude must be from -180 to below 360 degrees, not 360.'
    ['[0 -180.5], ' t],        'The longitude must be from -180 to below 360 degrees, not -180.5.'
    ['[0 Inf], ' t],           'The longitude must be from -180 to below 360 degrees, not Inf.'
    ['[0 0 NaN], ' t],         'The elevation must be a finite number of metres, not NaN.'
    ['[0 0 0 0], ' t],         [site 'a 1x4 double.']
    ['52, ' t],                [site '52.']
    ['[], ' t],                [site 'a 0x0 double.']
    ['''52 0'', ' t],          [site '''52 0''.']
    ['[true false], ' t],      [site 'a 1x2 logical.']
    ['[52+1i 0], ' t],         [site 'a 1x2 double.']
    ['sparse([52 0]), ' t],    [site 'a 1x2 sparse double.']
    ['{52, 0}, ' t],           [site 'a 1x2 cell.']
    ['[52 0; 1 2], ' t],       [site 'a 2x2 double.']
    '[52 0], ''2026-12-13''',  [time '''2026-12-13''.']
    '[52 0], ''2026-13-01T12:00:00Z''', [time '''2026-13-01T12:00:00Z''.']
    '[52 0], ''2026-12-13T24:00:00Z''', [time '''2026-12-13T24:00:00Z''.']
    '[52 0], ''2026-12-13T12:00:00+01:00''', [time '''2026-12-13T12:00:00+01:00''.']
    '[52 0], ''2026-12-13T12:00Z''', [time '''2026-12-13T12:00Z''.']
    '[52 0], ''''',            [time 'a 0x0 char.']
    '[52 0], 20261213',        [time '20261213.']
    '[52 0], [''2026-12-13T12:00:00Z''; ''2026-12-14T12:00:00Z'']', [time 'a 2x20 char.']
    '[52 0], brelk_string({''2026-12-13T12:00:00Z'', ''2026-12-14T12:00:00Z''})', [time 'a 1x2 string.']
    '[52 0], ''2026-02-29T12:00:00Z''', 'The time must be a UTC time on a date that exists, not ''2026-02-29T12:00:00Z''.'
    '[52 0], ''2026-04-31T12:00:00Z''', 'The time must be a UTC time on a date that exists, not ''2026-04-31T12:00:00Z''.'
    ['[52 0], ' t ', ''sunset'''],   [kind '''sunset''.']
    ['[52 0], ' t ', ''civil '''],   [kind '''civil ''.']
    ['[52 0], ' t ', '''''],         [kind 'a 0x0 char.']
    ['[52 0], ' t ', 18'],           [kind '18.']
    ['[52 0], ' t ', {''civil''}'],  [kind 'a 1x1 cell.']
  };
  for k = 1:size(cases, 1)
    [arguments, message] = cases{k, :};
    [identifier, text] = brelk_error(['brelk.twilight(' arguments ')']);
    check(identifier, 'brelk:twilight:invalidValue', 'brelk.twilight(%s): %s', arguments, text);
    check(text, message, 'brelk.twilight(%s)', arguments);
  end
  % 2028 is a leap year.
  [dusk, dawn] = brelk.twilight([52 0], '2028-02-29T12:00:00Z', 'civil');
  assert(strncmp(dusk, '2028-02-29T', 11) && strncmp(dawn, '2028-03-01T', 11), 'leap day: %s %s', dusk, dawn);
end

% POSIX seconds of ISO 8601 UTC text to the second, read without the code
% under test.
function t = seconds_of(text)
  t = (datenum(sscanf(text, '%d-%d-%dT%d:%d:%dZ')') - 719529) * 86400;
  t = round(t);
end

function text = iso_of(t)
  days = floor(t / 86400);
  s = t - days * 86400;
  text = [datestr(days + 719529, 'yyyy-mm-dd') sprintf('T%02d:%02d:%02dZ', floor(s / 3600), ...
          floor(mod(s, 3600) / 60), mod(s, 60))];
end
