function bench_record_memory(mex_folder, file, what)
% bench_record_memory(mex_folder, file, what): in a fresh process (see
% bench_record), prints how many MB of resident memory reading file took
% at its peak above what the process held before, and how many it holds
% after, with the result held as a caller holds it: what is 'floor'
% (fileread and one jsondecode), 'readLog' or 'resume'.
  addpath(mex_folder);
  switch what
    case 'floor'
      action = @() floor_read(file);
    case 'readLog'
      action = @() brelk.readLog(file);
    case 'resume'
      action = @() brelk.Sequence.resume(file, 'ProgressFcn', []);
  end
  before = status_field('VmRSS');
  held = action();  %#ok<NASGU>
  fprintf('%.1f %.1f\n', status_field('VmHWM') - before, status_field('VmRSS') - before);
end

function x = floor_read(file)
  text = fileread(file);
  x = jsondecode(['[' strrep(text(1:end - 1), char(10), ',') ']']);
end

function mb = status_field(name)
  text = fileread('/proc/self/status');
  at = strfind(text, [name ':']);
  mb = sscanf(text(at + numel(name) + 1:end), '%f', 1) / 1024;
end
