classdef ThinCamera < handle
%THINCAMERA The least a layer of parts spends on cam.Gain = 30.
%   A face and one device part, the fewest a layer can have where one part
%   alone speaks to the camera, doing what a layer call must and nothing
%   more: the value checked before it is sent, the clock read and checked
%   (a call is stamped; a clock that goes back is refused), the call and
%   its printed text kept in a log, the toolbox function through evalc
%   and its status checked (see ThinDevice). bench_layer times it beside
%   MinimalCamera, which has no parts, no check, no clock and no log.
%
%   thin = ThinCamera(id, clock)

  properties (Access = private)
    Device
  end

  properties (Dependent)
    Gain
  end

  methods
    function obj = ThinCamera(id, clock)
      obj.Device = ThinDevice(id, clock);
    end

    function set.Gain(obj, value)
      if ~(isnumeric(value) && isscalar(value) && isreal(value) && value == fix(value) && value >= 0 ...
           && value <= 100)
        error('ThinCamera:invalidValue', 'Gain must be a whole number from 0 to 100.');
      end
      obj.Device.call('BRELK_6_SetGain', value);
    end

    function value = get.Gain(~)
      value = [];
    end
  end
end
