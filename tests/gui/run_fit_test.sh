#!/bin/bash
# Ctrl+F in the window, as a user meets it: under a private Xvfb, Load Model
# is given a real .3ds file through the file dialog, Start shows it at its
# own scale (a few pixels), and Ctrl+F, pressed while a button has the focus,
# fits it to the view: the lit part of the panel grows from almost nothing to
# a good part of it. Then Ctrl+F with the solids back changes nothing, and
# Exit ends the program with status 0.
#   run_fit_test.sh <pelvaro> <artefact folder> <models folder> <1: the models are required>
set -u
APP=$1
OUT=$2
MODELS=$3
REQUIRED=${4:-0}
MODEL=$MODELS/jeep1.3ds   # 13 units long: a few dozen pixels at the "10 Objects" camera's distance
mkdir -p "$OUT"
rm -f "$OUT"/fit-*.png "$OUT"/fit.log

fail() { echo "fit test: $*" >&2; exit 1; }
. "$(dirname "$0")/session.sh"
require_model "$MODEL" "$REQUIRED" "fit test"
require_session_tools "$APP"
export HOME=$SESSION_DIR   # the file dialog keeps its recent files here, not in the user's home
start_session "$APP" "$OUT/fit.log"

click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.3; }
shot() { import -window "$WID" "$OUT/fit-$1.png" || fail "screenshot $1 failed"; }
# The share of the panel's pixels that are not black (0..1).
lit() { convert "$OUT/fit-$1.png" -crop 640x480+0+0 +repage -colorspace Gray -threshold 3% -format "%[fx:mean]" info:; }
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
# The dialogs of the program: every window of it but the form and its panel,
# taken once the form's windows have stopped appearing (a sanitizer build maps
# the panel a good while after the form).
own_windows() { echo " $(xdotool search --onlyvisible --pid "$APPPID" 2>/dev/null | sort | tr '\n' ' ') "; }
OWN=$(own_windows)
for i in $(seq 50); do
    sleep 0.2
    now=$(own_windows)
    [ "$now" = "$OWN" ] && break
    OWN=$now
done
dialog() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$APPPID" 2>/dev/null); do
        case "$OWN" in *" $w "*) ;; *) echo "$w"; return ;; esac
    done
}
# Up to 30 s: the dialog goes only once the load it started returns, and a
# sanitizer build traces the model to its log several times slower.
wait_for() {   # until the condition $1 (dialog shown: "open", or gone: "closed") holds
    local i d
    for i in $(seq 300); do
        d=$(dialog)
        { [ "$1" = open ] && [ -n "$d" ]; } || { [ "$1" = closed ] && [ -z "$d" ]; } && return 0
        sleep 0.1
    done
    import -window root "$OUT/fit-dialog.png"   # what was on the screen
    fail "the file dialog did not $([ "$1" = open ] && echo open || echo close)"
}

click 672 375                                  # 10 Objects (the start-up layout)
click 696 140                                  # Load Model
wait_for open
xdotool windowfocus --sync "$(dialog)"
# A first key opens the chooser's location field, and what is typed while it
# opens is lost: one "/", then the whole field replaced by the path.
xdotool type "/"
sleep 1
xdotool key ctrl+a
xdotool type --delay 20 "$MODEL"
sleep 0.3
xdotool key Return
wait_for closed
click 696 28                                   # Start; the focus stays on Start
sleep 2
shot own-scale
BEFORE=$(lit own-scale)
between "$BEFORE" 0.00001 0.01 || fail "jeep1.3ds at its own scale should be a few lit pixels, lit share $BEFORE"

xdotool key --window "$WID" ctrl+f
sleep 2
shot fitted
AFTER=$(lit fitted)
# How much shows lit depends on where the camera and the light are on their
# paths when the picture is taken (a slower build is further behind): at
# least 2 % of the panel and ten times the model at its own scale.
between "$AFTER" 0.02 0.9 && awk -v a="$AFTER" -v b="$BEFORE" 'BEGIN { exit !(a >= 10 * b) }' ||
    fail "after Ctrl+F the model should fill a good part of the panel, lit share $AFTER (before $BEFORE)"

click 696 60                                   # Stop
click 696 268                                  # Dodecahedron: the solids again, in "10 Objects"
click 696 28                                   # Start
sleep 1
click 696 60                                   # Stop
shot solids
xdotool key --window "$WID" ctrl+f
sleep 0.5
shot solids-after-key
cmp -s "$OUT/fit-solids.png" "$OUT/fit-solids-after-key.png" || fail "Ctrl+F with the solids changed the window"
kill -0 "$APPPID" 2>/dev/null || fail "the program ended before Exit"
exit_session "see $OUT/fit.log"
echo "fit test: passed: lit share of the panel $BEFORE at the model's own scale, $AFTER after Ctrl+F; screenshots in $OUT"
