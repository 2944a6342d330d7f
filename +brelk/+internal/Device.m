classdef Device < brelk.internal.Connection
%DEVICE The camera as the layer's parts ask it (internal): the one place the toolbox functions are named.
%   A Device is a Connection (the calls, their text and log, the checked
%   clock, the record, the registry of open cameras) that speaks in the
%   camera's terms: set a setting, read the temperature, start an exposure,
%   turn the wheel. It calls the BRELK_* functions, reads what they printed
%   and their status, and decides what a failure means: the camera did not
%   answer (notConnected: a wrong ID, unplugged, a dropout), it lacks the
%   feature (notSupported: a guard's line), or it refused (sdkFailed); the
%   error is raised through the Checks of the component that asked, its
%   message the layer's sentence, then the call and the line that tells.
%   It opens the camera, opens it anew after a dropout (reopen), and
%   closes it.
%
%   The parts (Cooler, Exposure, Settings, FilterWheel, Waiter) take the
%   Device they are given and call only these methods and, of the
%   Connection, ID, Time, Last, now, since, utc and note, so that a test can
%   hand them a stand-in (tests/support/brelk_fake_device.m).

  properties (SetAccess = private)
    Opened = false      % the camera opened while connecting
    Pending = []        % the steps of a close that failed, tried again
  end

  properties (Access = private)
    Setters = struct()  % each setting's function, by the setting's name
  end

  methods
    function obj = Device(checks, id, read, verbose, startTime)
    %DEVICE As a Connection (see there).
      obj = obj@brelk.internal.Connection(checks, id, read, verbose, startTime);
      known = settingRows(0);
      obj.Setters = cell2struct(known(:, 2), known(:, 1), 1);
    end

    % --- opening and closing ------------------------------------------------

    function info = open(obj, checks, readMode, streamMode)
    %OPEN Opens the camera: read and stream mode, initialisation, and what
    %   it is: info.Sensor (ChipSize, ImageSize, PixelSize, EffectiveArea,
    %   OverscanArea), IsColor, BayerPattern, and Wheel (a wheel is
    %   attached). A read that fails raises its error, never taken for a
    %   missing feature.
      [status, text] = obj.call(checks, 'BRELK_2_SetReadMode', readMode);
      obj.Opened = ~said(text, 'Open BRELKCCD failed.');
      if status ~= 0
        obj.failed(checks, 'BRELK_2_SetReadMode', {readMode}, text);
      end
      obj.require(checks, 'BRELK_3_SetStreamMode', streamMode);
      obj.require(checks, 'BRELK_4_InitCamera');
      [chipW, chipH, imageW, imageH, pixelW, pixelH] = obj.require(checks, 'BRELK_7_GetChipInfo');
      effective = cell(1, 4);
      overscan = cell(1, 4);
      [effective{:}] = obj.require(checks, 'BRELK_7_GetEffective');
      [overscan{:}] = obj.require(checks, 'BRELK_7_GetOverscan');
      info.Sensor = struct('ChipSize', [chipW chipH], 'ImageSize', double([imageW imageH]), ...
                           'PixelSize', [pixelW pixelH], 'EffectiveArea', double([effective{:}]), ...
                           'OverscanArea', double([overscan{:}]));
      info.IsColor = false;
      info.BayerPattern = '';
      % A monochrome camera fails the colour guard; a colour one with a
      % pattern code the toolbox does not know still counts as colour.
      [status, text, pattern] = obj.call(checks, 'BRELK_7_GetDebayer');
      if status == 0
        info.IsColor = true;
        info.BayerPattern = char(pattern(:)');
      elseif said(text, 'Debayer format error.')
        info.IsColor = true;
      elseif ~said(text, 'Camera don''t support color function.')
        obj.failed(checks, 'BRELK_7_GetDebayer', {}, text);
      end
      [status, text] = obj.call(checks, 'BRELK_8_CheckCFWPlug');
      info.Wheel = status == 0;
      if ~info.Wheel && ~said(text, 'Camera don''t support CFW control function.') ...
          && ~said(text, 'No CFW is connected to camera.')
        obj.failed(checks, 'BRELK_8_CheckCFWPlug', {}, text);
      end
    end

    function reopen(obj, checks, readMode, streamMode)
    %REOPEN The camera opened anew by its ID after a dropout: what may still
    %   run cancelled, read and stream mode, initialisation.
      obj.call(checks, 'BRELK_9_StopSingleCapture');
      obj.call(checks, 'BRELK_10_StopLiveCapture');
      obj.require(checks, 'BRELK_2_SetReadMode', readMode);
      obj.require(checks, 'BRELK_3_SetStreamMode', streamMode);
      obj.require(checks, 'BRELK_4_InitCamera');
    end

    function abandon(obj, checks)
    %ABANDON A Camera whose connecting failed: it is counted out, and what
    %   it opened is closed again when no other Camera is open (closing
    %   releases the SDK, and so every camera). Counted out first: no Camera
    %   is left to do it when the closing call fails too.
      [same, others] = obj.others();
      obj.leave();
      if obj.Opened && same == 0 && others == 0
        obj.call(checks, 'BRELK_11_CloseCamera');
      end
    end

    function close(obj, checks, steps, warm)
    %CLOSE A Camera's close. When it is the last Camera on its ID, the steps
    %   (a cell of names Abort, Live, WarmUp, Off, and their handles) are
    %   run, each even when one before fails, the warm-up only where warm
    %   and the cooler is not off yet, then the camera is closed when no
    %   other Camera is open; a step that failed is tried again by the next
    %   close, and the first failure is raised. Once closed, the Camera is
    %   counted out and the record files let go.
      [same, others] = obj.others();
      if same == 0
        obj.shutDown(checks, steps, warm, others);
      end
      obj.leave();
      obj.note('state', struct('Part', 'camera', 'State', 'closed'));
      files = obj.Recorder.Files;
      for k = 1:numel(files)
        obj.detach(files{k});
      end
    end

    function tf = answering(obj, checks)
    %ANSWERING True when the camera answers as the session it was opened
    %   in: after a reset it is open again at the next call, but not
    %   initialised, and refuses this read.
      tf = obj.call(checks, 'BRELK_7_GetEffective') == 0;
    end

    function answers(obj, checks)
    %ANSWERS As answering, raising the camera's error where it does not.
      obj.require(checks, 'BRELK_7_GetEffective');
    end

    % --- settings -----------------------------------------------------------

    function set(obj, checks, name, varargin)
    %SET The setting name (a row of the table, see Settings) sent as inputs.
      module = obj.Setters.(name);
      [status, text] = obj.call(checks, module, varargin{:});
      if status ~= 0
        obj.failed(checks, module, varargin, text);
      end
    end

    % --- readings -----------------------------------------------------------

    function temperature = temperature(obj, checks)
      [status, text, temperature] = obj.call(checks, 'BRELK_7_GetTemperature');
      if status ~= 0
        obj.failed(checks, 'BRELK_7_GetTemperature', {}, text);
      end
    end

    function power = power(obj, checks, tolerant)
    %POWER The cooler's power, percent; tolerant: NaN where it cannot be
    %   read (a temperature reading's, which the power does not spoil).
      if nargin > 2 && tolerant
        [status, ~, power] = obj.call(checks, 'BRELK_7_GetCoolerPWM');
        if status ~= 0 || ~isscalar(power)
          power = NaN;
        end
      else
        power = obj.require(checks, 'BRELK_7_GetCoolerPWM');
      end
    end

    function value = humidity(obj, checks)
      value = obj.require(checks, 'BRELK_7_GetHumidity');
    end

    function value = pressure(obj, checks)
      value = obj.require(checks, 'BRELK_7_GetPressure');
    end

    % --- the cooler ---------------------------------------------------------

    function setpoint(obj, checks, celsius)
      [status, text] = obj.call(checks, 'BRELK_6_SetCoolerTemperature', celsius);
      if status ~= 0
        obj.failed(checks, 'BRELK_6_SetCoolerTemperature', {celsius}, text);
      end
    end

    function fixedPower(obj, checks, percent)
      obj.require(checks, 'BRELK_6_SetCoolerPWM', percent);
    end

    function coolerOff(obj, checks)
      obj.require(checks, 'BRELK_6_SetCoolerOFF');
    end

    % --- exposures ----------------------------------------------------------

    function startExposure(obj, checks)
      [status, text] = obj.call(checks, 'BRELK_9_BeginSingleExpose');
      if status ~= 0
        obj.failed(checks, 'BRELK_9_BeginSingleExpose', {}, text);
      end
    end

    function stopExposure(obj, checks)
      obj.require(checks, 'BRELK_9_StopSingleCapture');
    end

    function startLive(obj, checks)
      obj.require(checks, 'BRELK_10_BeginLiveExpose');
    end

    function stopLive(obj, checks)
      obj.require(checks, 'BRELK_10_StopLiveCapture');
    end

    % --- the filter wheel ---------------------------------------------------

    function slots = wheelSlots(obj, checks)
      slots = double(obj.require(checks, 'BRELK_8_GetCFWSlotsNum'));
    end

    function status = wheelStatus(obj, checks)
    %WHEELSTATUS The wheel's status: the digit '0' + slot - 1 at rest, 'N'
    %   while it moves.
      [status, text, value] = obj.call(checks, 'BRELK_8_GetCFWStatus');
      if status ~= 0
        obj.failed(checks, 'BRELK_8_GetCFWStatus', {}, text);
      end
      status = value;
    end

    function wheelTarget(obj, checks, slot, sentence)
    %WHEELTARGET Turns the wheel to slot, sent as the digit of the slot less
    %   one ('0' for slot 1); sentence says a refusal in the layer's words.
      digit = char('0' + slot - 1);
      [status, text] = obj.call(checks, 'BRELK_8_SetCFWTarget', digit);
      if status ~= 0
        obj.failed(checks, 'BRELK_8_SetCFWTarget', {digit}, text, sentence);
      end
    end
  end

  methods (Static, Hidden)
    function known = settings(exposureUnit)
    %SETTINGS The table of settings, one row each: name, function, check,
    %   camera units per unit (0: passed as it is), and what a refusal says
    %   was not taken. The one list of them (see brelk.internal.Settings).
      known = settingRows(exposureUnit);
    end
  end

  methods (Access = private)
    function varargout = require(obj, checks, name, varargin)
      [status, text, varargout{1:nargout}] = obj.call(checks, name, varargin{:});
      if status ~= 0
        obj.failed(checks, name, varargin, text);
      end
    end

    % The error of a toolbox function that returned -1, from the lines it
    % printed: notConnected when the camera did not open, notSupported when
    % a guard found the feature missing, sdkFailed otherwise. The message
    % says what failed in the layer's words, then quotes the call and the
    % line that tells why. sentence, where given, says it for sdkFailed
    % instead of the function's own (a caller that knows more, such as the
    % name of a slot).
    function failed(obj, checks, name, inputs, text, sentence)
      lines = strsplit(text, newline);
      lines = lines(~cellfun(@isempty, lines));
      if isempty(lines)
        lines = {'(nothing printed)'};
      end
      line = lines{end};
      guard = strncmp(lines, 'Camera don''t support', 20);
      if any(strcmp(lines, 'Open BRELKCCD failed.'))
        mnemonic = 'notConnected';
        line = 'Open BRELKCCD failed.';
      elseif any(guard)
        mnemonic = 'notSupported';
        line = lines{find(guard, 1)};
      else
        mnemonic = 'sdkFailed';
      end
      if nargin < 6 || ~strcmp(mnemonic, 'sdkFailed')
        sentence = meaning(mnemonic, name, inputs);
      end
      shown = cellfun(@asWritten, [{obj.ID}, inputs], 'UniformOutput', false);
      checks.raise(mnemonic, '%s %s(%s): %s', sentence, name, strjoin(shown, ', '), line);
    end

    % The camera's part of close, when this is the last Camera on its ID.
    % Once the camera itself is closed, nothing else is left to do.
    function shutDown(obj, checks, steps, warm, others)
      if isempty(obj.Pending)
        obj.Pending = struct('Abort', true, 'Live', true, 'WarmUp', warm, 'Off', true);
      end
      p = obj.Pending;
      failure = [];
      for k = 1:size(steps, 1)
        name = steps{k, 1};
        [p.(name), failure] = attempt(p.(name) && (~strcmp(name, 'WarmUp') || p.Off), failure, steps{k, 2});
      end
      obj.Pending = p;
      if others == 0
        [closing, failure] = attempt(true, failure, @() obj.require(checks, 'BRELK_11_CloseCamera'));
        if ~closing
          return;  % closed: exposures end and the cooler stops with it
        end
      end
      if ~isempty(failure)
        rethrow(failure);
      end
    end
  end
end

% The settings, one row each: name, function, check, camera units per unit
% (0: as it is; unit: the exposure time's), and what the camera did not
% take when it refuses, each %g an input. A new setting is a row here, its
% module, and the brelk.Camera property that writes through it.
function known = settingRows(unit)
  known = {
    'Gain',              'BRELK_6_SetGain',           'real',     0,    'the gain %g'
    'Offset',            'BRELK_6_SetOffset',         'real',     0,    'the offset %g'
    'ExposureTime',      'BRELK_6_SetExposeTime',     'positive', unit, 'the exposure time of %g camera units'
    'Brightness',        'BRELK_6_SetLiveBrightness', 'real',     0,    'the brightness %g'
    'Contrast',          'BRELK_6_SetLiveContrast',   'real',     0,    'the contrast %g'
    'Gamma',             'BRELK_6_SetLiveGamma',      'positive', 0,    'the gamma %g'
    'Traffic',           'BRELK_6_SetTraffic',        'real',     0,    'the traffic %g'
    'DDR',               'BRELK_6_SetDDR',            'flag',     0,    'DDR %g'
    'ROI',               'BRELK_6_SetROI',            'roi',      0,    'the ROI [%g %g %g %g]'
    'WhiteBalanceRed',   'BRELK_6_SetLiveWBR',        'real',     0,    'the red balance %g'
    'WhiteBalanceGreen', 'BRELK_6_SetLiveWBG',        'real',     0,    'the green balance %g'
    'WhiteBalanceBlue',  'BRELK_6_SetLiveWBB',        'real',     0,    'the blue balance %g'
  };
end

% What a failed toolbox function means, in the layer's words: the sentence
% that leads its error's message, before the line the function printed.
function sentence = meaning(mnemonic, name, inputs)
  persistent taken fixed
  if isempty(taken)
    taken = [settingRows(0); {
      'BRELK_2_SetReadMode',          '', '', 0, 'read mode %g'
      'BRELK_3_SetStreamMode',        '', '', 0, 'stream mode %g'}];
    taken = taken(:, [2 5]);
    fixed = {
      'BRELK_4_InitCamera',           'The camera could not be initialised.'
      'BRELK_6_SetCoolerOFF',         'The cooler did not switch off.'
      'BRELK_7_GetEffective',         'The sensor''s effective area could not be read.'
      'BRELK_7_GetOverscan',          'The sensor''s overscan area could not be read.'
      'BRELK_7_GetChipInfo',          'The sensor''s size could not be read.'
      'BRELK_7_GetTemperature',       'The sensor''s temperature could not be read.'
      'BRELK_7_GetCoolerPWM',         'The cooler''s power could not be read.'
      'BRELK_7_GetHumidity',          'The humidity could not be read.'
      'BRELK_7_GetPressure',          'The pressure could not be read.'
      'BRELK_7_GetDebayer',           'The colour sensor''s Bayer pattern could not be read.'
      'BRELK_8_CheckCFWPlug',         'Whether a filter wheel is attached could not be read.'
      'BRELK_8_GetCFWSlotsNum',       'The filter wheel''s number of slots could not be read.'
      'BRELK_8_GetCFWStatus',         'The filter wheel''s position could not be read.'
      'BRELK_9_BeginSingleExpose',    'The exposure did not start.'
      'BRELK_9_StopSingleCapture',    'The exposure could not be stopped.'
      'BRELK_10_BeginLiveExpose',     'Live exposure did not start.'
      'BRELK_10_StopLiveCapture',     'Live exposure could not be stopped.'
      'BRELK_11_CloseCamera',         'The camera did not close.'};
  end
  if strcmp(mnemonic, 'notConnected')
    sentence = 'The camera did not answer (a wrong ID, or unplugged).';
    return;
  end
  if strcmp(mnemonic, 'notSupported')
    switch name
      case 'BRELK_7_GetHumidity'
        sentence = 'The camera has no humidity sensor.';
      case 'BRELK_7_GetPressure'
        sentence = 'The camera has no pressure sensor.';
      case 'BRELK_7_GetDebayer'
        sentence = 'The camera is not a colour camera.';
      case {'BRELK_8_CheckCFWPlug', 'BRELK_8_GetCFWSlotsNum', 'BRELK_8_GetCFWStatus', 'BRELK_8_SetCFWTarget'}
        sentence = 'The camera has no filter wheel control.';
      otherwise
        sentence = 'The camera lacks this feature.';
    end
    return;
  end
  values = cellfun(@asNumber, inputs);
  k = find(strcmp(taken(:, 1), name), 1);
  if ~isempty(k) && numel(values) == numel(strfind(taken{k, 2}, '%g'))
    sentence = ['The camera did not take ' sprintf(strrep(taken{k, 2}, '%g', '%.15g'), values) '.'];
    return;
  end
  k = find(strcmp(fixed(:, 1), name), 1);
  if ~isempty(k)
    sentence = fixed{k, 2};
  elseif strcmp(name, 'BRELK_6_SetCoolerPWM') && isscalar(values)
    sentence = sprintf('The cooler did not take the power %g%%.', values);
  elseif strcmp(name, 'BRELK_6_SetCoolerTemperature') && isscalar(values)
    sentence = sprintf('The cooler did not take the setpoint %g C.', values);
  elseif strcmp(name, 'BRELK_8_SetCFWTarget') && isscalar(values)
    sentence = sprintf('The wheel did not move to slot %g.', values - double('0') + 1);
  else
    sentence = 'The camera refused the call.';
  end
end

% Runs one step of close while it is pending: whether it is still pending
% after, and the first failure so far.
function [pending, failure] = attempt(pending, failure, step)
  if ~pending
    return;
  end
  try
    step();
    pending = false;
  catch err
    if isempty(failure)
      failure = err;
    end
  end
end

function tf = said(text, line)
  tf = any(strcmp(strsplit(text, newline), line));
end

% An input of a toolbox function as a number for a sentence (a slot's digit
% as its character code); NaN for anything else.
function value = asNumber(value)
  if (isnumeric(value) || islogical(value) || ischar(value)) && isscalar(value)
    value = double(value);
  else
    value = NaN;
  end
end

% An input as a script would write it, for the messages of failed calls.
function text = asWritten(value)
  if ischar(value)
    text = ['''' value ''''];
  else
    text = mat2str(value);
  end
end
