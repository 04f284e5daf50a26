#!/usr/bin/env bash
# Runs every shell block (```sh) of README.md and docs/*.md against a build,
# as a user types it: in an empty folder that holds `build` (the build folder),
# `scripts` (the checkout's scripts) and `models` (the real .3ds files), with
# the build's pelvaro-cli and pelvaro first on PATH. The blocks of one
# document run in order in one folder, so a block may read what an earlier
# one wrote. A block whose fence says `sh no-run: REASON` is listed, not run.
# Every relative link and picture of a page must name a file that exists.
#   run_doc_commands.sh BUILD_DIR SOURCE_DIR [MODELS_DIR] [REQUIRE_MODELS 0|1] [FILE.md ...]
# Exit status: 0 when every block ran, 1 when one failed (its file, line,
# command and output are printed), 2 for a usage error, 77 (skipped) when
# blocks that read models/ found no models folder and REQUIRE_MODELS is 0.
set -u

usage() { echo "usage: run_doc_commands.sh BUILD_DIR SOURCE_DIR [MODELS_DIR] [REQUIRE_MODELS 0|1] [FILE.md ...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
BUILD_DIR=$(cd "$1" 2>/dev/null && pwd) || { echo "run_doc_commands: no build folder at $1" >&2; exit 2; }
SOURCE_DIR=$(cd "$2" 2>/dev/null && pwd) || { echo "run_doc_commands: no checkout at $2" >&2; exit 2; }
MODELS_DIR=${3:-$SOURCE_DIR/../shared/models}
MODELS_NAMED=$MODELS_DIR
REQUIRE_MODELS=${4:-0}
shift $(( $# < 4 ? $# : 4 ))
BLOCK_TIMEOUT=${DOC_COMMANDS_TIMEOUT:-600}

[ -x "$BUILD_DIR/pelvaro-cli" ] || { echo "run_doc_commands: no pelvaro-cli in $BUILD_DIR (build it first)" >&2; exit 2; }
if [ -d "$MODELS_DIR" ]; then MODELS_DIR=$(cd "$MODELS_DIR" && pwd); else MODELS_DIR=; fi

if [ $# -gt 0 ]; then
    DOCS=("$@")
else
    DOCS=("$SOURCE_DIR/README.md")
    for f in "$SOURCE_DIR"/docs/*.md; do [ -e "$f" ] && DOCS+=("$f"); done
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/doc-commands.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
mkdir "$WORK/bin"
for program in pelvaro-cli pelvaro; do
    [ -e "$BUILD_DIR/$program" ] && ln -s "$BUILD_DIR/$program" "$WORK/bin/$program"
done

failed=0 ran=0 skipped_models=0
not_run=()

# run_block DOC LINE FOLDER: runs the block in $WORK/block (its first command
# on LINE of DOC) in FOLDER; on failure prints where and why.
run_block() {
    local doc=$1 line=$2 folder=$3 name
    name=${doc#"$SOURCE_DIR"/}
    # One line of set-up, then the block itself, so that the block's line k
    # is the script's line k + 1 and a failing command can be named by line.
    { printf 'set -Eeo pipefail; trap '\''echo $LINENO > "%s/failed-line"'\'' ERR\n' "$WORK"
      cat "$WORK/block"; } > "$WORK/script"
    rm -f "$WORK/failed-line"
    ( cd "$folder" && PATH="$WORK/bin:$PATH" timeout "$BLOCK_TIMEOUT" bash "$WORK/script" ) \
        > "$WORK/output" 2>&1 < /dev/null
    local status=$?
    ran=$((ran + 1))
    if [ $status -eq 0 ]; then
        echo "ok      $name:$line"
        return
    fi
    failed=$((failed + 1))
    local at=$line
    if [ -s "$WORK/failed-line" ]; then at=$((line + $(cat "$WORK/failed-line") - 2)); fi
    [ $status -eq 124 ] && echo "FAILED  $name:$at: timed out after $BLOCK_TIMEOUT s" \
                        || echo "FAILED  $name:$at: exit status $status"
    echo "  command:"
    if [ -s "$WORK/failed-line" ]; then
        sed -n "$(( $(cat "$WORK/failed-line") - 1 ))p" "$WORK/block" | sed 's/^/    /'
    else
        sed 's/^/    /' "$WORK/block"
    fi
    echo "  output (last 40 lines):"
    tail -n 40 "$WORK/output" | sed 's/^/    /'
}

for doc in "${DOCS[@]}"; do
    [ -r "$doc" ] || { echo "run_doc_commands: cannot read $doc" >&2; exit 2; }
    name=${doc#"$SOURCE_DIR"/}
    folder="$WORK/$(basename "$doc" .md)"
    mkdir -p "$folder"
    ln -s "$BUILD_DIR" "$folder/build"
    ln -s "$SOURCE_DIR/scripts" "$folder/scripts"
    [ -n "$MODELS_DIR" ] && ln -s "$MODELS_DIR" "$folder/models"

    # Every relative link and picture of the page names a file that exists.
    while IFS=: read -r at target; do
        target=${target%%#*}
        [ -z "$target" ] && continue
        if [ ! -e "$(dirname "$doc")/$target" ]; then
            echo "FAILED  $name:$at: the link to $target names no file"
            failed=$((failed + 1))
        fi
    done < <(grep -no '](\([^)]*\))' "$doc" | sed 's/](\(.*\))$/\1/' | grep -v ':[a-z]*://')

    number=0 inside=0 info= start=0
    while IFS= read -r text || [ -n "$text" ]; do
        number=$((number + 1))
        if [ $inside -eq 0 ]; then
            case $text in
                '```'*) inside=1; info=${text#'```'}; start=$((number + 1)); : > "$WORK/block" ;;
            esac
            continue
        fi
        if [ "$text" != '```' ]; then
            printf '%s\n' "$text" >> "$WORK/block"
            continue
        fi
        inside=0
        case $info in
            sh) ;;
            'sh no-run:'*) not_run+=("$name:$start: ${info#'sh no-run: '}"); continue ;;
            sh*) echo "FAILED  $name:$((start - 1)): fence '\`\`\`$info': a shell block is \`\`\`sh or \`\`\`sh no-run: REASON"
                 failed=$((failed + 1)); continue ;;
            *) continue ;;
        esac
        if grep -q 'models/' "$WORK/block" && [ -z "$MODELS_DIR" ]; then
            if [ "$REQUIRE_MODELS" = 1 ]; then
                echo "FAILED  $name:$start: needs the real .3ds files, and there are none at $MODELS_NAMED (CMake cache: PELVARO_MODELS_DIR)"
                failed=$((failed + 1))
            else
                echo "skipped $name:$start: needs the real .3ds files, and there are none at $MODELS_NAMED (CMake cache: PELVARO_MODELS_DIR)"
                skipped_models=$((skipped_models + 1))
            fi
            continue
        fi
        run_block "$doc" "$start" "$folder"
    done < "$doc"
    if [ $inside -eq 1 ]; then
        echo "FAILED  $name:$((start - 1)): a fence that is never closed"
        failed=$((failed + 1))
    fi
done

if [ ${#not_run[@]} -gt 0 ]; then
    echo "not run (as their fences say):"
    printf '  %s\n' "${not_run[@]}"
fi
echo "$ran block(s) ran, $failed failed, ${#not_run[@]} not run, $skipped_models skipped for want of models"
[ $failed -eq 0 ] || exit 1
[ $skipped_models -eq 0 ] || exit 77
exit 0
