#!/bin/sh
# Runs a command on an Xvfb server of its own: xvfb_run.sh [-s "SERVER ARGS"] COMMAND [ARG...]
#
# The server picks its display number itself (-displayfd) and says which once it takes
# connections. xvfb-run -a chooses the first number without a lock file and only then starts
# the server there, so any X server starting at the same moment (ctest's other X tests among
# them) can take that number first; Xvfb claims a number by binding its socket, which only
# one server can do.
#
# The server never resets (-noreset): by default it resets whenever its last client
# disconnects, and a client that connects during the reset is turned away, which a test
# program that opens the display once for each test meets now and then on a loaded machine
# ("The X display does not open" after earlier tests passed on it).
#
# The command's clients need the cookie that the server was given; the one entry in the
# authority file matches whatever number the server takes. The exit status is the command's.
set -eu
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args="$2"
  shift 2
fi
[ $# -gt 0 ] || { echo "xvfb_run.sh: no command given" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ombrivox-xvfb.XXXXXX")
server=
stop() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

# An X authority entry of the family "any address" with no display number, which the
# client library matches to every display: MIT-MAGIC-COOKIE-1 (18 bytes) and 16 random ones.
{
  printf '\377\377\000\000\000\000\000\022MIT-MAGIC-COOKIE-1\000\020'
  head -c 16 /dev/urandom
} > "$work/auth"

mkfifo "$work/display"
# shellcheck disable=SC2086 # the server's arguments are words, as xvfb-run takes them
Xvfb -displayfd 3 $server_args -noreset -nolisten tcp -auth "$work/auth" \
  3> "$work/display" > "$work/server.log" 2>&1 &
server=$!
# The server writes the number when it is ready; if it ends first, the read meets the end of
# the pipe with nothing in it.
display=
read -r display < "$work/display" || true
case "$display" in
  ''|*[!0-9]*)
    echo "xvfb_run.sh: Xvfb did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
    ;;
esac

status=0
DISPLAY=":$display" XAUTHORITY="$work/auth" "$@" || status=$?
exit "$status"
