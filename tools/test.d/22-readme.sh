#!/usr/bin/env bash
# The README's first example as a newcomer runs it: its first ```matlab
# block, as it stands, in octave-cli with the toolbox for Octave on the path,
# must end without an error in under a minute of real time (it rehearses on
# the simulated camera's clock: 'Rehearse', true).
# Until brelk.Camera takes the option 'Rehearse' this step fails, saying so.
set -euo pipefail
source tools/lib.sh
need_packages cmake make g++ binutils octave liboctave-dev
build=${BRELK_OCTAVE_BUILD:-build-octave}
cmake -S . -B "$build" -DBRELK_HOST=octave >/dev/null
cmake --build "$build" -j"$(jobs)" >/dev/null
build=$(cd "$build" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The lines between the first ```matlab and the ``` after it.
awk '/^```matlab[[:space:]]*$/ && !seen { inside = 1; seen = 1; next }
     inside && /^```/ { exit }
     inside { print }' README.md > "$work/first_example.m"
[ -s "$work/first_example.m" ] || { echo "README.md has no \`\`\`matlab block" >&2; exit 1; }
grep -q "'Rehearse', true" "$work/first_example.m" \
  || { echo "README.md's first example does not rehearse ('Rehearse', true):" >&2; cat "$work/first_example.m" >&2; exit 1; }
echo "README.md's first example:"
cat "$work/first_example.m"

# Run from a folder of its own, as a script file; no history file (Octave
# complains at exit where it cannot write one).
start=$(date +%s.%N)
status=0
(cd "$work" && timeout 120 octave-cli --no-init-file --no-history --quiet \
   --eval "addpath('$build/mex'); first_example;") >"$work/out.log" 2>&1 || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
cat "$work/out.log"
if [ "$status" -ne 0 ]; then
  if grep -q "Unknown option 'Rehearse'" "$work/out.log"; then
    echo "brelk.Camera does not take 'Rehearse' yet: the README's first example cannot run" >&2
  fi
  echo "README.md's first example failed (status $status) after $seconds s" >&2
  exit 1
fi
echo "README.md's first example ran in $seconds s of real time"
awk -v s="$seconds" 'BEGIN { exit !(s < 60) }' \
  || { echo "README.md's first example took $seconds s, a minute or more" >&2; exit 1; }
