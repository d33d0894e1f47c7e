#!/usr/bin/env bash
# Times the contenders of every heavy program side by side with hyperfine, whole process,
# in ROUNDS rounds; exports results/NAME.roundK.json for every round.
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
  # The machine's speed drifts over seconds, and hyperfine times one command after the
  # other: in rounds that take turns, each contender meets the same drift, and the median
  # of its round medians is what the report compares.
  rm -f "$RESULTS_DIR/$name".round*.json
  for round in $(seq 1 "$ROUNDS"); do
    hyperfine --style basic "${options[@]}" --warmup "$WARMUP" --runs "$(runs_per_round)" \
      --export-json "$RESULTS_DIR/$name.round$round.json" \
      "${commands[@]}" >&2
  done
done 3< <(heavy_programs)
