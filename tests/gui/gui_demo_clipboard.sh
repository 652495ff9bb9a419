#!/bin/sh
# The demo's clipboard both ways against xclip, on the X display xvfb-run gives it:
# what the demo copies, xclip prints; what xclip copies (with a CR LF), the demo pastes with a
# line feed.
set -e
demo="$1"
"$demo" --copy 'héllo'
test "$(xclip -selection clipboard -o)" = 'héllo'
printf 'a\r\nb' | xclip -selection clipboard
test "$("$demo" --paste | od -An -c | tr -s ' ')" = "$(printf 'a\nb' | od -An -c | tr -s ' ')"
echo "clipboard both ways"
