#!/usr/bin/env bash
# Measures what writing every output byte on its own costs. For each heavy program with at
# least FLUSH_MIN_BYTES output bytes: the native engine alone (plix_bench_runner) with its
# output flushed byte by byte as plix does, and collected into one write at the end; and a
# program that does nothing but as many one-byte writes, which no implementation that
# flushes every byte can go under. Exports results/NAME.flush.json.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

runner="$(bench_runner)"
rm -f "$RESULTS_DIR"/*.flush.json
if [ -z "$runner" ] || ! "$runner" native "$CORPUS_DIR/edge_nocommands.b" < /dev/null > /dev/null 2>&1; then
  note "no native engine in a bench runner here: the cost of flushing is not measured"
  exit 0
fi
writes="$WORK_DIR/naive/single_byte_writes"
gcc -O2 -o "$writes" "$BENCH_DIR/single_byte_writes.c"

# The list comes in on descriptor 3, so nothing run in the loop can swallow it from stdin.
while read -r name input <&3; do
  bytes="$(wc -c < "$CORPUS_DIR/$name.out")"
  [ "$bytes" -ge "$FLUSH_MIN_BYTES" ] || continue
  note "timing the output of $name"
  program="$(printf '%q' "$CORPUS_DIR/$name.b")"
  redirect=" < $(printf '%q' "$(input_file "$input")")"
  hyperfine --style basic --warmup "$WARMUP" --runs "$RUNS" --export-json "$RESULTS_DIR/$name.flush.json" \
    --command-name flushed "$(printf '%q' "$runner") native $program$redirect" \
    --command-name buffered "$(printf '%q' "$runner") native $program buffered$redirect" \
    --command-name writes "$(printf '%q' "$writes") $bytes" >&2
done 3< <(heavy_programs)
