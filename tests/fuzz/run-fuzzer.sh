#!/bin/sh
# Builds the libFuzzer target for T3DSReader::Load with clang++ (outside the
# CMake build, which uses g++) and runs it.
#
#   tests/fuzz/run-fuzzer.sh [SECONDS [OUT_DIR]]     default: 900 s, build-fuzz/
#
# Seeds: tests/fuzz/corpus/ and, when present, the real files of
# PELVARO_MODELS_DIR (default ../shared/models beside the checkout), read in
# place. New inputs go to OUT_DIR/work, crashes and hangs to OUT_DIR/artifacts;
# keep those (minimised with -minimize_crash=1) in tests/fuzz/corpus/, and the
# inputs that reach new code in tests/fuzz/corpus/coverage/:
#   ./fuzz_load3ds -merge=1 -use_counters=0 NEW_DIR tests/fuzz/corpus OUT_DIR/work
# Inputs are capped at 4 KiB: every chunk kind fits, and lists that read on
# through each other cost the square of an input's size.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-900}
out=${2:-$repo/build-fuzz}
models=${PELVARO_MODELS_DIR:-$repo/../shared/models}
mkdir -p "$out/work" "$out/artifacts"

# The reader and the engine core's mesh code, as the CMake build lists them.
sources=$(sed -e '/^#/d' -e '/^[[:space:]]*$/d' -e "s|^|$repo/|" "$repo/tests/fuzz/load3ds-sources.txt")
# The read bound's floor is 0 here: a small input that reads on through itself
# stops at 16 times its size instead of reading a megabyte and tracing forty.
# Real files read about once, so the floor never decides anything for them
# (the replay in the CMake build keeps the floor of the shipped reader). The
# trace's number formatting is left out of the coverage feedback.
# shellcheck disable=SC2086
clang++ -std=c++17 -O2 -g -ffp-contract=off -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -fsanitize-coverage-ignorelist="$repo/tests/fuzz/coverage-ignore.txt" -DPELVARO_FUZZING_READ_BOUND_FLOOR=0 \
    -I"$repo" $sources "$repo/tests/fuzz/fuzz_load3ds.cpp" -o "$out/fuzz_load3ds"

seeds="$repo/tests/fuzz/corpus"
[ -d "$models" ] && seeds="$seeds $models"
cd "$out"
# shellcheck disable=SC2086
exec ./fuzz_load3ds -jobs=1 -workers=1 -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/" "$out/work" $seeds
