function tf = brelk_warnings_shown()
% tf = brelk_warnings_shown(): whether evalc's text holds the warnings given
% within it; not under pkg test's own capture of the output, where they
% cannot be counted.
  persistent shown
  if isempty(shown)
    [message, identifier] = lastwarn();
    shown = ~isempty(strfind(evalc('warning(''brelk:test:probe'', ''a probe of evalc'');'), 'a probe of evalc'));
    lastwarn(message, identifier);
  end
  tf = shown;
end
