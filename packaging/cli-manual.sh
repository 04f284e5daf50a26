#!/bin/sh
# Writes the help2man include file of pelvaro-cli(1): a COMMANDS section with
# every subcommand's own --help (what it measures, its options and exit
# statuses) and an EXIT STATUS section. The subcommands are read from the
# program's own --help, so a new command appears without editing this file.
# Usage: cli-manual.sh FIXED.h2m OUT.h2m   (pelvaro-cli must be on PATH)
set -eu
fixed=$1
out=$2
tmp="$out.tmp"
commands=$(pelvaro-cli --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}')
[ -n "$commands" ] || { echo "cli-manual.sh: pelvaro-cli --help lists no subcommands" >&2; exit 1; }
{
    cat "$fixed"
    printf '[COMMANDS]\n'
    for c in $commands; do
        printf '.SS "pelvaro-cli %s"\n.nf\n' "$c"
        # roff: a leading dot or quote would be read as a request; backslashes escape.
        pelvaro-cli "$c" --help | sed -e 's/\\/\\e/g' -e "s/^\([.']\)/\\\\\&\1/"
        printf '.fi\n'
    done
} > "$tmp"
mv "$tmp" "$out"
