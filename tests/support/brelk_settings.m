function settings = brelk_settings()
% settings = brelk_settings(): brelk.Camera's settings as the layer's own table
% (brelk.internal.Settings) holds them, one row each: name, function, check,
% camera units per unit (0: passed as it is; the simulated camera's 1e6 for
% the exposure time), and the control the function's help says it sets
% through SetBRELKCCDParam (-1: another SDK call, such as the ROI's).
% The tests take the settings from here, never from a copy of the list.
  settings = brelk.internal.Settings.known(1e6);
  settings(:, 5) = {-1};
  for k = 1:size(settings, 1)
    text = regexprep(brelk_help_text(settings{k, 2}), '\s+', ' ');
    calls = regexp(text, 'SDK calls (.*?) Printed', 'tokens', 'once');
    assert(~isempty(calls), '%s (the setting %s): its help lists no SDK calls', settings{k, 2}, settings{k, 1});
    control = regexp(calls{1}, 'SetBRELKCCDParam\(camera, (\d+),', 'tokens', 'once');
    if ~isempty(control)
      settings{k, 5} = str2double(control{1});
    end
  end
end
