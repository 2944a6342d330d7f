#!/usr/bin/env bash
# Unit tests: the modules built for the stand-in host, called as MATLAB calls them.
set -euo pipefail
source tools/lib.sh
need_packages cmake make g++ binutils googletest libgtest-dev libgmock-dev
build=${BRELK_BUILD:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j"$(jobs)"
ctest --test-dir "$build" --output-on-failure -j"$(jobs)"
