#!/usr/bin/env bash
# Measures what confining the process costs on the path that makes a system call per
# output byte: hanoi (19,090 one-byte writes) and beer on the native engine of the bench
# runner, once confined as plix confines itself and once not; nothing else differs between
# the two commands. Writes results/confine.json, one hyperfine export whose commands are
# named "PROGRAM confined" and "PROGRAM unconfined".
set -euo pipefail
source "$(dirname "$0")/lib.sh"

CONFINE_RUNS="${CONFINE_RUNS:-100}"
runner="$(bench_runner)"
rm -f "$RESULTS_DIR/confine.json"
if [ -z "$runner" ] || ! "$runner" native "$CORPUS_DIR/edge_nocommands.b" confined < /dev/null > /dev/null 2>&1; then
  note "no native engine in a bench runner here: the cost of confinement is not measured"
  exit 0
fi
if ! grep -q '^Seccomp:' /proc/self/status; then
  note "this kernel shows no seccomp mode; the confined runs may not be confined"
fi

commands=()
for name in hanoi beer; do
  program="$(printf '%q' "$CORPUS_DIR/$name.b")"
  for mode in unconfined confined; do
    mode_argument=()
    [ "$mode" = confined ] && mode_argument=(confined)
    "$runner" native "$CORPUS_DIR/$name.b" "${mode_argument[@]}" < /dev/null > "$WORK_DIR/$name.$mode.out"
    expect_same "$name $mode" "$WORK_DIR/$name.$mode.out" "$CORPUS_DIR/$name.out"
    commands+=(--command-name "$name $mode" "$(printf '%q' "$runner") native $program ${mode_argument[*]}")
  done
done
note "timing hanoi and beer confined and unconfined"
hyperfine --style basic -N --warmup "$WARMUP" --runs "$CONFINE_RUNS" \
  --export-json "$RESULTS_DIR/confine.json" "${commands[@]}" >&2
