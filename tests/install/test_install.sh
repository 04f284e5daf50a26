#!/usr/bin/env bash
# Installs Pelvaro into a temporary prefix and builds its Debian package, then
# checks what a user gets: the installed programs run from there (not from the
# build folder), the manual pages open, the desktop entry validates, nothing
# installed names the build or source folder, and the package's control data
# names its dependencies and lists the installed files.
# Usage: test_install.sh BUILD_DIR SOURCE_DIR [plain|instrumented]
set -euo pipefail
build=$1
source=$2
instrumented=$([ "${3:-plain}" = instrumented ] && echo 1 || echo 0)
models=${4:-}
require_models=${5:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

files=(bin/pelvaro bin/pelvaro-cli share/applications/pelvaro.desktop
       share/icons/hicolor/128x128/apps/pelvaro.png share/man/man1/pelvaro.1 share/man/man1/pelvaro-cli.1
       share/mime/packages/pelvaro.xml share/thumbnailers/pelvaro.thumbnailer
       share/metainfo/io.pelvaro.Pelvaro.metainfo.xml share/bash-completion/completions/pelvaro-cli)
for f in "${files[@]}"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
done

# The installed programs, from another folder, with the build folder nowhere on PATH.
cd "$work"
export PATH="$prefix/bin:/usr/bin:/bin"
pelvaro-cli --help >"$work/help.txt" || fail "pelvaro-cli --help exited $?"
grep -q "bench" "$work/help.txt" || fail "pelvaro-cli --help lists no bench command"
if pelvaro-cli bench --frames 10 >"$work/bench.txt" 2>&1; then
    grep -q "^fps:" "$work/bench.txt" || fail "installed bench printed no fps line: $(cat "$work/bench.txt")"
else
    fail "installed pelvaro-cli bench --frames 10 failed: $(cat "$work/bench.txt")"
fi

# Each page opens, and pelvaro-cli's says what every command does and how it exits.
for page in pelvaro pelvaro-cli; do
    MANWIDTH=100 man -l "$prefix/share/man/man1/$page.1" >"$work/$page.txt" 2>"$work/$page.err" ||
        fail "man -l $page.1: $(cat "$work/$page.err")"
    [ ! -s "$work/$page.err" ] || fail "man -l $page.1 warned: $(cat "$work/$page.err")"
    grep -q "EXIT STATUS" "$work/$page.txt" || fail "$page(1) has no EXIT STATUS section"
done
for command in $(pelvaro-cli --help | awk '/^Subcommands:/ {on = 1; next} on && /^  [a-z]/ {print $1}'); do
    grep -q "pelvaro-cli $command\$" "$work/pelvaro-cli.txt" || fail "pelvaro-cli(1) has no section for '$command'"
done

desktop-file-validate "$prefix/share/applications/pelvaro.desktop" || fail "the desktop entry does not validate"
mkdir -p "$work/desktop"
"$(dirname "$0")/check_desktop.sh" "$prefix" "$models" "$require_models" "$work/desktop" ||
    fail "the desktop files do not work as installed (above)"

# A program built with AddressSanitizer and UndefinedBehaviorSanitizer names
# every source file in its reports (the compiler does not remap those names),
# so that check applies to the plain build only.
if [ "$instrumented" = 1 ]; then
    echo "note: sanitizer build: its programs name their source files by design; the folder check is for the plain build"
elif grep -rlF -e "$build" -e "$source" "$prefix" >"$work/refs.txt"; then
    fail "installed files name the build or source folder: $(tr '\n' ' ' <"$work/refs.txt")"
fi

# The package: dependencies read from the binaries, and the same files.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1) ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/package/pelvaro_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libfltk1.3 libegl1 libfreetype6 libfontconfig1 fonts-liberation; do
    [[ "$depends" == *"$lib"* ]] || fail "package Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in "${files[@]}"; do
    [[ "$contents" == *"./usr/$f"* ]] || fail "package does not hold /usr/$f"
done

echo "installed size: $(du -sk "$prefix" | cut -f1) KiB; package: $(stat -c %s "$deb") bytes"
echo "Depends: $depends"
[ "$failures" -eq 0 ] || exit 1
echo "install and package: all checks passed"
