#!/bin/sh
# Screenshot of the test application as a user sees it: under a private Xvfb
# at 1024 x 768 x 24, Start pressed, CPU Usage on, after a few seconds; the
# solid button (1..5, Tetrahedron to Isocahedron) and the surface option
# (0..2, None, Flat, Gouraud) pressed as well when given. The README's first
# picture: window-screenshot.sh build/pelvaro docs/window-1000-objects.png 0 2 2
#   window-screenshot.sh <path to pelvaro> <out.png> [layout item 0..2] [solid 1..5] [surface 0..2]
set -u
APP=$1
OUT=$2
LAYOUT=${3:-1}
SOLID=${4:-}
SURFACE=${5:-}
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
[ -n "$SOLID" ] && click 696 $((140 + 32 * SOLID))   # the solid
[ -n "$SURFACE" ] && click 672 $((440 + 16 * SURFACE))   # the surface option
sleep 4
import -window "$WID" "$OUT" || fail "screenshot failed"
click 696 92                                   # Exit
for i in $(seq 50); do kill -0 "$APPPID" 2>/dev/null || break; sleep 0.1; done
APPPID=
