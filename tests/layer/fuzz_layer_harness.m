function parts = fuzz_layer_harness()
% parts = fuzz_layer_harness(): what fuzz_layer hands the layer and keeps
% of it, its functions as a struct of handles: the 'Clock' and 'Pause' of
% every Camera, which script a step's faults at a chosen reading, hold a
% wait to the step's budget and log the SDK lines between them; and the
% Cameras themselves, held in one place so that clearing one deletes it.
  persistent handles
  if isempty(handles)
    handles = struct('hooks', @hooks, ...
                     'objects', @objects);
  end
  parts = handles;
end

% The clock and pause the Cameras get, and what happened within a step:
% the SDK lines in order with the faults scripted and the time moved
% between them, the seconds paused against the step's budget.
function varargout = hooks(action, varargin)
  persistent h
  if isempty(h)
    h = quiet_hooks();
  end
  switch action
    case 'arm'
      leftover = brelksim('journal');
      if ~isempty(leftover)
        error('fuzz_layer:harness', 'SDK calls outside a step: %s', strjoin(leftover', '; '));
      end
      h = quiet_hooks();
      [h.Budget, h.Inject, h.Glitch, h.Stuck] = varargin{:};
      h.Events = {{'time', brelksim('now')}};
    case 'clock'
      h.Readings = h.Readings + 1;
      if ~isempty(h.Inject) && h.Readings == h.Inject.At
        h = flush(h);
        generator = fuzz_layer_generator();
        generator.script_fault(h.Inject.Fault);
        h.Events{end + 1} = {'script', h.Inject.Fault};
      end
      value = brelksim('now');
      if ~isempty(h.Glitch) && h.Readings == h.Glitch.At
        h.Glitched = true;
        switch h.Glitch.Kind
          case 'error'
            error('fuzz:clock', 'the clock is broken');
          case 'nan'
            value = NaN;
          case 'back'
            value = value - 1;
          case 'complex'
            value = complex(value, 1);
          case 'text'
            value = 'noon';
        end
      end
      varargout{1} = value;
    case 'pause'
      h.Pauses = h.Pauses + 1;
      if h.Pauses == h.Stuck
        h.Glitched = true;
        return;  % the clock stays where it is
      end
      h = flush(h);
      h.Paused = h.Paused + varargin{1};
      if h.Hung || h.Paused > h.Budget + 1e-6
        h.Hung = true;
        error('fuzz:hang', 'the wait ran past its budget');
      end
      brelksim('advance', varargin{1});
      h.Events{end + 1} = {'time', brelksim('now')};
    case 'take'
      varargout{1} = flush(h);
      h = quiet_hooks();
  end
end

function h = quiet_hooks()
  h = struct('Budget', Inf, 'Inject', [], 'Glitch', [], 'Stuck', 0, 'Events', {{}}, 'Readings', 0, ...
             'Pauses', 0, 'Paused', 0, 'Hung', false, 'Glitched', false);
end

function h = flush(h)
  lines = brelksim('journal');
  if ~isempty(lines)
    brelksim('clearjournal');
    h.Events{end + 1} = {'lines', lines};
  end
end

% The Cameras, held here alone, so that clearing one deletes it at once.
function varargout = objects(action, k, cam)
  persistent kept
  switch action
    case 'reset'
      kept = {};
    case 'get'
      varargout{1} = kept{k};
    case 'set'
      kept{k} = cam;
    case 'clear'
      kept{k} = [];
  end
end
