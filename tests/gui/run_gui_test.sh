#!/bin/sh
# End-to-end run of the test application under a private Xvfb, driven by
# xdotool as a person would: Start, watch, CPU Usage, a solid, Gouraud,
# 1000 Objects, Stop, Exit. Screenshots go to the artefact folder.
#   run_gui_test.sh <path to pelvaro> <artefact folder>
set -u
APP=$1
OUT=$2
mkdir -p "$OUT"
rm -f "$OUT"/window-*.png "$OUT"/pelvaro.log

fail() { echo "gui test: $*" >&2; exit 1; }

. "$(dirname "$0")/session.sh"
require_session_tools "$APP"
start_session "$APP" "$OUT/pelvaro.log"

# Clicks at the centre of a control, in form coordinates.
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.3; }
shot() { import -window "$WID" "$OUT/window-$1.png" || fail "screenshot $1 failed"; }
# Mean brightness (0..1) of a rectangle of a screenshot: w h x y.
mean() { convert "$OUT/window-$1.png" -crop "$2x$3+$4+$5" +repage -colorspace Gray -format "%[fx:mean]" info:; }
above() { awk -v v="$1" -v t="$2" 'BEGIN { exit !(v > t) }'; }

shot idle
click 696 28                                   # Start
sleep 3
# The moving camera can turn the few objects of the starting scene out of view
# for a moment, so a running panel gets up to five looks, half a second apart.
for look in 1 2 3 4 5; do
    shot running
    PANEL=$(mean running 640 480 0 0)
    above "$PANEL" 0.01 && break
    sleep 0.5
done
above "$PANEL" 0.01 || fail "the panel is black while running (mean $PANEL in the last of $look looks)"
FIGURES=$(mean running 49 43 760 16)           # rate and face count: dark text on grey
above 0.95 "$FIGURES" || fail "no figures beside the panel (mean $FIGURES)"

click 768 440                                  # CPU Usage on
sleep 2
shot cpu-usage
click 696 204                                  # Cube
sleep 1
click 672 472                                  # Gouraud
sleep 1
shot gouraud-cubes
click 672 354                                  # 1000 Objects
sleep 4
shot 1000-objects
PANEL=$(mean 1000-objects 640 480 0 0)
above "$PANEL" 0.01 || fail "the panel is black with 1000 objects (mean $PANEL)"

click 696 60                                   # Stop
sleep 1
shot stopped
kill -0 "$APPPID" 2>/dev/null || fail "the program ended before Exit"
exit_session
echo "gui test: passed; screenshots in $OUT"
