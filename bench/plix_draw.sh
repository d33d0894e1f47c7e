#!/usr/bin/env bash
# Times plix-draw on mandelbrot.b and on 10 and 100 copies of it: the time per command
# should stay flat, since drawing is linear in the input.
#   bench/plix_draw.sh [PLIX_DRAW] [CORPUS]
set -eu
draw=${1:-build/plix-draw}
corpus=${2:-$(dirname "$0")/../../shared/bf}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$corpus/mandelbrot.b" "$work/x1.b"
for copy in $(seq 10); do cat "$work/x1.b"; done > "$work/x10.b"
for copy in $(seq 10); do cat "$work/x10.b"; done > "$work/x100.b"
for size in x1 x10 x100; do
  start=$(date +%s%N)
  for round in $(seq 10); do "$draw" "$work/$size.b" > "$work/$size.plix" 2> /dev/null; done
  end=$(date +%s%N)
  lines=$(wc -l < "$work/$size.plix")
  echo "mandelbrot $size: $(( (end - start) / 10000 )) us per drawing, $lines lines"
done
