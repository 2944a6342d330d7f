function list = brelk_functions()
% list = brelk_functions(): the toolbox's functions, the modules found
% beside BRELK_4_InitCamera, in stage order, one row each: name, inputs
% after the camera ID (as a script passes them), and the number of outputs
% after the status. Read from the modules and their help, so that a new
% module is in every test that goes through the functions at once: the
% outputs and inputs from the help's call syntax, the inputs' values from
% its example, which the tests so run as written.
  folder = fileparts(which('BRELK_4_InitCamera'));
  assert(~isempty(folder), 'the toolbox functions are not on the path');
  modules = dir(fullfile(folder, ['BRELK_*.' mexext()]));
  names = regexprep({modules.name}, '\.[^.]*$', '');
  stages = cellfun(@(n) sscanf(n, 'BRELK_%d_'), names);
  [~, order] = sortrows([stages(:), (1:numel(names))']);  % dir gives names sorted within a stage
  names = names(order);
  list = cell(numel(names), 3);
  for k = 1:numel(names)
    [args, outputs] = call_of(names{k}, fullfile(folder, [names{k} '.m']));
    list(k, :) = {names{k}, args, outputs};
  end
end

% The help's first call syntax, "[status, a, b] = NAME(id, x, y)", and its
% example, "NAME('SIM-MONO', 1, 2)"; the example gives every input.
function [args, outputs] = call_of(name, help_file)
  assert(exist(help_file, 'file') == 2, '%s: no %s.m beside it to read its call from', name, name);
  text = regexprep(brelk_help_text(help_file), '\s+', ' ');
  syntax = regexp(text, ['(\[[^\]]*\]|status) = ' name '\(id((?:, \w+)*)\)'], 'tokens', 'once');
  assert(~isempty(syntax), '%s: its help gives no call syntax "status = %s(id, ...)"', name, name);
  outputs = numel(strsplit(syntax{1}, ',')) - 1;
  inputs = numel(strfind(syntax{2}, ','));
  example = regexp(text, ['Example .*?' name '\(''SIM-[A-Z]+''([^)]*)\)'], 'tokens', 'once');
  assert(~isempty(example), '%s: its help has no example call on a simulated camera', name);
  args = eval(['{' regexprep(example{1}, '^,', '') '}']);
  assert(numel(args) == inputs, '%s: its example passes %d inputs, its syntax names %d', ...
         name, numel(args), inputs);
end
