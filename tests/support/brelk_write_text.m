function brelk_write_text(file, text)
% brelk_write_text(file, text): file made anew holding text, as a test
% hands a journal or a lock file to the layer.
  id = fopen(file, 'w');
  fprintf(id, '%s', text);
  fclose(id);
end
