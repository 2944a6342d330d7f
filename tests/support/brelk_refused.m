function brelk_refused(cases, identifier, unsent)
% brelk_refused(cases, identifier): runs each statement cases{k, 1} in the
% caller's workspace and checks that it raised identifier, with the message
% cases{k, 2}: exactly, or matching it as a regular expression where it
% starts with '^', or any message where it is ''. identifier may be a
% function of the statement, giving the identifier it must raise.
%
% brelk_refused(cases, identifier, true) also checks that no statement
% reached the simulated cameras (their call journal stays empty).
%
% brelk_refused(cases) takes rows {statement, identifier, message}: each
% statement's own identifier.
  if nargin < 3
    unsent = false;
  end
  for k = 1:size(cases, 1)
    if nargin < 2
      [code, wanted, expected] = cases{k, 1:3};
    else
      [code, expected] = cases{k, 1:2};
      wanted = identifier;
      if isa(identifier, 'function_handle')
        wanted = identifier(code);
      end
    end
    if unsent
      brelksim('clearjournal');
    end
    raised = '';
    message = '';
    try
      evalin('caller', [code ';']);
    catch err
      raised = err.identifier;
      message = err.message;
    end
    check(raised, wanted, '%s: %s', code, message);
    if isempty(expected)
    elseif expected(1) == '^'
      check(isempty(regexp(message, expected, 'once')), false, '%s: %s', code, message);
    else
      check(message, expected, code);
    end
    if unsent
      check(brelksim('journal'), cell(0, 1), '%s reached the camera', code);
    end
  end
end
