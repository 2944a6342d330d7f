function [dusk, dawn] = twilight(site, after, kind)
%TWILIGHT The dusk and dawn that bound a night at a site.
%   [dusk, dawn] = brelk.twilight(site, after, kind) returns, as ISO 8601
%   UTC text to the second such as '2026-12-13T17:42:05Z', the first time
%   at or after AFTER at which the sun's centre is below the twilight's
%   altitude (dusk), and the first time after that dusk at which it rises
%   above it again (dawn).
%
%   site   [latitude longitude] in degrees, north and east positive:
%          latitude from -90 to 90, longitude from -180 to below 360 (so
%          west may also be given as 360 - west). A third value, the
%          elevation in metres, may follow; it must be finite and changes
%          nothing: twilight is the sun's depression below the geometric
%          horizon, which is the same seen from any height (the dip of a
%          mountain's sea horizon moves sunset, not how dark the sky is).
%   after  a UTC time as ISO 8601 text, a char row or string scalar, such
%          as '2026-12-13T12:00:00Z' (the Z may be left out, the seconds
%          may have a fraction, a space may stand for the T; a date alone
%          is refused, as its time of day would be a guess).
%   kind   'civil', 'nautical' or 'astronomical' (any case; [] or none:
%          'astronomical'): the sun's centre 6, 12 or 18 degrees below the
%          horizon, geometric, without refraction.
%
%   If the sun is already below the altitude at AFTER, the night has begun
%   and dusk is AFTER itself (to the second, never before it), so a night
%   asked for in its middle runs from now to its dawn; the dawn is never
%   put before the dusk (in a night's last second both are that second). Where the sun does
%   not reach the altitude within two days, the time is '' (0x0 char):
%   in a polar summer both are ''; in a polar night, with the sun below the
%   altitude all along, dusk is AFTER and dawn is ''. Dusk is looked for
%   within two days of AFTER, dawn within two days of dusk.
%
%   The sun's place comes from a low-precision solar theory (good to about
%   0.01 degree for a century around 2000), which puts the times within
%   seconds of a full ephemeris where the sun crosses the altitude at a
%   fair slant, as it does at middle latitudes (4 s at most on the test
%   cases). Where it only just reaches the altitude, as near the poles and
%   the season's turn there, it crosses so slowly that its small error of
%   place can become minutes, and a night of minutes may be missed or
%   found where a full ephemeris says otherwise. Bad input raises
%   brelk:twilight:invalidValue before anything is computed.
%
%   Example: tonight's astronomical night at a mountain site.
%       [dusk, dawn] = brelk.twilight([-29.2567 -70.738 2400], ...
%                                     '2026-06-21T12:00:00Z', 'astronomical')
%
%   See also brelk.Sequence.
  checks = brelk.internal.Checks('twilight');
  if nargin < 2
    checks.raise('invalidValue', 'twilight needs a site and a time: brelk.twilight(site, after, kind).');
  end
  [latitude, longitude] = siteOf(checks, site);
  start = timeOf(checks, after);
  if nargin < 3 || checks.isDefault(kind)
    kind = 'astronomical';
  end
  kind = checks.choice('The twilight', kind, {'civil', 'nautical', 'astronomical'});
  depression = struct('civil', 6, 'nautical', 12, 'astronomical', 18);
  level = -depression.(kind);

  above = @(t) altitude(t, latitude, longitude) - level;  % > 0 while it is light
  span = 2 * 86400;
  [times, heights] = sampled(above, start, start + 2 * span);
  dusk = '';
  dawn = '';
  if heights(1) < 0
    night = start;
  else
    night = crossing(above, times, heights, start + span, true);
  end
  if isempty(night)
    return
  end
  first = max(round(night), ceil(start));
  dusk = iso(first);
  next = find(times > night, 1);
  if ~isempty(next)
    % From the dusk itself, where the sun is below the altitude.
    morning = crossing(above, [night times(next:end)], [-1 heights(next:end)], night + span, false);
    if ~isempty(morning)
      dawn = iso(max(round(morning), first));  % a night begun less than a second before its end
    end
  end
end

% The site's latitude and longitude in degrees, or invalidValue naming the
% value at fault.
function [latitude, longitude] = siteOf(checks, site)
  if ~(isnumeric(site) && isreal(site) && ~issparse(site) && isvector(site) && any(numel(site) == [2 3]))
    checks.refuse('The site', ['[latitude longitude] in degrees, or [latitude longitude elevation] ' ...
                  'with the elevation in metres'], site);
  end
  site = double(site);
  latitude = site(1);
  longitude = site(2);
  if ~(latitude >= -90 && latitude <= 90)
    checks.refuse('The latitude', 'from -90 to 90 degrees', latitude);
  end
  if ~(longitude >= -180 && longitude < 360)
    checks.refuse('The longitude', 'from -180 to below 360 degrees', longitude);
  end
  if numel(site) == 3 && ~isfinite(site(3))
    checks.refuse('The elevation', 'a finite number of metres', site(3));
  end
end

% ISO 8601 UTC text as POSIX seconds (the layer's check refuses 31 April).
% The seconds are summed here in whole numbers, so that a whole second
% given is exactly that second.
function seconds = timeOf(checks, after)
  checks.utc('The time', after);  % the form the layer takes times in
  if isa(after, 'string')
    after = char(after);
  end
  ymd = sscanf(after(1:10), '%d-%d-%d')';
  hms = sscanf(after(12:end), '%d:%d:%f')';
  seconds = daysFrom(ymd) * 86400 + hms(1) * 3600 + hms(2) * 60 + hms(3);
end

% Samples of f every 5 minutes from a to b, with the turning points of f
% between them added, so a night or a day shorter than a step is not
% stepped over (near the poles the sun may graze an altitude).
function [t, f] = sampled(f0, a, b)
  t = a:300:b;
  if t(end) < b
    t(end + 1) = b;
  end
  f = f0(t);
  turns = find(sign(diff(f(1:end - 1))) ~= sign(diff(f(2:end)))) + 1;
  extra = zeros(1, 0);
  for k = turns
    extra(end + 1) = extremum(f0, t(k - 1), t(k + 1), f(k) < f(k - 1)); %#ok<AGROW>
  end
  [t, order] = sort([t extra]);
  f = [f f0(extra)];
  f = f(order);
end

% Where f has its minimum (or maximum) within [a, b], by golden section.
function t = extremum(f, a, b, lowest)
  s = 2 * lowest - 1;  % minimise s * f
  ratio = (sqrt(5) - 1) / 2;
  c = b - ratio * (b - a);
  d = a + ratio * (b - a);
  fc = s * f(c);
  fd = s * f(d);
  while b - a > 0.5
    if fc < fd
      b = d; d = c; fd = fc;
      c = b - ratio * (b - a); fc = s * f(c);
    else
      a = c; c = d; fc = fd;
      d = a + ratio * (b - a); fd = s * f(d);
    end
  end
  t = (a + b) / 2;
end

% The first time, up to limit, at which f sampled as heights at times turns
% negative (falling) or non-negative (rising), by bisection to 1 ms, so
% that the second it is rounded to does not hang on where the search
% started; [] if there is none.
function t = crossing(f, times, heights, limit, falling)
  if falling
    change = find(heights(1:end - 1) >= 0 & heights(2:end) < 0, 1);
  else
    change = find(heights(1:end - 1) < 0 & heights(2:end) >= 0, 1);
  end
  t = [];
  if isempty(change)
    return
  end
  a = times(change);
  b = times(change + 1);
  while b - a > 1e-3
    m = (a + b) / 2;
    if (f(m) < 0) == falling
      b = m;
    else
      a = m;
    end
  end
  if (a + b) / 2 <= limit
    t = (a + b) / 2;
  end
end

% The altitude of the sun's centre in degrees, geometric, at POSIX seconds t
% (a row), at a latitude and east longitude in degrees.
function h = altitude(t, latitude, longitude)
  r = pi / 180;
  n = t / 86400 - 10957.5;                 % days from 2000 January 1, 12h
  meanLongitude = 280.460 + 0.9856474 * n;
  anomaly = (357.528 + 0.9856003 * n) * r;
  ecliptic = (meanLongitude + 1.915 * sin(anomaly) + 0.020 * sin(2 * anomaly)) * r;
  obliquity = (23.439 - 0.0000004 * n) * r;
  rightAscension = atan2(cos(obliquity) .* sin(ecliptic), cos(ecliptic));
  declination = asin(sin(obliquity) .* sin(ecliptic));
  sidereal = (280.46061837 + 360.98564736629 * n) * r;   % at Greenwich
  hourAngle = sidereal + longitude * r - rightAscension;
  phi = latitude * r;
  h = asin(sin(phi) * sin(declination) + cos(phi) * cos(declination) .* cos(hourAngle)) / r;
end

% Days from 1970-01-01 of a proleptic Gregorian date [y m d], in integers.
function days = daysFrom(ymd)
  y = ymd(1) - (ymd(2) <= 2);
  era = floor(y / 400);
  yoe = y - era * 400;
  doy = floor((153 * (ymd(2) + 12 * (ymd(2) <= 2) - 3) + 2) / 5) + ymd(3) - 1;
  doe = yoe * 365 + floor(yoe / 4) - floor(yoe / 100) + doy;
  days = era * 146097 + doe - 719468;
end

% The date [y m d] of a day counted from 1970-01-01.
function ymd = civil(days)
  z = days + 719468;
  era = floor(z / 146097);
  doe = z - era * 146097;
  yoe = floor((doe - floor(doe / 1460) + floor(doe / 36524) - floor(doe / 146096)) / 365);
  doy = doe - (365 * yoe + floor(yoe / 4) - floor(yoe / 100));
  mp = floor((5 * doy + 2) / 153);
  d = doy - floor((153 * mp + 2) / 5) + 1;
  m = mp + 3 - 12 * (mp >= 10);
  ymd = [yoe + era * 400 + (m <= 2), m, d];
end

% Whole POSIX seconds as '2026-12-13T17:42:05Z'.
function text = iso(seconds)
  days = floor(seconds / 86400);
  rest = seconds - days * 86400;
  text = sprintf('%04d-%02d-%02dT%02d:%02d:%02dZ', civil(days), floor(rest / 3600), ...
                 floor(mod(rest, 3600) / 60), mod(rest, 60));
end
