classdef ThinDevice < handle
%THINDEVICE ThinCamera's one part that speaks to the camera: each call
%   stamped by the checked clock and kept, with its text, in a log of the
%   last BlockSize calls (a ring, the least a log can cost).
%
%   device = ThinDevice(id, clock)

  properties (Access = private)
    ID
    Read
    Last = -Inf
    Log = cell(1, 1024)
    Filled = 0
  end

  methods
    function obj = ThinDevice(id, clock)
      obj.ID = id;
      obj.Read = clock;
    end

    function call(obj, name, value)
      t = obj.Read();
      if ~(isa(t, 'double') && isscalar(t) && t >= obj.Last)
        error('ThinDevice:clock', 'The clock went back or gave no time.');
      end
      obj.Last = t;
      id = obj.ID;  %#ok<NASGU> used by the statement
      status = -1;
      text = evalc('status = feval(name, id, value);');
      log = obj.Log;
      obj.Log = [];  % not shared while written: no copy of the whole log
      n = mod(obj.Filled, numel(log)) + 1;
      log{n} = {t, name, value, status, text};
      obj.Log = log;
      obj.Filled = n;
      if status ~= 0
        error('ThinDevice:failed', '%s failed.', name);
      end
    end
  end
end
