#!/usr/bin/env bash
# The release archive for MATLAB on Windows as a user gets it: unpacked, its
# files exactly those manifest.mk gives the toolbox folder and the release
# (the functions of every module source with their help, the simulated
# camera's DLL and controls, the toolbox's files and folders, the release's
# files and folders), each as in the sources; the export and import tables
# of its DLLs as MATLAB needs them; every .mexw64 in it loaded and run by the
# unit suite under Wine, in the Windows test host beside the archive's own
# brelkccd.dll; and brelk_install's path handling in octave-cli.
# Usage: check-release.sh <archive.zip> <Windows build dir>, from the checkout's top
# (WINEPREFIX and the like set by the caller).
set -euo pipefail
archive=$1 build=$2
source tools/lib.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/unpacked"
(cd "$work/unpacked" && cmake -E tar xf "$archive")
top=$(ls "$work/unpacked")
[ "$top" = brelk ] || { echo "the archive holds '$top', not the one folder brelk" >&2; exit 1; }
folder=$work/unpacked/brelk

# Every file the archive should hold, and nothing else.
expected() {
  local stage source name file
  for stage in $(manifest STAGES); do
    for source in "$stage"/BRELK_*.cpp; do
      name=$(basename "$source" .cpp)
      echo "$name.mexw64"
      echo "$name.m"
    done
  done
  for file in $(manifest FUNCTIONS); do echo "${file##*/}.mexw64"; echo "${file##*/}.m"; done
  printf '%s\n' brelkccd.dll brelksim.mexw64 brelksim.m
  for file in $(manifest TOOLBOX_FILES) $(manifest RELEASE_FILES); do echo "${file##*/}"; done
  for file in $(manifest TOOLBOX_OCTAVE_FILES); do file=${file%.in}; echo "octave/${file##*/}"; done
  for file in $(manifest TOOLBOX_FOLDERS) $(manifest RELEASE_FOLDERS); do find "$file" -type f; done
}
if ! diff <(expected | sort) <(cd "$folder" && find . -type f | sed 's|^\./||' | sort); then
  echo "the archive's files differ from manifest.mk's (< missing, > not listed)" >&2
  exit 1
fi
check_toolbox_folder "$folder"
for file in $(manifest RELEASE_FILES); do cmp "$file" "$folder/${file##*/}"; done
for file in $(manifest RELEASE_FOLDERS); do diff -r "$file" "$folder/$file"; done
for stage in $(manifest STAGES); do
  for help in "$stage"/BRELK_*.m; do cmp "$help" "$folder/${help##*/}"; done
done
for file in $(manifest FUNCTIONS); do cmp "$file.m" "$folder/${file##*/}.m"; done
cmp simulator/control/brelksim.m "$folder/brelksim.m"
echo "the archive holds what manifest.mk lists, as in the sources"

# The tables, read as for the build: the archive's modules and brelkccd.dll,
# the build's stand-in libmx.dll and libmex.dll.
mkdir "$work/tables"
ln -s "$folder" "$work/tables/mex"
ln -s "$build/mexhost" "$work/tables/mexhost"
tests/windows/check-tables.sh "$work/tables" .

# The unit suite in one Wine process on the archive's modules: its program
# and the stand-in host's DLLs from the build, the simulated camera's DLL
# from the archive, beside the program, where Windows looks first.
mkdir "$work/host"
cp "$build/tests/unit/unit_tests.exe" "$build/tests/unit/libmx.dll" "$build/tests/unit/libmex.dll" "$work/host/"
cp "$folder/brelkccd.dll" "$work/host/"
wine=$(command -v wine || echo /usr/lib/wine/wine64)
BRELK_TEST_MEX_DIR="Z:$folder" "$wine" "$work/host/unit_tests.exe" --gtest_brief=1 </dev/null >"$work/unit.log" 2>&1 \
  || { tail -n 40 "$work/unit.log"; echo "the unit suite failed on the archive's modules" >&2; exit 1; }
tail -n 3 "$work/unit.log"

# brelk_install as a MATLAB user runs it, in octave-cli: the path handling.
octave-cli --no-init-file --no-history --quiet \
  --eval "addpath('$PWD/tests/windows', '$PWD/tests/support'); check_release_install('$folder');"
