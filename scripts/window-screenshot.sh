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
NUMFILE=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$NUMFILE" >/dev/null 2>&1 &
XVFB=$!
APPPID=
cleanup() {
    [ -n "$APPPID" ] && kill "$APPPID" 2>/dev/null
    kill "$XVFB" 2>/dev/null
    rm -f "$NUMFILE"
}
trap cleanup EXIT
for i in $(seq 100); do [ -s "$NUMFILE" ] && break; sleep 0.1; done
[ -s "$NUMFILE" ] || fail "Xvfb did not start"
DISPLAY=:$(head -n1 "$NUMFILE")
export DISPLAY
"$APP" >/dev/null 2>&1 &
APPPID=$!
WID=
for i in $(seq 100); do
    WID=$(xdotool search --onlyvisible --name "^Pelvaro test application$" 2>/dev/null | head -n1)
    [ -n "$WID" ] && break
    sleep 0.1
done
[ -n "$WID" ] || fail "the window did not appear"
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.3; }
click 696 28                                   # Start
click 768 440                                  # CPU Usage
click 672 $((354 + 16 * LAYOUT))               # the layout
sleep 4
import -window "$WID" "$OUT" || fail "screenshot failed"
click 696 92                                   # Exit
for i in $(seq 50); do kill -0 "$APPPID" 2>/dev/null || break; sleep 0.1; done
APPPID=
