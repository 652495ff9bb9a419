#!/bin/sh
# The product's editor in the command-line host's window, once through the VST3 bundle and
# once through the VST2 library: both open, the host logs the window's size, and the two
# screenshots are the same picture. Run under tests/xvfb_run.sh; $1 the host, $2 the bundle,
# $3 the VST2 library, $4 the sanitizer runtimes to preload (may be empty).
set -e
host="$1"; bundle="$2"; library="$3"; preload="$4"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A data folder of its own, drawing in software: the pictures must not depend on the
# OpenGL driver of the machine.
export OMBRIVOX_DATA_HOME="$work/data"
mkdir -p "$OMBRIVOX_DATA_HOME/Brisvane"
printf '<GPU Enable="0"/>\n' > "$OMBRIVOX_DATA_HOME/Brisvane/GPU.xml"
run() {
  if [ -n "$preload" ]; then
    LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0 "$host" "$@"
  else
    "$host" "$@"
  fi
}
run "$bundle" --editor --screenshot "$work/vst3.png" --seconds 1 > "$work/vst3.log"
run "$library" --editor --screenshot "$work/vst2.png" --seconds 1 > "$work/vst2.log"
grep -q '^window [0-9]*x[0-9]*$' "$work/vst3.log" || { echo "the VST3 editor reported no size"; cat "$work/vst3.log"; exit 1; }
grep -q '^window [0-9]*x[0-9]*$' "$work/vst2.log" || { echo "the VST2 editor reported no size"; cat "$work/vst2.log"; exit 1; }
cmp -s "$work/vst3.png" "$work/vst2.png" || { echo "the two screenshots differ"; exit 1; }
echo "editor screenshots agree"
