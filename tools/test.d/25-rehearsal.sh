#!/usr/bin/env bash
# A rehearsed night that dies and is resumed: a brelk.Sequence with a journal
# on SIM-MONO on the simulator's real clock, sped up (tests/rehearsal). The
# first octave-cli is stopped by Ctrl-C (SIGINT) after two frames and ends
# its night. Then two resume at once: one is refused (the journal is busy),
# the other is killed with kill -9 after two more frames. A third resumes,
# taking over the dead one's lock, and gets two Ctrl-Cs: the first stops the
# frames, the second its warm-up, leaving the cooler at its setpoint; it
# exits with no third. A fourth finishes. Then every planned frame must have
# been completed exactly once across them, every whole line of the journal
# parse, and each night that ended have switched the cooler off, or (the
# warm-up cut short) say it left it regulating. Where this machine lets us
# mount a tmpfs, a night whose journal fills it ends with journalFailed and
# is resumed, once there is room, with no frame taken twice. Then a cycled
# night (Repeat 3 over two filters) is killed with kill -9 in its second
# cycle; resumed, it goes on in that cycle, each frame of each cycle taken
# once, in order.
set -euo pipefail
source tools/lib.sh
need_packages cmake make g++ binutils octave liboctave-dev
build=${BRELK_OCTAVE_BUILD:-build-octave}
cmake -S . -B "$build" -DBRELK_HOST=octave >/dev/null
cmake --build "$build" -j"$(jobs)" >/dev/null
mex=$(cd "$build/mex" && pwd)
scale=${BRELK_REHEARSAL_SCALE:-200}
work=$(mktemp -d)
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted" 2>/dev/null
  if [ -n "${BRELK_REHEARSAL_KEEP:-}" ]; then
    echo "rehearsal: its files are kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
journal=$work/night.jsonl
# octave-cli in place of the subshell that runs this: in the background, $!
# is octave-cli's own process, the one the signals are for.
octave() {
  exec octave-cli --no-init-file --no-history --quiet --eval "addpath('$mex', '$PWD/tests/rehearsal'); $1"
}
night() { octave "rehearse_night('${1:-$journal}', $scale);"; }
# Until the journal holds $1 lines matching $2 (default: completed frames),
# for 60 s at the most.
await() {
  local i n pattern=${2:-'"Event":"exposure".*"Result":"completed"'}
  for ((i = 0; i < 600; i++)); do
    n=$(grep -c "$pattern" "$journal" 2>/dev/null || true)
    [ "${n:-0}" -ge "$1" ] && return 0
    sleep 0.1
  done
  echo "rehearsal: the journal shows no $1 lines of $pattern after 60 s" >&2
  return 1
}
running() { kill -0 "$1" 2>/dev/null; }
start=$SECONDS
set -m                               # a job of its own: a script's background jobs ignore SIGINT
night & pid=$!
await 2
kill -INT "$pid"
wait "$pid" || true
# Two resume at once: one owns the journal, the other is refused. Both wait
# at a barrier until each has started, as a loaded machine may start one
# long after the other.
mkdir "$work/barrier"
racer() { octave "rehearse_night('$journal', $scale, [], '$work/barrier');"; }
racer >"$work/a.out" 2>&1 & a=$!
racer >"$work/b.out" 2>&1 & b=$!
for ((i = 0; i < 1200; i++)); do
  [ "$(ls "$work/barrier" | grep -c '^ready-')" -ge 2 ] && break
  sleep 0.1
done
touch "$work/barrier/go"
for ((i = 0; i < 600; i++)); do
  running "$a" && running "$b" || break
  sleep 0.1
done
if running "$a"; then winner=$a; loser=b; else winner=$b; loser=a; fi
wait "$([ $loser = a ] && echo $a || echo $b)" && { echo "rehearsal: the second runner was not refused" >&2; exit 1; }
grep -q "is in use by process $winner on " "$work/$loser.out" || {
  echo "rehearsal: the second runner was refused otherwise:" >&2; cat "$work/$loser.out" >&2; exit 1; }
await 4 || { cat "$work/a.out" "$work/b.out" >&2; exit 1; }
sleep 0.2                            # into the next frame
kill -9 "$winner"
wait "$winner" 2>/dev/null || true
# Two Ctrl-Cs: frames, then the warm-up; the session then ends by itself.
done=$(grep -c '"Event":"exposure".*"Result":"completed"' "$journal" || true)
ends=$(grep -c '"What":"end"' "$journal" || true)
night & pid=$!
await $((done + 2))                  # two frames of its own
kill -INT "$pid"
await $((ends + 1)) '"What":"end"'
sleep 0.5                            # into the warm-up
kill -INT "$pid"
for ((i = 0; i < 300; i++)); do
  running "$pid" || break
  sleep 0.1
done
if running "$pid"; then
  echo "rehearsal: the session did not end after two Ctrl-Cs" >&2
  kill -9 "$pid"
  exit 1
fi
wait "$pid" || true
(night)
(octave "exit(rehearsal_check('$journal', 4, {'stopped', 'stopped', 'done'}, 1, 1) > 0);")
# A journal on a small tmpfs that fills: the night stops, journalFailed; with
# room again it is resumed and finished.
probe=$work/probe
mkdir "$probe"
if mount -t tmpfs -o size=64k tmpfs "$probe" 2>/dev/null; then
  umount "$probe"
  disk=$work/disk
  mkdir "$disk"
  mount -t tmpfs -o size=4m tmpfs "$disk"
  mounted=$disk
  journal=$disk/night.jsonl
  out=$work/full.out
  night "$journal" >"$out" 2>&1 & pid=$!
  await 2
  dd if=/dev/zero of="$disk/fill" bs=4096 2>/dev/null || true   # the disk full, two frames in
  if wait "$pid"; then
    echo "rehearsal: a night on a full disk ended without an error" >&2; exit 1
  fi
  grep -q "Writing the journal $journal failed: No space left on device" "$out" || {
    echo "rehearsal: the full disk ended the night otherwise:" >&2; tail -20 "$out" >&2; exit 1; }
  taken=$(grep -c '"Event":"exposure".*"Result":"completed"' "$journal" || true)
  [ "${taken:-0}" -ge 1 ] || { echo "rehearsal: the disk filled before any frame" >&2; exit 1; }
  rm "$disk/fill"
  (night "$journal")
  (octave "exit(rehearsal_check('$journal', 2, {'done'}, 0, 0) > 0);")
  echo "rehearsal: the full disk stopped the night after $taken frames; resumed, each frame once"
else
  echo "rehearsal: no tmpfs can be mounted here: the full disk is left to the suite's scripted one"
fi
# A cycled night (L, L, Ha, Ha, three times over) killed with kill -9 in its
# second cycle: resumed, it goes on in that cycle, and across the two runs
# each frame of each cycle is completed once, in the plan's order.
journal=$work/cycled.jsonl
cycled_start=$SECONDS
cycled() { octave "rehearse_night('$journal', $scale, [], [], 3);"; }
cycle_of() { grep -o '"Cycle":[0-9]*' | cut -d: -f2; }
cycled & pid=$!
await 5                              # the first frame of cycle 2
sleep 0.2                            # into its second
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
killed=$(grep '"What":"frame"' "$journal" | tail -1 | cycle_of)
[ "$killed" = 2 ] || { echo "rehearsal: the cycled night was killed in cycle ${killed:-none}, not 2" >&2; exit 1; }
(cycled)
from=$(grep -n '"What":"plan"' "$journal" | tail -1 | cut -d: -f1)
resumed=$(awk -v from="$from" 'NR >= from && /"What":"frame"/ { print; exit }' "$journal" | cycle_of)
[ "$resumed" = 2 ] || { echo "rehearsal: the cycled night resumed in cycle ${resumed:-none}, not 2" >&2; exit 1; }
(octave "exit(rehearsal_check('$journal', 2, {'done'}, 1, 0) > 0);")
echo "rehearsal: the cycled night, killed in cycle 2, went on in it ($((SECONDS - cycled_start)) s)"
echo "rehearsal: $((SECONDS - start)) s"
