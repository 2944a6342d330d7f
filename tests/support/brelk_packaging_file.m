function file = brelk_packaging_file(name)
% file = brelk_packaging_file(name): the file packaging/<name> of the
% checkout the suite is in, or, for the suite the Octave package installs
% (pkg test brelk), the copy the package puts beside it.
  suite = fileparts(mfilename('fullpath'));
  file = fullfile(suite, '..', '..', 'packaging', name);
  if ~exist(file, 'file')
    file = fullfile(suite, name);
  end
end
