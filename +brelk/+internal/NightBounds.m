classdef NightBounds < handle
%NIGHTBOUNDS A sequence's night in time (internal): StartAt, EndAt, the wait.
%   b = NightBounds(book)   on a brelk.internal.SequenceBook
%   b.resolve(cam)          the night's bounds on the camera's clock, as the
%                           run begins, before anything is sent
%   b.waitForStart(cam, news, runner)  the wait for 'StartAt', the cooling
%                           begun 'CoolLead' ahead (runner.cool); true when
%                           the sensor was cooled
%   b.pastEnd(cam, seconds) whether a frame of these seconds, started now,
%                           could not end by 'EndAt'; then the frames stop
%   b.ended(cam, how)       the frames stopped by 'EndAt': 'passed' or 'reached'
%   b.iso(seconds)          POSIX seconds as UTC ISO 8601 text

  properties (Access = private)
    Book = []
  end

  methods
    function obj = NightBounds(book)
      obj.Book = book;
    end

    % 'dusk' and 'dawn' are the twilight's at the site, of the night under
    % way or the next one.
    function bounds = resolve(obj, cam)
      opts = obj.Book.Options;
      checks = obj.Book.Checks;
      bounds = struct('Start', -Inf, 'End', Inf, 'StartText', '', 'EndText', '');
      given = {opts.StartAt, opts.EndAt};
      if all(cellfun('isempty', given))
        return;
      end
      now = cam.utcNow();
      times = [-Inf Inf];
      texts = {'', ''};
      for k = 1:2
        if ~isempty(given{k}) && ~any(strcmp(given{k}, {'dusk', 'dawn'}))
          times(k) = checks.utc('', given{k});
          texts{k} = obj.iso(times(k));
        end
      end
      sky = brelk.internal.SequencePlan.sky(given);
      if any(sky)
        reference = max(now, times(1));
        [dusk, dawn] = brelk.twilight(opts.Site, obj.iso(reference), opts.Twilight);
        for k = find(sky)
          if strcmp(given{k}, 'dusk')
            text = dusk;
          else
            text = dawn;
          end
          if isempty(text)
            checks.raise('invalidValue', ['The sun does not reach %s twilight''s depth at the site [%s] within two ' ...
                                          'days of %s: no %s to start or end at; give ''StartAt'' and ''EndAt'' ' ...
                                          'as times.'], opts.Twilight, strjoin(arrayfun(@(v) sprintf('%g', v), opts.Site, ...
                         'UniformOutput', false), ' '), obj.iso(reference), given{k});
          end
          texts{k} = text;
          times(k) = checks.utc('', text);
        end
      end
      if times(2) <= times(1)
        checks.raise('invalidValue', '''EndAt'' (%s) must come after ''StartAt'' (%s).', texts{2}, texts{1});
      end
      bounds = struct('Start', times(1), 'End', times(2), 'StartText', texts{1}, 'EndText', texts{2});
    end

    % The wait for 'StartAt', the temperature read as in every wait; the
    % cooling begins 'CoolLead' minutes before it (by default the ramp's
    % own time and 10 minutes).
    function cooled = waitForStart(obj, cam, news, runner)
      opts = obj.Book.Options;
      bounds = obj.Book.Bounds;
      cooled = false;
      coolAt = [];
      if ~isempty(opts.CoolTo)
        lead = opts.CoolLead;
        if isempty(lead)
          lead = 10;
          if opts.CoolingRate > 0
            lead = lead + abs(cam.Temperature - opts.CoolTo) / opts.CoolingRate;
          end
        end
        coolAt = bounds.Start - lead * 60;
      end
      fields = struct('For', 'StartAt', 'Until', bounds.StartText, 'CoolAt', []);
      if ~isempty(coolAt)
        fields.CoolAt = obj.iso(max(coolAt, cam.utcNow()));
      end
      news.note(cam, 'wait', fields);
      sky = '';
      if any(strcmp(opts.StartAt, {'dusk', 'dawn'}))
        sky = opts.StartAt;
      end
      news.tell(struct('ID', cam.ID, 'Operation', 'wait', 'For', 'StartAt', 'Sky', {sky}, ...
                       'Until', bounds.StartText, 'Seconds', bounds.Start - cam.utcNow(), ...
                       'CoolAt', {fields.CoolAt}, 'CoolTo', {opts.CoolTo}));
      if ~isempty(coolAt)
        now = cam.utcNow();
        if coolAt > now
          cam.rest(coolAt - now);
        end
        runner.cool(cam);
        cooled = true;
      end
      now = cam.utcNow();
      if bounds.Start > now
        cam.rest(bounds.Start - now);
      end
    end

    function tf = pastEnd(obj, cam, seconds)
      tf = false;
      if isfinite(obj.Book.Bounds.End) && cam.utcNow() + seconds > obj.Book.Bounds.End + 1e-6
        obj.ended(cam, 'reached');
        tf = true;
      end
    end

    function ended(obj, cam, how)
      obj.Book.Over = 'EndAt';
      bounds = obj.Book.Bounds;
      if strcmp(how, 'passed')
        fprintf('%s: ''EndAt'' %s has passed: nothing to do; the night ends.\n', cam.ID, bounds.EndText);
      else
        fprintf('%s: ''EndAt'' %s: no frame left can end by it; the night ends.\n', cam.ID, bounds.EndText);
      end
      if exist('OCTAVE_VERSION', 'builtin')
        fflush(stdout);
      end
    end

    function text = iso(~, seconds)
      seconds = round(seconds);
      day = floor(seconds / 86400);
      rest = seconds - day * 86400;
      text = sprintf('%sT%02d:%02d:%02dZ', datestr(719529 + day, 'yyyy-mm-dd'), floor(rest / 3600), ...
                     floor(mod(rest, 3600) / 60), mod(rest, 60));
    end
  end
end
