#!/bin/sh
# Builds the libFuzzer target for the bitmap decoder with clang++ (outside the
# CMake build, which uses g++) and runs it.
#
#   tests/fuzz/run-bmp-fuzzer.sh [SECONDS [OUT_DIR]]     default: 900 s, build-fuzz-bmp/
#
# Seeds: tests/fuzz/bmp_corpus/. New inputs go to OUT_DIR/work, crashes and
# hangs to OUT_DIR/artifacts. Keep what reaches new code in the replayed corpus:
#   OUT_DIR/fuzz_bmp -merge=1 tests/fuzz/bmp_corpus OUT_DIR/work
# and the crashes (minimised with -minimize_crash=1) beside it.
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${1:-900}
out=${2:-$repo/build-fuzz-bmp}
mkdir -p "$out/work" "$out/artifacts"

clang++ -std=c++17 -O1 -g -fno-omit-frame-pointer -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$repo" "$repo/glpanel/BmpDecode.cpp" "$repo/tests/fuzz/fuzz_bmp.cpp" -o "$out/fuzz_bmp"

cd "$out"
exec ./fuzz_bmp -max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/" "$out/work" "$repo/tests/fuzz/bmp_corpus"
