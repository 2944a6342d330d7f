function rehearse_night(journal, scale, hours, barrier, repeat)
%REHEARSE_NIGHT A night's sequence on SIM-MONO on the simulator's real clock,
%   scale times faster, recorded in journal: resumed from it when it holds
%   a sequence, else begun. hours (default, or []: a short night of 9
%   frames) plans that many hours of 300 s frames instead. With a folder
%   barrier, it says it is ready there (a file ready-<n>) once its camera
%   is open, and runs only when the file go appears: two sessions so made
%   reach the journal together, however slowly each started. With repeat,
%   a cycled night instead: L, L, Ha, Ha, repeat times over (the filters
%   interleave). Run by tools/test.d/25-rehearsal.sh, which kills it part
%   way.
  cycles = {};
  if nargin >= 5
    steps = {'L', 60, 2; 'Ha', 60, 2};
    cycles = {'Repeat', repeat};
  elseif nargin < 3 || isempty(hours)
    steps = {'L', 60, 4; 'Ha', 120, 3; 'OIII', 90, 2};
  else
    frames = round(hours * 3600 / 300 / 3);
    steps = {'L', 300, frames; 'Ha', 300, frames; 'OIII', 300, frames};
  end
  brelksim('reset');
  brelksim('clock', 'real');
  brelksim('timescale', scale);
  cam = brelk.Camera('SIM-MONO', 'Clock', @() brelksim('now'), 'Pause', @(s) pause(s / scale), 'ProgressFcn', []);
  cam.FilterWheel.Names(1:3) = {'L', 'Ha', 'OIII'};
  if nargin >= 4 && ~isempty(barrier)
    fclose(fopen(fullfile(barrier, sprintf('ready-%d', round(rand() * 1e9))), 'w'));
    for k = 1:6000
      if exist(fullfile(barrier, 'go'), 'file')
        break;
      end
      pause(0.02);
    end
  end
  if exist(journal, 'file') == 2
    seq = brelk.Sequence.resume(journal, 'ProgressFcn', []);
  else
    seq = brelk.Sequence(steps, 'CoolTo', -10, 'CoolingRate', 5, 'Journal', journal, 'ProgressFcn', [], cycles{:});
  end
  seq.run(cam);
  cam.close();
end
