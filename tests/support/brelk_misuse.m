function brelk_misuse(name, cases)
% brelk_misuse(name, cases): each row of cases calls the toolbox's own MEX
% function name with its inputs and checks that it raises
% brelk:<name>:invalidValue with its message, which Octave begins with the
% function's name. Rows are {inputs, message} or {label, inputs, message}.
  prefix = '';
  if exist('OCTAVE_VERSION', 'builtin') ~= 0
    prefix = [name ': '];  % Octave names the function that raised
  end
  labelled = size(cases, 2) == 3;
  for k = 1:size(cases, 1)
    inputs = cases{k, 1 + labelled};
    label = sprintf('case %d', k);
    if labelled
      label = cases{k, 1};
    end
    [identifier, message] = brelk_error('feval(name, inputs{:})');
    check({identifier, message}, {['brelk:' name ':invalidValue'], [prefix cases{k, 2 + labelled}]}, label);
  end
end
