function pkg_test_suite
%PKG_TEST_SUITE The suite on the installed Octave package: pkg test brelk.
%   The Octave package installs this suite in tests/ of its folder.
%   pkg test brelk runs the test blocks of every file in the package; the
%   one below runs the whole suite (run_tests) on the package's own
%   functions, with the simulated camera the package is built with: every
%   test of the suite needs no camera, and none may fail or be skipped.
%   Its lines (a line per failed or skipped test, then "N passed, N failed")
%   show in pkg test's output.
%
%   Called as a function it runs the same, for a package loaded with
%   pkg load brelk.
  [failed, skipped] = run_installed();
  if failed + skipped > 0
    error('brelk_suite:failed', 'the suite on the installed package: %d failed, %d skipped', ...
          failed, skipped);
  end
end

function [failed, skipped] = run_installed()
  toolbox = fileparts(which('BRELK_4_InitCamera'));
  suite = fullfile(toolbox, 'tests', 'support');
  if isempty(toolbox) || ~exist(fullfile(suite, 'run_tests.m'), 'file')
    error('brelk_suite:notInstalled', 'no installed package with its suite: pkg load brelk first');
  end
  addpath(suite);
  [failed, skipped] = run_tests(toolbox);
end

%!test
%! pkg_test_suite();
