#!/bin/sh
# Screenshot of the test application as a user sees it: under a private Xvfb
# at 1024 x 768 x 24, Start pressed, CPU Usage on, after a few seconds.
#   window-screenshot.sh <path to pelvaro> <out.png> [layout item 0..2]
set -u
APP=$1
OUT=$2
LAYOUT=${3:-1}
fail() { echo "window-screenshot: $*" >&2; exit 1; }
for tool in Xvfb xdotool import; do
    command -v $tool >/dev/null 2>&1 || fail "$tool is not installed (scripts/install-deps.sh)"
done
. "$(dirname "$0")/../tests/gui/session.sh"
start_session "$APP" /dev/null
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.3; }
click 696 28                                   # Start
click 768 440                                  # CPU Usage
click 672 $((354 + 16 * LAYOUT))               # the layout
sleep 4
import -window "$WID" "$OUT" || fail "screenshot failed"
click 696 92                                   # Exit
for i in $(seq 50); do kill -0 "$APPPID" 2>/dev/null || break; sleep 0.1; done
APPPID=
