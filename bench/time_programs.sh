#!/usr/bin/env bash
# Times the contenders of every heavy program side by side with hyperfine, whole process;
# exports results/NAME.json and results/NAME.csv.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

mkdir -p "$RESULTS_DIR"
# The list comes in on descriptor 3, so nothing run in the loop can swallow it from stdin.
while read -r name input <&3; do
  note "timing $name"
  # hyperfine gives its commands /dev/null as stdin. Programs without input run with no
  # shell at all, which keeps the few-millisecond ones exact; the others need a shell for
  # the redirect, and hyperfine subtracts the shell's own start-up.
  options=(-N)
  redirect=""
  if [ "$input" != - ]; then
    options=()
    redirect=" < $(printf '%q' "$(input_file "$input")")"
  fi
  commands=()
  for contender in $(contenders); do
    commands+=(--command-name "$contender" "$(contender_command "$contender" "$name")$redirect")
  done
  hyperfine --style basic "${options[@]}" --warmup "$WARMUP" --runs "$RUNS" \
    --export-json "$RESULTS_DIR/$name.json" --export-csv "$RESULTS_DIR/$name.csv" \
    "${commands[@]}" >&2
done 3< <(heavy_programs)
