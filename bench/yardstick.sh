#!/usr/bin/env bash
# Builds the "naive compiled" yardsticks of every heavy program: one C statement per
# command (naive_c.awk), compiled with gcc -O2; NAME without flushing (N), NAME.flushed
# with fflush after every putchar and getchar (N_f).
set -euo pipefail
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK_DIR/naive"
compilers=()
# The list comes in on descriptor 3, so nothing run in the loop can swallow it from stdin.
while read -r name _ <&3; do
  awk -f "$BENCH_DIR/naive_c.awk" "$CORPUS_DIR/$name.b" > "$WORK_DIR/naive/$name.c"
  awk -v flush=1 -f "$BENCH_DIR/naive_c.awk" "$CORPUS_DIR/$name.b" > "$WORK_DIR/naive/$name.flushed.c"
  # The compilations are independent, and hanoi's alone takes seconds.
  gcc -O2 -o "$WORK_DIR/naive/$name" "$WORK_DIR/naive/$name.c" &
  compilers+=($!)
  gcc -O2 -o "$WORK_DIR/naive/$name.flushed" "$WORK_DIR/naive/$name.flushed.c" &
  compilers+=($!)
done 3< <(heavy_programs)
for compiler in "${compilers[@]}"; do
  wait "$compiler" || fail "gcc failed on a yardstick program"
done
