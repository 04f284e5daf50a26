#!/bin/bash
# Random input survived: build/pelvaro under a private Xvfb, Start pressed,
# then chunks of random clicks, track-bar drags and key presses over the
# whole form for a bounded time. The colour, file and message dialogs that
# appear are answered or cancelled by the script; Load Model is given real
# and broken files. Then Stop, "10 Objects", Start: frames must still show;
# Exit: status 0, and no X error or sanitizer report in the program's output.
#   run_random_input.sh <pelvaro> <artefact folder> <models folder> [seed] [seconds]
set -u
APP=$1
OUT=$2
MODELS=$3
SEED=${4:-20261216}
SECONDS_LIMIT=${5:-25}
mkdir -p "$OUT"
LOG="$OUT/random-input.log"
rm -f "$LOG" "$OUT"/random-*.png

fail() { echo "random input test: $* (seed $SEED; replay: $0 $APP $OUT $MODELS $SEED $SECONDS_LIMIT)" >&2; exit 1; }
RANDOM=$SEED

. "$(dirname "$0")/session.sh"
require_session_tools "$APP"
WORK=$SESSION_DIR
export HOME=$WORK   # the file dialog keeps its recent files here, not in the user's home

# Model files: real ones from the models folder, broken ones made here.
REAL=()
for f in "$MODELS"/*.3ds "$MODELS"/*.3DS; do [ -f "$f" ] && REAL+=("$f"); done
BROKEN=("$WORK/empty.3ds" "$WORK/noise.3ds" "$WORK/missing.3ds" "$WORK" "$WORK/noext")
: >"$WORK/empty.3ds"
head -c 4096 /dev/urandom >"$WORK/noise.3ds"
if [ ${#REAL[@]} -gt 0 ]; then
    head -c 300 "${REAL[0]}" >"$WORK/truncated.3ds"
    BROKEN+=("$WORK/truncated.3ds")
fi

start_session "$APP" "$LOG"
sleep 0.5
OWN=" $(xdotool search --onlyvisible --pid "$APPPID" 2>/dev/null | tr '\n' ' ') "   # the form and its panel

alive() { kill -0 "$APPPID" 2>/dev/null || fail "the program ended (see $LOG)"; }
click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.2; }
pick() { local -n list=$1; echo "${list[RANDOM % ${#list[@]}]}"; }

# Every window of the program that is not the form or its panel is a dialog:
# the file dialog gets a file or is cancelled, the colour dialog is confirmed
# or cancelled, a message is closed.
DIALOGS=0
answer_dialogs() {
    local round w name
    for round in $(seq 20); do
        local open=0
        for w in $(xdotool search --onlyvisible --pid "$APPPID" 2>/dev/null); do
            case "$OWN" in *" $w "*) continue ;; esac
            open=1
            DIALOGS=$((DIALOGS + 1))
            name=$(xdotool getwindowname "$w" 2>/dev/null)
            xdotool windowfocus --sync "$w" 2>/dev/null || continue
            case "$name" in
            Open)
                if [ $((RANDOM % 4)) -eq 0 ]; then
                    xdotool key Escape
                else
                    local file
                    if [ ${#REAL[@]} -gt 0 ] && [ $((RANDOM % 2)) -eq 0 ]; then file=$(pick REAL); else file=$(pick BROKEN); fi
                    xdotool type --delay 2 "$file"
                    xdotool key Return
                fi ;;
            Color) if [ $((RANDOM % 2)) -eq 0 ]; then xdotool key Return; else xdotool key Escape; fi ;;
            *) xdotool key Return ;;
            esac
            sleep 0.3
        done
        [ $open -eq 0 ] && return 0
        alive
    done
    fail "a dialog would not close"
}

# One chunk of random input for a single xdotool run. Exit (656..737 x 80..105)
# and the keys that could press it (x, and space or Return on a focused Exit
# button) are left out: Exit comes last, on purpose.
KEYS=(Tab Left Right Up Down Home End Page_Up Page_Down s t a 1 2 alt+s alt+t Escape F1 ctrl+c shift+Tab)
chunk() {
    local n=$1 i x y
    for i in $(seq "$n"); do
        case $((RANDOM % 10)) in
        0|1|2|3|4|5)
            while :; do
                x=$((RANDOM % 852)); y=$((RANDOM % 511))
                [ $x -ge 652 ] && [ $x -le 741 ] && [ $y -ge 76 ] && [ $y -le 109 ] && continue
                break
            done
            echo "mousemove --window $WID $x $y mousedown 1 mouseup 1" ;;
        6|7)
            echo "mousemove --window $WID $((RANDOM % 150)) $((482 + RANDOM % 20)) mousedown 1"
            echo "mousemove --window $WID $((RANDOM % 200)) $((470 + RANDOM % 40)) mouseup 1" ;;
        *)
            echo "key --delay 0 $(pick KEYS)" ;;
        esac
        echo "sleep 0.01"   # a fast hand, not a flood: the loop reads events between frames
    done
}

click 696 28                                        # Start
END=$(( $(date +%s) + SECONDS_LIMIT ))
ACTIONS=0
LOADS=0
CHUNKS=0
while [ "$(date +%s)" -lt "$END" ]; do
    chunk 300 >"$WORK/chunk"
    xdotool - <"$WORK/chunk" 2>>"$WORK/xdotool.err"
    ACTIONS=$((ACTIONS + 300))
    CHUNKS=$((CHUNKS + 1))
    alive
    answer_dialogs
    if [ $((CHUNKS % 2)) -eq 1 ]; then                # Load Model on purpose, every other chunk
        click 696 140
        LOADS=$((LOADS + 1))
        answer_dialogs
    fi
    click 696 28                                    # Start again: the frames go on
done
alive
answer_dialogs

# Frames still show: from a known layout, the panel or the figures change.
click 696 60                                        # Stop
click 672 375                                       # 10 Objects
# Random clicks may have left Rotate and Move camera both off, and a still
# scene draws the same picture every frame: Rotate goes on when its box is empty.
import -window "$WID" "$OUT/random-state.png" || fail "screenshot of the controls failed"
ROTATE_BOX=$(convert "$OUT/random-state.png" -crop 6x6+764+413 +repage -colorspace Gray -format "%[fx:mean]" info:)
awk -v v="$ROTATE_BOX" 'BEGIN { exit !(v > 0.95) }' && click 767 416
click 696 28                                        # Start
sleep 1
for k in 1 2 3; do
    import -window "$WID" "$OUT/random-$k.png" || fail "screenshot $k failed"
    sleep 0.7
done
crop() { convert "$OUT/random-$1.png" -crop 852x480+0+0 +repage -format "%#" info:; }
[ "$(crop 1)" != "$(crop 2)" ] || [ "$(crop 2)" != "$(crop 3)" ] || fail "no new frame shows after the random input"

exit_session "see $LOG"
if grep -E -n "X Error|BadWindow|BadMatch|BadDrawable|ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" "$LOG" >&2; then
    fail "the program reported an error (see $LOG)"
fi
echo "random input test: passed: $ACTIONS random actions in $CHUNKS chunks, $LOADS Load Model, $DIALOGS dialogs answered, seed $SEED"
