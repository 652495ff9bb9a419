#!/bin/sh
# The demo's scene in a real window on the X display xvfb_run.sh gives it: the window shows the
# software back buffer exactly (ImageMagick's absolute error count is 0), and xdotool's input
# reaches it as clicks, a double click, wheel steps, characters and keys with their codes; the
# OpenGL drawer shows the same picture, and so does the software path when OpenGL fails.
# Waits are bounded by tries, never by how fast the machine is.
set -e
demo="$1"
work="$2"
mkdir -p "$work"
trace="$work/window-trace.txt"
"$demo" --scene control-tree --png "$work/window-expected.png" 2>/dev/null

# Starts the demo's window (with the options given) and waits until it has been shown.
start() {
  "$demo" --window "$@" --scene control-tree >"$trace" 2>/dev/null &
  pid=$!
  wid=$(xdotool search --sync --name 'Ombrivox GUI demo' | head -n 1)
  tries=0
  until grep -q presented "$trace"; do
    tries=$((tries + 1)); [ "$tries" -lt 300 ] || { echo "the window was never presented"; exit 1; }
    sleep 0.1
  done
}
same_as_back_buffer() {
  import -window "$wid" "$work/window-shown.png"
  errors=$(compare -metric AE "$work/window-shown.png" "$work/window-expected.png" null: 2>&1 || true)
  [ "$errors" = "0" ] || { echo "the window differs from the back buffer in $errors pixels"; exit 1; }
}
expect() {
  grep -q -x -- "$1" "$trace" || { echo "the trace lacks: $1"; cat "$trace"; exit 1; }
}

start
same_as_back_buffer
xdotool mousemove --window "$wid" 40 30 click 1
xdotool mousemove --window "$wid" 200 150 click --repeat 2 --delay 80 1
xdotool click 4 click 5
xdotool type 'hi there'
xdotool key Tab Escape
wait "$pid"
expect 'scale 1'
expect 'click 0 at 40,30'
expect 'click 0 at 200,150'
expect 'double-click 0 at 200,150'
expect 'wheel 120 at 200,150'
expect 'wheel -120 at 200,150'
expect "char 'h'"
expect "char ' '"
expect "char 'e'"
expect 'key 9'
expect 'key 27'
expect 'x errors 0'

# Through the OpenGL drawer, and through the back buffer again when OpenGL fails (Mesa held to
# OpenGL 2.1 cannot give the 3.0 context the drawer asks for): the window shows the same
# picture both ways and the connection sees no X error.
for version in "" 2.1; do
  if [ -n "$version" ]; then export MESA_GL_VERSION_OVERRIDE="$version"; fi
  start --opengl
  same_as_back_buffer
  xdotool mousemove --window "$wid" 10 10 key Escape
  wait "$pid"
  expect 'x errors 0'
  if [ -n "$version" ]; then
    grep -q '^opengl failed: ' "$trace" || { echo "OpenGL did not fail"; cat "$trace"; exit 1; }
  else
    expect 'opengl'
  fi
done
unset MESA_GL_VERSION_OVERRIDE

# With the desktop's Xft.dpi at 192 the demo reports scale 2 and shows the tree laid out at
# twice the size: the window is 640 x 400 and shows what the scene draws at scale 2.
if command -v xrdb >/dev/null 2>&1; then
  echo 'Xft.dpi: 192' | xrdb -merge
  "$demo" --scene control-tree --scale 2 --png "$work/window-expected.png" 2>/dev/null
  start
  xdotool getwindowgeometry "$wid" | grep -q 'Geometry: 640x400' ||
    { echo "the window at scale 2 is not 640x400"; xdotool getwindowgeometry "$wid"; exit 1; }
  same_as_back_buffer
  xdotool mousemove --window "$wid" 10 10 key Escape
  wait "$pid"
  expect 'scale 2'
  expect 'x errors 0'
fi
echo "window and input ok"
