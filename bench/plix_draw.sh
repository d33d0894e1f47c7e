#!/usr/bin/env bash
# Times plix-draw on mandelbrot.b and on 10 and 100 copies of it: the time per command
# should stay flat, since drawing is linear in the input. Exports results/plix_draw.json,
# its commands named after the inputs in draw_inputs/ (x1, x10, x100).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

inputs="$WORK_DIR/draw_inputs"
mkdir -p "$inputs" "$RESULTS_DIR"
cp "$CORPUS_DIR/mandelbrot.b" "$inputs/x1.b"
for copy in $(seq 10); do cat "$inputs/x1.b"; done > "$inputs/x10.b"
for copy in $(seq 10); do cat "$inputs/x10.b"; done > "$inputs/x100.b"
commands=()
for size in x1 x10 x100; do
  "$PLIX_DRAW" "$inputs/$size.b" > "$inputs/$size.plix"
  commands+=(--command-name "$size" "$(printf '%q %q' "$PLIX_DRAW" "$inputs/$size.b")")
done
note "timing plix-draw"
hyperfine --style basic -N --warmup "$WARMUP" --runs "$RUNS" --export-json "$RESULTS_DIR/plix_draw.json" \
  "${commands[@]}" >&2
