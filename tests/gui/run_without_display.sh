#!/bin/sh
# pelvaro where no window can open: with DISPLAY unset, and with DISPLAY
# naming a display no server answers, it writes one line on standard error
# that names the DISPLAY problem and points to pelvaro-cli, nothing on
# standard output, and ends with status 1.
#   run_without_display.sh <path to pelvaro>
set -u
APP=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "without display: $*" >&2; failures=$((failures + 1)); }

# A display number with no server: no socket and no lock file for it.
n=4321
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done

# case: the environment's DISPLAY (empty: unset), and what the line must name
check() {
    if [ -z "$1" ]; then
        env -u DISPLAY -u WAYLAND_DISPLAY "$APP" >"$WORK/out" 2>"$WORK/err"
    else
        env -u WAYLAND_DISPLAY DISPLAY="$1" "$APP" >"$WORK/out" 2>"$WORK/err"
    fi
    status=$?
    line=$(cat "$WORK/err")
    [ "$status" -eq 1 ] || fail "DISPLAY '$1': exit status $status, not 1 ($line)"
    [ ! -s "$WORK/out" ] || fail "DISPLAY '$1': wrote to standard output: $(cat "$WORK/out")"
    [ "$(wc -l <"$WORK/err")" -eq 1 ] || fail "DISPLAY '$1': not one line on standard error: $line"
    for word in "$2" DISPLAY pelvaro-cli; do
        case "$line" in *"$word"*) ;; *) fail "DISPLAY '$1': the line does not name '$word': $line" ;; esac
    done
    echo "DISPLAY '$1': $line"
}
check "" "DISPLAY is not set"
check ":$n" "\":$n\""
[ "$failures" -eq 0 ] || exit 1
echo "without display: passed"
