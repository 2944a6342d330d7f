classdef SequenceBook < handle
%SEQUENCEBOOK What a sequence knows (internal): its plan, its state, its frames.
%   The state the parts of a brelk.Sequence share, kept in one place: the
%   face (brelk.Sequence) shows it, the parts of a run read and write it.
%     b = SequenceBook(steps, Name, Value, ...)  the plan checked
%                  (brelk.internal.SequencePlan), its journal taken
%     b.done(), b.remaining(), b.cycle(), b.frames()  as the Sequence's
%                  Done, Remaining, Cycle and Frames
%     b.nextFrame(s, c), b.firstOpen(), b.isDone(s, c, index)  the frames
%                  not yet done
%     b.collect(cam)  the record of the frame tried last, kept and counted;
%                  its second output whether the frame is done
%     b.adopt(frames, journal)  the frames a journal holds (resume)

  properties
    Checks = []
    Steps = cell(0, 3)
    Options = struct()
    Journal = ''
    State = 'pending'
    Part = []           % the brelk.internal.Journal, [] without a journal
    Expected = []       % Camera and Wheel of the journal's last plan (resume), [] for any
    Fresh = false       % made on its journal, whose plan it has not written yet
    Pending = []        % the frame tried last, until its record comes or another event is noted
    Bounds = []         % Start and End of the night under way, POSIX seconds (-Inf, Inf for none), and their text
    Over = ''           % why the frames stopped before the plan's end: '' or 'EndAt' or 'MaxHumidity'
    Reading = [NaN NaN] % the last temperature and cooler power read in the run
  end

  properties (Access = private)
    Completed = {}      % per step, which of its frames are done: a row per cycle, grown as cycles begin
    % The frames' records, in an array grown by doubling and taken out of
    % its property while one is added (see brelk.internal.Exposure).
    FrameList = []
    FrameCount = 0
  end

  methods
    function obj = SequenceBook(steps, varargin)
      checks = brelk.internal.Checks('Sequence');
      plan = brelk.internal.SequencePlan;
      obj.Checks = checks;
      obj.FrameList = brelk.internal.Journal.noFrames();
      obj.Steps = plan.checkedSteps(checks, steps);
      obj.Completed = cellfun(@(count) false(1, count), obj.Steps(:, 3), 'UniformOutput', false);
      opts = plan.together(checks, checks.options(plan.optionSpec(checks), varargin));
      if ~isempty(opts.Journal)
        obj.Journal = plan.newJournal(checks, opts.Journal);
        plan.apart(checks, opts.Heartbeat, obj.Journal);
        obj.Part = brelk.internal.Journal(obj.Journal);
        obj.Fresh = true;
      end
      obj.Options = rmfield(opts, 'Journal');
    end

    function value = frames(obj)
      value = obj.FrameList;
      if numel(value) > obj.FrameCount
        value = value(1:obj.FrameCount, 1);
      end
    end

    function value = done(obj)
      value = cellfun(@nnz, obj.Completed);
    end

    function value = remaining(obj)
      value = [obj.Steps{:, 3}]' * obj.Options.Repeat - obj.done();
    end

    function value = cycle(obj)
      value = min(obj.firstOpen(), obj.Options.Repeat);
    end

    % The first cycle with a frame not done (one past the last begun when
    % every begun one is done).
    function c = firstOpen(obj)
      done = obj.Completed;
      begun = max(cellfun('size', done, 1));
      for c = 1:begun
        for s = 1:numel(done)
          if size(done{s}, 1) < c || ~all(done{s}(c, :))
            return;
          end
        end
      end
      c = begun + 1;
    end

    function index = nextFrame(obj, s, c)
      done = obj.Completed{s};
      if size(done, 1) < c
        index = 1;
      else
        index = find(~done(c, :), 1);
      end
    end

    function tf = isDone(obj, s, c, index)
      done = obj.Completed{s};
      tf = size(done, 1) >= c && done(c, index);
    end

    % The record of the frame tried last, once the camera has it.
    function [record, done] = collect(obj, cam)
      record = [];
      done = false;
      pending = obj.Pending;
      if isempty(pending)
        return;
      end
      [~, record] = cam.exposuresSince(pending.Before);
      if ~isempty(record)
        record.Step = pending.Step;
        record.Index = pending.Index;
        record.Cycle = pending.Cycle;
        record.OutOfTolerance = pending.OutOfTolerance;
        obj.Pending = [];
        frames = obj.FrameList;
        obj.FrameList = [];  % appended to in place, not copied
        n = obj.FrameCount + 1;
        if n > numel(frames)
          frames(max(16, 2 * numel(frames)), 1) = record;
        end
        frames(n, 1) = record;
        obj.FrameList = frames;
        obj.FrameCount = n;
        s = pending.Step;
        if isempty(obj.Part)
          counted = brelk.internal.Journal.counts(record, obj.Steps{s, 1}, pending.Slot);
        else
          % Through the part: in Octave a static method named by its package
          % goes by the function brelk, which searches the path (brelk_package).
          counted = obj.Part.counts(record, obj.Steps{s, 1}, pending.Slot);
        end
        if counted
          obj.mark(s, pending.Cycle, pending.Index);
        end
        done = counted || obj.isDone(s, pending.Cycle, pending.Index);
      end
    end

    % The frames a journal holds, each counted for its step where its
    % record says it was completed at the step's filter.
    function adopt(obj, frames, journal)
      if isempty(frames)
        return;
      end
      counts = [obj.Steps{:, 3}];
      steps = {frames.Step};
      indices = {frames.Index};
      cycles = {frames.Cycle};
      % Numbers as jsondecode gives them, looked at without a call a frame.
      good = cellfun('isclass', steps, 'double') & cellfun('prodofsize', steps) == 1 & ...
             cellfun('isclass', indices, 'double') & cellfun('prodofsize', indices) == 1 & ...
             cellfun('isclass', cycles, 'double') & cellfun('prodofsize', cycles) == 1;
      step = zeros(size(steps));
      index = zeros(size(steps));
      cycle = zeros(size(steps));
      step(good) = [steps{good}];
      index(good) = [indices{good}];
      cycle(good) = [cycles{good}];
      good = good & step == round(step) & index == round(index) & step >= 1 & step <= numel(counts) & ...
             cycle == round(cycle) & cycle >= 1 & cycle <= obj.Options.Repeat;
      good(good) = index(good) >= 1 & index(good) <= counts(step(good));
      bad = find(~good, 1);
      if ~isempty(bad)
        where = '';
        if ~isequal(cycles{bad}, 1)
          where = [' in cycle ' obj.Checks.describe(cycles{bad})];
        end
        obj.Checks.raise('invalidValue', 'The journal %s holds a frame %s of step %s%s, which its plan does not have.', ...
                         journal, obj.Checks.describe(indices{bad}), obj.Checks.describe(steps{bad}), where);
      end
      obj.FrameList = frames;
      obj.FrameCount = numel(frames);
      for s = 1:numel(counts)
        mine = find(step == s);
        done = brelk.internal.Journal.counts(frames(mine), obj.Steps{s, 1}, NaN);
        mine = mine(done);
        % All at once, not a mark each: a long night has thousands.
        marked = obj.Completed{s};
        if size(marked, 1) < max([cycle(mine), 1])
          marked(max(cycle(mine)), :) = false;
        end
        marked(sub2ind(size(marked), cycle(mine), index(mine))) = true;
        obj.Completed{s} = marked;
      end
    end
  end

  methods (Access = private)
    function mark(obj, s, c, index)
      done = obj.Completed{s};
      if size(done, 1) < c
        done(c, :) = false;
      end
      done(c, index) = true;
      obj.Completed{s} = done;
    end
  end
end
