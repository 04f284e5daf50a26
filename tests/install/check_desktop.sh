#!/usr/bin/env bash
# The desktop files of an installed Pelvaro, checked as the desktop uses them:
# - the shared-mime-info package, merged into a MIME database of its own with
#   Debian's freedesktop.org.xml: GIO (what file managers ask) names every
#   real .3ds model image/x-3ds, by name and, without its name, by its bytes;
#   a console ROM named .3ds and a text file named .3ds are not models;
# - the thumbnailer: its Exec line run as a thumbnailer runs it (%i, %o, %s
#   substituted and shell-quoted) on real models at 128 and 256 pixels, one
#   with a space in its name: a PNG of the size asked for, 4:3, neither empty
#   nor a sliver (a flat plane seen edge on, as the front view showed it, is
#   a line 6 pixels high at 128);
# - the AppStream metainfo: valid for appstreamcli, its launchable installed;
# - bash completion: pelvaro-cli's commands, options, option values and file
#   names, from the completion function itself.
# Usage: check_desktop.sh PREFIX MODELS_DIR REQUIRE_MODELS(0|1) WORK_DIR
set -uo pipefail
prefix=$1
models=$2
require=$3
work=$4
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
export PATH="$prefix/bin:/usr/bin:/bin"

real=()
for f in "$models"/*.3ds "$models"/*.3DS; do
    [ -f "$f" ] && [ "$(head -c 2 "$f")" = MM ] && real+=("$f")
done
if [ ${#real[@]} -eq 0 ]; then
    [ "$require" = 1 ] && fail "no real .3ds files in $models (CMake cache: PELVARO_MODELS_DIR)"
    echo "note: no real .3ds files in $models (CMake cache: PELVARO_MODELS_DIR): the MIME and thumbnail checks on them are skipped"
fi

# ---- MIME type -------------------------------------------------------------
mime="$work/xdg/mime"
mkdir -p "$mime/packages"
cp /usr/share/mime/packages/freedesktop.org.xml "$prefix/share/mime/packages/pelvaro.xml" "$mime/packages/"
XDG_DATA_DIRS="$work/xdg" update-mime-database "$mime" >"$work/mime.log" 2>&1 || fail "update-mime-database: $(cat "$work/mime.log")"
[ ! -s "$work/mime.log" ] || fail "update-mime-database warned: $(cat "$work/mime.log")"
# The database's magic: ours outranks the ROM's, which shares the glob.
model_priority=$(grep -a '^\[[0-9]*:image/x-3ds\]' "$mime/magic" | sed 's/^\[\([0-9]*\):.*/\1/' | sort -n | tail -n 1)
rom_priority=$(grep -a '^\[[0-9]*:application/x-nintendo-3ds-rom\]' "$mime/magic" | sed 's/^\[\([0-9]*\):.*/\1/')
[ "${model_priority:-0}" -gt "${rom_priority:-0}" ] ||
    fail "the model magic's priority ${model_priority:-none} does not outrank the ROM's ${rom_priority:-none}"
content_type() {
    XDG_DATA_HOME="$work/xdg-home" XDG_DATA_DIRS="$work/xdg" gio info -a standard::content-type "$1" 2>&1 |
        sed -n 's/^ *standard::content-type: //p'
}
mkdir -p "$work/typed"
for f in "${real[@]}"; do
    name=$(basename "$f")
    cp "$f" "$work/typed/$name"
    cp "$f" "$work/typed/${name%.*}"                 # no name to go by: the bytes alone
    for typed in "$work/typed/$name" "$work/typed/${name%.*}"; do
        got=$(content_type "$typed")
        [ "$got" = image/x-3ds ] || fail "$(basename "$typed") is $got, not image/x-3ds"
    done
done
{ head -c 256 /dev/zero; printf NCSD; head -c 252 /dev/zero; } >"$work/typed/game.3ds"
printf 'not a model\n' >"$work/typed/notes.3ds"
for f in game.3ds notes.3ds; do
    got=$(content_type "$work/typed/$f")
    [ "$got" != image/x-3ds ] || fail "$f (no 3D Studio main chunk) is taken for a model"
done
echo "MIME: magic priority $model_priority over the ROM's $rom_priority; ${#real[@]} real models are image/x-3ds by name and by their bytes; a ROM is $(content_type "$work/typed/game.3ds")"

# ---- thumbnailer -------------------------------------------------------------
thumbnailer="$prefix/share/thumbnailers/pelvaro.thumbnailer"
grep -qx 'MimeType=image/x-3ds;' "$thumbnailer" || fail "the thumbnailer names no image/x-3ds"
try=$(sed -n 's/^TryExec=//p' "$thumbnailer")
command -v "$try" >/dev/null || fail "the thumbnailer's TryExec '$try' is not on PATH"
exec_line=$(sed -n 's/^Exec=//p' "$thumbnailer")
thumbnail() {   # input, output, size: the Exec line with its fields filled in, as a thumbnailer does
    local command=${exec_line//%i/$(printf %q "$1")}
    command=${command//%o/$(printf %q "$2")}
    command=${command//%s/$3}
    (cd "$work" && eval "$command") >"$work/thumbnailer.log" 2>&1
}
mkdir -p "$work/thumbs"
if [ ${#real[@]} -gt 0 ]; then
    cp "${real[0]}" "$work/thumbs/a model with spaces.3ds"
    inputs=("$work/thumbs/a model with spaces.3ds" "${real[@]}")
    for size in 128 256; do
        want="$size x $((size * 3 / 4))"
        for f in "${inputs[@]}"; do
            out="$work/thumbs/$(basename "$f").$size.png"
            thumbnail "$f" "$out" "$size" || { fail "thumbnailer on $(basename "$f"): $(cat "$work/thumbnailer.log")"; continue; }
            got=$(identify -format '%w x %h' "$out" 2>&1)
            [ "$got" = "$want" ] || fail "thumbnail of $(basename "$f") at $size is $got, not $want"
            # Neither empty nor a sliver: 2 % of it lit at least, and the lit
            # area at least a fifth of the picture's height each way.
            read -r lit w h _ < <(convert "$out" -colorspace Gray -threshold 3% -format '%[fx:mean] %@' info: | tr 'x+' '  ')
            awk -v v="$lit" -v w="$w" -v h="$h" -v least="$((size * 3 / 4 / 5))" \
                'BEGIN { exit !(v >= 0.02 && w >= least && h >= least) }' ||
                fail "thumbnail of $(basename "$f") at $size is empty or a sliver: lit share $lit, lit area $w x $h pixels"
        done
    done
    echo "thumbnails: ${#inputs[@]} models at 128 and 256 pixels ($(stat -c %s "$work/thumbs/a model with spaces.3ds.128.png") bytes at 128)"
fi

# ---- AppStream ---------------------------------------------------------------
metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || fail "no metainfo under share/metainfo"
for m in "${metainfo[@]}"; do
    appstreamcli validate --no-net --explain "$m" >"$work/appstream.log" 2>&1 ||
        fail "appstreamcli validate $(basename "$m"): $(cat "$work/appstream.log")"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$m")
    [ -f "$prefix/share/applications/$launchable" ] || fail "$(basename "$m") launches '$launchable', which is not installed"
done
echo "AppStream: $(tail -n 1 "$work/appstream.log")"

# ---- bash completion ---------------------------------------------------------
completion="$prefix/share/bash-completion/completions/pelvaro-cli"
mkdir -p "$work/files/folder"
touch "$work/files/model.3ds" "$work/files/old.json"
cases=(
    "|bench render report suite trace validate worker"
    "ren|render"
    "bench --lay|--layout"
    "bench --layout |1000 10 1"
    "bench --layout = |1000 10 1"
    "render --shading |none flat gouraud"
    "bench --solid |tetrahedron cube octahedron dodecahedron icosahedron"
    "render --draw |per-face batched arrays front-to-back"
    "bench --model |folder model.3ds old.json"
    "render --out mo|model.3ds"
    "bench --compare o|old.json"
    "trace f|folder"
    "bench --frames |"
    "render --color |"
    "bench --label |"
    "report o|old.json"
    "report --baseline o|old.json"
    "report --out mo|model.3ds"
    "suite --export-markdown o|old.json"
)
for c in "${cases[@]}"; do
    line=${c%%|*}
    want=${c#*|}
    got=$(cd "$work/files" && bash -c '
        source "$1"
        read -r -a COMP_WORDS <<<"pelvaro-cli $2"
        [[ $2 == *" " || -z $2 ]] && COMP_WORDS+=("")
        COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
        complete -p pelvaro-cli >/dev/null && _pelvaro_cli
        printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$completion" "$line")
    [ "$got" = "$(tr ' ' '\n' <<<"$want" | sort | tr '\n' ' ')" ] ||
        fail "completion of 'pelvaro-cli $line': got '$got', want '$want'"
done
echo "bash completion: ${#cases[@]} cases"
[ "$failures" -eq 0 ]
