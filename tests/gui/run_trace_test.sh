#!/bin/bash
# Load Model's trace as a user meets it: the real window under a private Xvfb,
# started with its standard output of each kind, given a real .3ds file
# through the real file dialog. Redirected into a file or a pipe, the output
# receives the load's whole trace, the bytes `pelvaro-cli trace` writes, while
# the window still runs; on a terminal (a pseudo-terminal of script(1)) or
# closed, it receives nothing. In every case the window shows the model and
# ends with status 0 on Exit. And the dialog starts in the current folder: a
# bare file name typed there opens the file of that folder.
#   run_trace_test.sh <pelvaro> <pelvaro-cli> <artefact folder> <models folder> <1: the models are required>
set -u
APP=$(realpath "$1")
CLI=$(realpath "$2")
OUT=$3
MODELS=$4
REQUIRED=${5:-0}
MODEL=$MODELS/jeep1.3ds   # a few lit pixels at its own scale, 2,032 faces, a trace of 4,200 lines
mkdir -p "$OUT"
rm -f "$OUT"/trace-*

fail() { echo "trace test: $*" >&2; exit 1; }
. "$(dirname "$0")/session.sh"
require_model "$MODEL" "$REQUIRED" "trace test"
require_session_tools "$APP"
command -v script >/dev/null 2>&1 || fail "script(1) is not installed (util-linux)"
export HOME=$SESSION_DIR   # the file dialog keeps its recent files here, not in the user's home
EXPECTED=$OUT/trace-expected.txt
"$CLI" trace "$MODEL" >"$EXPECTED" || fail "pelvaro-cli trace $MODEL failed"
[ -s "$EXPECTED" ] || fail "pelvaro-cli trace $MODEL wrote nothing"

click() { xdotool mousemove --window "$WID" "$1" "$2" click 1; sleep 0.3; }
# Up to 30 s: the dialog goes only once the load it started returns.
dialog_is() {   # open | closed
    local i d
    for i in $(seq 300); do
        d=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n1)
        { [ "$1" = open ] && [ -n "$d" ]; } || { [ "$1" = closed ] && [ -z "$d" ]; } && { DIALOG=$d; return 0; }
        sleep 0.1
    done
    fail "$CASE: the file dialog did not $([ "$1" = open ] && echo open || echo close)"
}
load_model() {   # the name typed into the dialog's location field
    click 696 140                                  # Load Model
    dialog_is open
    xdotool windowfocus --sync "$DIALOG"
    # A first key opens the chooser's location field, and what is typed while
    # it opens is lost: one "/", then the whole field replaced by the name.
    xdotool type "/"
    sleep 1
    xdotool key ctrl+a
    xdotool type --delay 20 "$1"
    sleep 0.3
    xdotool key Return
    dialog_is closed
}
# The share of the panel's pixels that are not black (0..1), after Start.
lit_after_start() {
    click 696 28                                   # Start
    sleep 2
    import -window "$WID" "$OUT/trace-$CASE.png" || fail "$CASE: screenshot failed"
    click 696 60                                   # Stop
    convert "$OUT/trace-$CASE.png" -crop 640x480+0+0 +repage -colorspace Gray -threshold 3% -format "%[fx:mean]" info:
}
between() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
# Waits up to 30 s for file $1 to hold the expected trace, byte for byte.
has_the_trace() {
    local i
    for i in $(seq 300); do
        cmp -s "$1" "$EXPECTED" && return 0
        sleep 0.1
    done
    return 1
}

# One session: the window started by the launcher line $2 (run by bash, with
# $APP and $TARGET set), the model named $3 loaded, the model shown, then
# the check $4 on TARGET while the window runs, then Exit.
run_case() {
    CASE=$1
    TARGET=$OUT/trace-$CASE.out
    printf '#!/bin/bash\n%s\n' "$2" >"$SESSION_DIR/launch-$CASE"
    chmod +x "$SESSION_DIR/launch-$CASE"
    export APP TARGET
    start_session "$SESSION_DIR/launch-$CASE" "$OUT/trace-$CASE.log"
    load_model "$3"
    kill -0 "$APPPID" 2>/dev/null || fail "$CASE: the window ended at the load (see $OUT/trace-$CASE.log)"
    local lit
    lit=$(lit_after_start)
    between "$lit" 0.00001 0.01 ||
        fail "$CASE: the panel should show the model at its own scale, a few lit pixels, not the solids; lit share $lit"
    $4 || fail "$CASE: $REASON"
    exit_session "$CASE, see $OUT/trace-$CASE.log"
    stop_process "$XVFB"
    XVFB=
    echo "trace test: $CASE: passed (lit share $lit)"
}
whole_trace() { REASON="$TARGET does not hold the load's whole trace ($EXPECTED)"; has_the_trace "$TARGET"; }
no_trace() {
    sleep 1
    REASON="the terminal received the trace: $(grep -c 'Chunk type' "$TARGET") chunk lines in $TARGET"
    ! grep -q 'Chunk type' "$TARGET"
}
nothing() { return 0; }

run_case file 'exec "$APP" >"$TARGET"' "$MODEL" whole_trace
run_case pipe 'exec "$APP" > >(exec cat >"$TARGET")' "$MODEL" whole_trace
# script(1) gives the program a pseudo-terminal as its standard output and
# copies what arrives there into TARGET.
run_case terminal 'exec script --quiet --return --flush --command "exec \"$APP\"" "$TARGET" </dev/null' "$MODEL" no_trace
run_case closed 'exec "$APP" >&-' "$MODEL" nothing
mkdir -p "$SESSION_DIR/folder"
cp "$MODEL" "$SESSION_DIR/folder/model.3ds"
run_case bare-name-in-current-folder 'cd "$(dirname "$0")/folder" && exec "$APP" >"$TARGET"' model.3ds whole_trace
echo "trace test: passed; screenshots in $OUT"
