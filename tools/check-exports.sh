#!/usr/bin/env bash
# Every module exports exactly mexFunction and mexfilerequiredapiversion and
# loads the camera SDK as a shared library; the toolbox's own functions
# export the same two and need no camera library.
set -euo pipefail
dir=$1 ext=$2
status=0 count=0
for module in "$dir"/BRELK_*."$ext"; do
  count=$((count + 1))
  exports=$(nm -D --defined-only "$module" | awk '{print $NF}' | sort | tr '\n' ' ')
  if [ "$exports" != "mexFunction mexfilerequiredapiversion " ]; then
    echo "FAIL $module exports: $exports"; status=1
  fi
  if ! readelf -d "$module" | grep -q 'NEEDED.*\[libbrelkccd\.so'; then
    echo "FAIL $module does not load libbrelkccd.so dynamically"; status=1
  fi
done
[ "$count" -gt 0 ] || { echo "FAIL no modules in $dir"; exit 1; }
# The toolbox's own functions (manifest.mk's FUNCTIONS): the same two
# exports, and no camera library.
root=$(cd "$(dirname "$0")/.." && pwd)
for name in $(sed -n 's/^FUNCTIONS[[:space:]]*:=[[:space:]]*//p' "$root/manifest.mk"); do
  function=$dir/${name##*/}.$ext
  if [ ! -f "$function" ]; then
    echo "FAIL $function was not built"; status=1; continue
  fi
  count=$((count + 1))
  exports=$(nm -D --defined-only "$function" | awk '{print $NF}' | sort | tr '\n' ' ')
  if [ "$exports" != "mexFunction mexfilerequiredapiversion " ]; then
    echo "FAIL $function exports: $exports"; status=1
  fi
  if readelf -d "$function" | grep -q 'NEEDED.*\[libbrelkccd'; then
    echo "FAIL $function loads the camera library"; status=1
  fi
done
echo "$count modules and functions checked"
exit $status
