function identifier = brelk_invalid_value(statement)
% identifier = brelk_invalid_value(statement): the invalidValue identifier
% a statement on the tests' objects raises: the FilterWheel's where it
% starts with wheel, else the Camera's.
  if strncmp(statement, 'wheel', 5)
    identifier = 'brelk:FilterWheel:invalidValue';
  else
    identifier = 'brelk:Camera:invalidValue';
  end
end
