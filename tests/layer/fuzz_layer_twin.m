function parts = fuzz_layer_twin()
% parts = fuzz_layer_twin(): the twin of the simulated cameras for
% fuzz_layer, its functions as a struct of handles: SIM-MONO and SIM-COLOR
% (sessions, settings, cooler, wheel, exposure, live view) and the faults
% scripted on them, moved by the SDK journal as the simulator's own rules
% move them.
  persistent handles
  if isempty(handles)
    handles = struct('cam_advance', @cam_advance, ...
                     'cam_set', @cam_set, ...
                     'effective_area', @effective_area, ...
                     'no_scripts', @no_scripts, ...
                     'takes_control', @takes_control, ...
                     'twin_index', @twin_index, ...
                     'twin_new', @twin_new, ...
                     'twin_replay', @twin_replay, ...
                     'twin_script', @twin_script);
  end
  parts = handles;
end

% --- the twin: the simulated cameras as the SDK journal moves them ------------------

% Whether an SDK operation's first argument is a control.
function tf = takes_control(op)
  tf = any(strcmp(op, {'SetBRELKCCDParam', 'GetBRELKCCDParam', 'IsBRELKCCDControlAvailable'}));
end

function T = twin_new()
  T.Scripts = no_scripts();
  T.Cams = [cam_new('SIM-MONO'), cam_new('SIM-COLOR')];
  T.Cur = [];
  T.Now = 0;
end

function scripts = no_scripts()
  scripts = struct('Op', {}, 'Control', {}, 'Result', {}, 'Left', {});
end

function c = cam_new(id)
  c = struct('ID', id, 'Colour', strcmp(id, 'SIM-COLOR'), 'Session', 0, 'PowerOn', false, 'Slot', 0, ...
             'Moving', false, 'WheelTarget', 0, 'Arrival', 0, 'Settings', [], 'Roi', [], 'Cooler', 'off', ...
             'Fixed', 0, 'Target', 0, 'Exposing', false, 'End', 0, 'Live', false, 'Owner', 0, 'Orphan', false);
  c = cam_defaults(c);
end

function c = cam_defaults(c)
  limits = sim_settings();
  c.Settings = NaN(1, 64);
  c.Settings(limits(:, 1) + 1) = limits(:, 4);
  area = effective_area(c.ID);
  c.Roi = [0 0 area(3:4)];
  c.Cooler = 'off';
  c.Fixed = 0;
  c.Target = 0;
  c.Exposing = false;
  c.Live = false;
end

% The plain settings: control, least, most, power-on value, colour only, whole.
function limits = sim_settings()
  limits = [0 -100 100 0 0 0; 1 -100 100 0 0 0; 2 0 255 128 1 0; 3 0 255 128 1 0; 4 0 255 128 1 0
           5 0.1 3 1 0 0; 6 0 100 0 0 0; 7 0 255 30 0 0; 8 1 3600e6 1e6 0 0; 12 0 255 30 0 0; 48 0 1 1 0 1];
end

function area = effective_area(id)
  if strcmp(id, 'SIM-COLOR')
    area = [16 8 4064 2744];
  else
    area = [48 24 3008 2008];
  end
end

function idx = twin_index(id)
  idx = 1 + strcmp(id, 'SIM-COLOR');
end

% Events fall due a nanosecond early, as the simulator has them.
function c = cam_advance(c, now)
  if c.Moving && now >= c.Arrival - 1e-9
    c.Slot = c.WheelTarget;
    c.Moving = false;
  end
  if c.Exposing && now >= c.End - 1e-9
    c.Exposing = false;
  end
end

function c = end_session(c)
  c.Session = 0;
  c.Orphan = false;
  c.Exposing = false;
  c.Live = false;
  c.Cooler = 'off';
end

function [c, ok] = cam_set(c, control, value, now)
  ok = false;
  c = cam_advance(c, now);
  has = any(control == [14 16 18]) || (any(control == [17 44]) && ~c.Colour) ...
        || (any(control == [20 59 62 63]) && c.Colour);
  limits = sim_settings();
  row = limits(limits(:, 1) == control, :);
  if ~isempty(row)
    has = ~row(5) || c.Colour;
  end
  if c.Session ~= 2 || ~has || ~isfinite(value)
    return;
  end
  if ~isempty(row)
    ok = value >= row(2) && value <= row(3) && (~row(6) || value == fix(value));
    if ok
      c.Settings(control + 1) = value;
    end
    return;
  end
  switch control
    case 16
      ok = value >= 0 && value <= 255;
      if ok
        c.Cooler = choose_text(value == 0, 'off', 'fixed');
        c.Fixed = value;
        c.Orphan = false;
      end
    case 18
      ok = value >= -50 && value <= 50;
      if ok
        c.Cooler = 'regulated';
        c.Target = value;
        c.Orphan = false;
      end
    case 17
      slot = NaN;
      if value == fix(value) && ~c.Moving
        if value >= 48 && value < 55
          slot = value - 48;
        elseif value >= 0 && value < 7
          slot = value;
        end
      end
      ok = ~isnan(slot);
      forward = mod(slot - c.Slot, 7);
      if ok && min(forward, 7 - forward) > 0
        c.WheelTarget = slot;
        c.Moving = true;
        c.Arrival = now + min(forward, 7 - forward) * 1.0;
      end
  end
end

function text = choose_text(condition, yes, no)
  text = no;
  if condition
    text = yes;
  end
end

function [T, L] = twin_replay(T, events, actor)
  L = struct('Op', {}, 'Args', {}, 'Ok', {}, 'Time', {}, 'Line', {});
  for e = 1:numel(events)
    event = events{e};
    switch event{1}
      case 'time'
        T.Now = event{2};
      case 'script'
        T = twin_script(T, event{2});
      case 'lines'
        lines = event{2};
        for i = 1:numel(lines)
          [T, L(end + 1)] = twin_line(T, lines{i}, actor);  %#ok<AGROW>
        end
    end
  end
end

% One SDK call: answered by a script where one is set (-1 fails it before
% the camera, which then changes nothing; OpenBRELKCCD fails on 0), else by
% the camera, whose state it moves as the simulator's own rules say.
function [T, entry] = twin_line(T, line, actor)
  parts = regexp(line, '^(\w+)\((.*)\)$', 'tokens', 'once');
  op = parts{1};
  inside = parts{2};
  args = [];
  if ~strcmp(op, 'OpenBRELKCCD') && ~isempty(inside)
    args = str2double(strsplit(inside, ', '));
  end
  entry = struct('Op', op, 'Args', args, 'Ok', false, 'Time', T.Now, 'Line', line);
  control = -1;
  if takes_control(op)
    control = args(1);
  end
  [T, scripted, result] = twin_answer(T, op, control);
  if strcmp(op, 'OpenBRELKCCD')
    T.Cur = find(strcmp({T.Cams.ID}, inside(2:end - 1)));
    if scripted && result == 0
      T.Cur = [];
    end
    if ~isempty(T.Cur)
      c = cam_advance(T.Cams(T.Cur), T.Now);
      if c.PowerOn
        c = cam_defaults(c);
        c.PowerOn = false;
      end
      c.Session = max(c.Session, 1);
      T.Cams(T.Cur) = c;
      entry.Ok = true;
    end
    return;
  end
  if isempty(T.Cur) || (scripted && fails(result))
    return;
  end
  if strcmp(op, 'ReleaseBRELKCCDResource')
    for i = 1:numel(T.Cams)
      T.Cams(i) = end_session(cam_advance(T.Cams(i), T.Now));
      T.Cams(i).PowerOn = true;
    end
    entry.Ok = true;
    return;
  end
  c = cam_advance(T.Cams(T.Cur), T.Now);
  ready = c.Session == 2;
  idle = ~c.Exposing && ~c.Live;
  ok = true;
  switch op
    case 'InitBRELKCCD'
      ok = c.Session ~= 0 && idle;
      if ok
        c.Session = 2;
      end
    case 'CloseBRELKCCD'
      ok = c.Session ~= 0;
      if ok
        c = end_session(c);
      end
    case 'SetBRELKCCDParam'
      [c, ok] = cam_set(c, args(1), args(2), T.Now);
    case 'SetBRELKCCDResolution'
      area = effective_area(c.ID);
      ok = ready && idle && all(args(3:4) > 0) && args(1) + args(3) <= area(3) && args(2) + args(4) <= area(4);
      if ok
        c.Roi = args;
      end
    case 'ExpBRELKCCDSingleFrame'
      ok = ready && idle;
      if ok
        c.Exposing = true;
        c.End = T.Now + c.Settings(9) * 1e-6;
        c.Owner = actor;
      end
    case 'CancelBRELKCCDExposingAndReadout'
      ok = ready;
      c.Exposing = c.Exposing && ~ok;
    case 'BeginBRELKCCDLive'
      ok = ready && idle;
      if ok
        c.Live = true;
        c.Owner = actor;
      end
    case 'StopBRELKCCDLive'
      ok = ready;
      c.Live = c.Live && ~ok;
  end
  entry.Ok = ok;
  T.Cams(T.Cur) = c;
end

% A scripted double as a 32-bit SDK result: -1 where it is all bits set or
% fits no 32-bit integer.
function tf = fails(result)
  tf = ~(result >= -2147483648 && result <= 4294967295) || fix(result) == -1 || fix(result) == 4294967295;
end

function [T, scripted, result] = twin_answer(T, op, control)
  scripted = false;
  result = 0;
  mine = strcmp({T.Scripts.Op}, op);
  k = find(mine & [T.Scripts.Control] == control, 1);
  if isempty(k)
    k = find(mine & [T.Scripts.Control] == -1, 1);
  end
  if isempty(k)
    return;
  end
  scripted = true;
  result = T.Scripts(k).Result;
  if T.Scripts(k).Left > 0
    T.Scripts(k).Left = T.Scripts(k).Left - 1;
    if T.Scripts(k).Left == 0
      T.Scripts(k) = [];
    end
  end
end

function T = twin_script(T, fault)
  control = fault.Control;
  if ~takes_control(fault.Op)
    control = -1;
  end
  k = find(strcmp({T.Scripts.Op}, fault.Op) & [T.Scripts.Control] == control, 1);
  if isempty(k)
    k = numel(T.Scripts) + 1;
  end
  T.Scripts(k) = struct('Op', fault.Op, 'Control', control, 'Result', fault.Result, 'Left', fault.Count);
end
