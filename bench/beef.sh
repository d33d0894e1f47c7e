#!/usr/bin/env bash
# Times Debian's beef once per heavy program, cut off after BEEF_TIMEOUT seconds, and checks
# its output. The runs go in parallel, one core each, before anything else is timed: beef
# is a reference a hundred times off the pace, and one at a time it would take many minutes.
# Writes results/beef.tsv: NAME, then ok SECONDS, timeout, or mismatch. BEEF=0 leaves it
# empty; BEEF=keep keeps the one an earlier run wrote.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

mkdir -p "$RESULTS_DIR" "$WORK_DIR/beef"
# beef does not change with plix, so BEEF=keep reuses the figures of an earlier run.
if [ "$BEEF" = keep ] && [ -s "$RESULTS_DIR/beef.tsv" ]; then exit 0; fi
: > "$RESULTS_DIR/beef.tsv"
[ "$BEEF" != 0 ] || exit 0
command -v beef >/dev/null || fail "beef is not installed (bench/tools.sh installs it)"

time_one() {
  local name="$1" input="$2" base="$WORK_DIR/beef/$1" status=0
  # beef reads a '!' in the source as the start of the input, so it gets the commands only.
  tr -cd '][><.,+-' < "$CORPUS_DIR/$name.b" > "$base.b"
  /usr/bin/time -f %e -o "$base.seconds" \
    timeout "$BEEF_TIMEOUT" beef --store=eof --output-file="$base.out" "$base.b" \
    < "$(input_file "$input")" || status=$?
  if [ "$status" = 124 ]; then
    printf '%s\ttimeout\n' "$name"
  elif [ "$status" != 0 ] || ! cmp -s "$base.out" "$CORPUS_DIR/$name.out"; then
    printf '%s\tmismatch\n' "$name"
  else
    printf '%s\tok\t%s\n' "$name" "$(tail -n 1 "$base.seconds")"
  fi
}

note "timing beef (one run each, in parallel, at most $BEEF_TIMEOUT s)"
mapfile -t programs < <(heavy_programs)
for entry in "${programs[@]}"; do
  read -r name input <<< "$entry"
  time_one "$name" "$input" > "$WORK_DIR/beef/$name.tsv" &
done
wait
for entry in "${programs[@]}"; do
  read -r name _ <<< "$entry"
  cat "$WORK_DIR/beef/$name.tsv"
done > "$RESULTS_DIR/beef.tsv"
