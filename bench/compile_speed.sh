#!/usr/bin/env bash
# Compiling speed: generated programs of about 10^5 and 10^6 commands, copy and multiply
# loops inside one loop on a zero cell, which never runs, so that a run is start-up,
# reading and compiling (native code included for the native engine). Both engines, and
# the empty program for the start-up to subtract; exports results/compile.roundK.json,
# command names "ENGINE COMMANDS" (COMMANDS 0 for the empty program).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# A run takes a few milliseconds, in which the machine's noise is large: more runs than
# elsewhere steady the median. The figure is a difference of two commands' times, so they
# take turns in rounds, as the heavy programs do, and meet the same drift of the machine.
COMPILE_RUNS="${COMPILE_RUNS:-40}"
COMPILE_ROUNDS="${COMPILE_ROUNDS:-8}"
runner="$(bench_runner)"
if [ -z "$runner" ]; then
  note "no bench runner in this tree: compiling speed is not measured"
  exit 0
fi
programs="$WORK_DIR/compile"
mkdir -p "$programs" "$RESULTS_DIR"
# Seven copy and multiply loops, 72 commands, ending where they began.
block='[->+>+<<]>>[-<<+>>]<[->+++<]>[-<+>]<<[->>>++<<<]>>>[-<<<+>>>]<<<>[-<+>]<'
: > "$programs/0.b"
commands=()
for engine in native portable; do
  commands+=(--command-name "$engine 0" "$(printf '%q %s %q' "$runner" "$engine" "$programs/0.b")")
done
for size in 100000 1000000; do
  awk -v block="$block" -v size="$size" 'BEGIN {
    copies = int((size - 2 + length(block) - 1) / length(block))
    printf "["; for (i = 0; i < copies; i++) printf "%s", block; print "]" }' > "$programs/$size.b"
  count="$(tr -cd '][><.,+-' < "$programs/$size.b" | wc -c)"
  mv "$programs/$size.b" "$programs/$count.b"
  for engine in native portable; do
    commands+=(--command-name "$engine $count" "$(printf '%q %s %q' "$runner" "$engine" "$programs/$count.b")")
  done
done
note "timing compiling speed"
rm -f "$RESULTS_DIR"/compile.json "$RESULTS_DIR"/compile.round*.json
runs=$((COMPILE_RUNS / COMPILE_ROUNDS))
for round in $(seq 1 "$COMPILE_ROUNDS"); do
  hyperfine --style basic -N --warmup "$WARMUP" --runs "$((runs < 1 ? 1 : runs))" \
    --export-json "$RESULTS_DIR/compile.round$round.json" "${commands[@]}" >&2
done
