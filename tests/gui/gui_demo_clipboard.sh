#!/bin/sh
# The demo's clipboard both ways against xclip, on the X display xvfb_run.sh gives it:
# what the demo copies, xclip prints; what xclip copies (with a CR LF), the demo pastes with a
# line feed.
set -e
demo="$1"
"$demo" --copy 'héllo'
test "$(xclip -selection clipboard -o)" = 'héllo'
printf 'a\r\nb' | xclip -selection clipboard
# xclip's request for the clipboard may reach the server after its first process has ended:
# wait until the clipboard holds its text (a generous bound, not a timing).
tries=0
until [ "$(xclip -selection clipboard -o | od -An -c | tr -s ' ')" = "$(printf 'a\r\nb' | od -An -c | tr -s ' ')" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 300 ] || { echo "xclip never owned the clipboard"; exit 1; }
  sleep 0.1
done
test "$("$demo" --paste | od -An -c | tr -s ' ')" = "$(printf 'a\nb' | od -An -c | tr -s ' ')"
echo "clipboard both ways"
