% night_sky.m - a night bounded by the sky with brelk.Sequence.
%
% The plan: wait for astronomical dusk at the site, cooling to -10 C ahead
% of it, then L, R, G, B, L, R... (the four steps repeated without end)
% until the next frame could not end by dawn; then warm up. The night
% rewrites a heartbeat file that a watchdog outside MATLAB can read, and
% tells its owner each event in one line (here printed; a mail or a chat
% message would do). The wheel fails its first command, once: a retry for
% the owner to hear of.
%
% With the simulated camera (the default build) the night is rehearsed on
% the simulator's manual clock from noon of 13 December 2026: dusk to
% dawn takes seconds. Just run this script:
%     addpath(fullfile(pwd, 'build-octave', 'mex')); run(fullfile(pwd, 'examples', 'night_sky.m'))
% With a real camera, set its ID (and site) first; the night then waits
% for tonight's dusk and takes the night's own hours:
%     camera_id = 'MY-CAMERA-ID'; site = [52.4 13.1]; run(fullfile(pwd, 'examples', 'night_sky.m'))
% Set heartbeat_file first to choose where the heartbeat goes.

simulated = exist('brelksim') == 3;  %#ok<EXIST> the simulator's controls are on the path
if ~exist('camera_id', 'var')
  camera_id = 'SIM-MONO';            % monochrome, cooled, with a 7-slot filter wheel
end
if ~exist('site', 'var')
  site = [48.1 11.6];                % [latitude longitude] in degrees, north and east positive
end
if ~exist('heartbeat_file', 'var')
  heartbeat_file = fullfile(tempdir, 'night_sky.json');
end
clock_options = {};
if simulated
  brelksim('reset');                 % the simulated camera as just switched on
  clock_options = {'Rehearse', true, 'StartTime', '2026-12-13T12:00:00Z'};
end

cam = brelk.Camera(camera_id, clock_options{:}, 'ProgressFcn', []);  % the events tell the night
cam.FilterWheel.Names(1:4) = {'L', 'R', 'G', 'B'};
fprintf('%s at [%g %g]: L, R, G, B from dusk to dawn\n', cam.ID, site(1:2));

seq = brelk.Sequence({'L', 600, 1; 'R', 600, 1; 'G', 600, 1; 'B', 600, 1}, 'Repeat', Inf, ...
                     'StartAt', 'dusk', 'EndAt', 'dawn', 'Site', site, 'CoolTo', -10, 'CoolingRate', 2, ...
                     'Heartbeat', heartbeat_file, 'ProgressFcn', [], ...
                     'EventFcn', @night_event);
if simulated
  brelksim('script', 'SetBRELKCCDParam', 17, -1, 1);  % the wheel's first command fails, once
end
seq.run(cam);                        % wait, cool, the cycles until dawn, warm up

%% The night as its frames tell it, and the heartbeat it left
frames = seq.Frames;
frames = frames(strcmp({frames.Result}, 'completed'));
fprintf('%d frames in %d cycles, the first begun at %s, the last at %s\n', numel(frames), max([frames.Cycle]), ...
        frames(1).Start(1:19), frames(end).Start(1:19));
for s = 1:size(seq.Steps, 1)
  fprintf('  %s: %d frames of %g s\n', seq.Steps{s, 1}, seq.Done(s), seq.Steps{s, 2});
end
beat = jsondecode(fileread(heartbeat_file));
fprintf('The heartbeat %s: %s at %s, %d frames done, cycle %d, sensor %.1f C\n', heartbeat_file, beat.State, ...
        beat.UTC, beat.FramesDone, beat.Cycle, beat.Temperature);
cam.close();
