#!/bin/sh
# Runs a command on the display beside a window manager (Debian's openbox), which is stopped
# when the command ends; the command waits until the manager has taken windows in.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
