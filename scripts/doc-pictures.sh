#!/usr/bin/env bash
# Makes every picture in docs/ from a build, so that each picture's making is
# written down here:
#   doc-pictures.sh <build folder> [models folder]
# The models folder (default ../shared/models beside the checkout, or
# PELVARO_MODELS_DIR) holds the real .3ds files of the fitted pictures. The
# rendered pictures are the engine's exact output and come out the same bits
# on every run; the plots and the report's chart show timings of the moment,
# and the window's screenshots its gauges and rate, which move with the
# machine. Takes about five minutes, most of it the default suite; run it on a
# quiet machine and say the load (printed at the start and the end) where a
# plot is quoted.
set -euo pipefail

[ $# -ge 1 ] || { echo "usage: doc-pictures.sh <build folder> [models folder]" >&2; exit 2; }
BUILD=$(cd "$1" && pwd)
CHECKOUT=$(cd "$(dirname "$0")/.." && pwd)
MODELS=${2:-${PELVARO_MODELS_DIR:-$CHECKOUT/../shared/models}}
DOCS=$CHECKOUT/docs
CLI=$BUILD/pelvaro-cli
for program in "$CLI" "$BUILD/pelvaro"; do
    [ -x "$program" ] || { echo "doc-pictures: no $program (build it first)" >&2; exit 1; }
done
for model in apollo jeep1 fels; do
    [ -r "$MODELS/$model.3ds" ] || { echo "doc-pictures: no $MODELS/$model.3ds (give the models folder)" >&2; exit 1; }
done
SCRATCH=$(mktemp -d)
trap 'rm -rf "$SCRATCH"' EXIT
echo "doc-pictures: $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

# The scenes, as render draws them (measuring.md).
"$CLI" render --out "$DOCS/startup.png"
"$CLI" render --layout 1000 --shading gouraud --out "$DOCS/thousand-gouraud.png"
"$CLI" render --text "Pelvaro 3D engine" --out "$DOCS/render-text.png"
for model in apollo jeep1 fels; do
    "$CLI" render --model "$MODELS/$model.3ds" --fit --shading gouraud --frame 20 --out "$DOCS/fit-$model.png"
done

# The plots: one bench run and the default suite (measuring.md).
"$CLI" bench --layout 1000 --rotate --plot "$DOCS/bench-plot.png" > /dev/null
"$CLI" suite --plot "$DOCS/suite-plot.png" > /dev/null

# report's chart of three quick suites, one per drawing path, as
# measuring.md's report example makes it.
for draw in per-face batched arrays; do
    "$CLI" suite --quick --repeat 3 --draw $draw --label $draw --out "$SCRATCH/$draw.json" > /dev/null
done
"$CLI" report "$SCRATCH/per-face.json" "$SCRATCH/batched.json" "$SCRATCH/arrays.json" \
    --out "$DOCS/report-suites.png" > /dev/null

# The window under a private Xvfb (desktop.md, and the README's picture).
"$CHECKOUT/scripts/window-screenshot.sh" "$BUILD/pelvaro" "$DOCS/window-10-objects.png"
"$CHECKOUT/scripts/window-screenshot.sh" "$BUILD/pelvaro" "$DOCS/window-1000-objects.png" 0 2 2

echo "doc-pictures: done $(date -u '+%H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"
