# Sourced by the window's scripts (tests/gui/*.sh, scripts/window-screenshot.sh).
# start_session APP LOG starts a private Xvfb at 1024 x 768 x 24, sets DISPLAY,
# runs APP on it with its output in LOG, and sets APPPID and WID (the form's
# window). The EXIT trap ends both and removes SESSION_DIR, a scratch folder.
# The caller defines fail.
SESSION_DIR=$(mktemp -d)
# require_session_tools APP fails unless the session's tools (Xvfb, xdotool,
# ImageMagick) and the program APP are there.
require_session_tools() {
    local tool
    for tool in Xvfb xdotool import convert; do
        command -v $tool >/dev/null 2>&1 || fail "$tool is not installed (scripts/install-deps.sh)"
    done
    [ -x "$1" ] || fail "no program at $1"
}
# require_model FILE REQUIRED NAME: without the real .3ds file FILE the test
# is skipped (exit 77, the tests' skip status), or fails when REQUIRED is 1.
require_model() {
    [ -r "$1" ] && return 0
    [ "$2" = 1 ] && fail "no real .3ds file at $1 (CMake cache: PELVARO_MODELS_DIR)"
    echo "$3: skipped: no real .3ds file at $1 (CMake cache: PELVARO_MODELS_DIR)"
    exit 77
}
XVFB=
APPPID=
# Ends process $1 with SIGTERM and waits until it is gone (SIGKILL after 10 s).
stop_process() {
    kill "$1" 2>/dev/null || return 0
    for i in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}
# The server is waited for: while one is still shutting down, the next
# session's server often takes the same display number, and after its first
# reset it could refuse every client (4 of 20 such sessions here).
end_session() {
    [ -n "$APPPID" ] && stop_process "$APPPID"
    [ -n "$XVFB" ] && stop_process "$XVFB"
    rm -rf "$SESSION_DIR"
}
trap end_session EXIT

start_session() {
    # Xvfb chooses a free display number and writes it to fd 3. Servers that
    # start at the same moment can pick the same number and one of them ends:
    # a server is kept only once it answers.
    for attempt in 1 2 3 4 5; do
        rm -f "$SESSION_DIR/display"
        # -noreset: no server reset each time its last client leaves (the
        # check below is such a client); the program connects to the server
        # as it started.
        Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$SESSION_DIR/display" >/dev/null 2>&1 &
        XVFB=$!
        for i in $(seq 100); do [ -s "$SESSION_DIR/display" ] && break; sleep 0.1; done
        if [ -s "$SESSION_DIR/display" ]; then
            DISPLAY=:$(head -n1 "$SESSION_DIR/display")
            export DISPLAY
            sleep 0.2
            kill -0 "$XVFB" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1 && break
        fi
        stop_process "$XVFB"
        XVFB=
    done
    [ -n "$XVFB" ] || fail "Xvfb did not start"
    "$1" >"$2" 2>&1 &
    APPPID=$!
    WID=
    for i in $(seq 300); do   # a loaded machine may take seconds to show it
        WID=$(xdotool search --onlyvisible --name "^Pelvaro test application$" 2>/dev/null | head -n1)
        [ -n "$WID" ] && break
        sleep 0.1
    done
    if [ -z "$WID" ]; then
        kill -0 "$APPPID" 2>/dev/null && fail "the window did not appear on $DISPLAY in 30 s"
        fail "the program ended before its window appeared on $DISPLAY: $(tail -n 3 "$2" | tr '\n' ' ')"
    fi
}

# Presses Exit (the form's button at 696, 92), waits up to 10 s for the
# program to end and fails unless it ended with status 0; APPPID is cleared.
exit_session() {
    xdotool mousemove --window "$WID" 696 92 click 1
    for i in $(seq 100); do kill -0 "$APPPID" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$APPPID" 2>/dev/null && fail "Exit did not end the program"
    local status=0
    wait "$APPPID" || status=$?
    APPPID=
    [ "$status" -eq 0 ] || fail "exit status $status after Exit${1:+ ($1)}"
}
