% The sequences of darks that match a journal's completed frames
% (brelk.Sequence.darksFor): one per setpoint, a step per exposure time,
% gain, offset and ROI.
function seqs = sequenceDarks(journal, count)
  checks = brelk.internal.Checks('Sequence');
  if nargin < 2
    checks.raise('invalidValue', 'darksFor needs the journal and the count: brelk.Sequence.darksFor(''night.jsonl'', 20).');
  end
  count = checks.number('The count', count, 'whole', [1 1e6]);
  journal = brelk.internal.SequencePlan.journalPath(checks, 'The journal', journal);
  events = brelk.internal.Journal.read(checks, journal);
  [plan, frames] = brelk.internal.Journal.replay(events);
  if isempty(plan)
    checks.raise('invalidValue', 'The journal %s holds no sequence plan, and so no frames to match.', journal);
  end
  frames = frames(strcmp({frames.Result}, 'completed'));
  if isempty(frames)
    checks.raise('invalidValue', 'The journal %s holds no completed frame to match.', journal);
  end
  dark = [];
  if isfield(plan, 'Wheel') && iscell(plan.Wheel)
    named = find(strcmpi(plan.Wheel, 'Dark'), 1);
    if ~isempty(named)
      dark = plan.Wheel{named};
    end
  end
  setpoints = [frames.Setpoint];
  keys = arrayfun(@(v) sprintf('%.17g', v), setpoints, 'UniformOutput', false);
  [~, first] = unique(keys, 'first');
  first = sort(first);
  seqs = [];
  for g = 1:numel(first)
    mine = frames(strcmp(keys, keys{first(g)}));
    steps = cell(0, 4);
    seen = {};
    for k = 1:numel(mine)
      f = mine(k);
      key = sprintf('%.17g|%s|%s|%s', f.Duration, mat2str(f.Gain, 17), mat2str(f.Offset, 17), mat2str(f.ROI, 17));
      if any(strcmp(seen, key))
        continue;
      end
      seen{end + 1} = key;  %#ok<AGROW>
      settings = struct();
      for name = {'Gain', 'Offset', 'ROI'}
        if ~isempty(f.(name{1}))
          settings.(name{1}) = f.(name{1});
        end
      end
      if isempty(fieldnames(settings))
        settings = [];
      end
      steps(end + 1, :) = {dark, f.Duration, count, settings};  %#ok<AGROW>
    end
    setpoint = setpoints(first(g));
    if isnan(setpoint)
      setpoint = [];
    end
    seq = brelk.Sequence(steps, 'CoolTo', setpoint);
    if isempty(seqs)
      seqs = seq;
    else
      seqs(end + 1) = seq;  %#ok<AGROW>
    end
  end
end
