#!/usr/bin/env bash
# Translator and robustness benchmarks on generated pictures (serpentine.awk, independent of
# plix-draw): load+walk (debug mode to /dev/null) and load+walk+compile+run (run mode; the
# pictures hold only + and -, so a run prints nothing and cannot fail), timed and with its
# peak memory; and start-up against /bin/true. Exports results/NAME.MODE.json with
# results/NAME.MODE.peak_kib beside it, and results/startup.json.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

PICTURES="$WORK_DIR/generated"
mkdir -p "$PICTURES" "$RESULTS_DIR"
rm -f "$RESULTS_DIR"/*.debug.json "$RESULTS_DIR"/*.run.json "$RESULTS_DIR"/*.peak_kib

# make_picture NAME WIDTH LINES DIGITS: writes NAME.plix and NAME.count (its command count).
make_picture() {
  awk -v width="$2" -v rows="$3" -v digits="$4" -v count_file="$PICTURES/$1.count" \
    -f "$BENCH_DIR/serpentine.awk" > "$PICTURES/$1.plix"
}

# Fails unless the picture's path translates to its expected number of + and - and ends
# normally (a layout error would add its report to the text).
verify_picture() {
  local picture="$PICTURES/$1.plix" expected total signs
  expected="$(cat "$PICTURES/$1.count")"
  total="$("$PLIX" "$picture" x | wc -c)"
  signs="$("$PLIX" "$picture" x | tr -cd '+-' | wc -c)"
  [ "$total" = "$expected" ] && [ "$signs" = "$expected" ] ||
    fail "$1.plix translates to $total characters ($signs of them + or -), expected $expected"
}

# measure NAME RUNS: each mode timed, and the peak memory of one run in KiB.
measure() {
  local name="$1" runs="$2" picture="$PICTURES/$1.plix" mode
  for mode in debug run; do
    local arguments=("$picture")
    [ "$mode" = debug ] && arguments+=(x)
    note "timing $name ($mode mode)"
    hyperfine --style basic -N --warmup 1 --runs "$runs" --command-name "$name.$mode" \
      --export-json "$RESULTS_DIR/$name.$mode.json" "$(printf '%q ' "$PLIX" "${arguments[@]}")" >&2
    /usr/bin/time -f %M -o "$RESULTS_DIR/$name.$mode.peak_kib" "$PLIX" "${arguments[@]}" > /dev/null
  done
}

# name, width, lines, digit pattern, timed runs
pictures=(
  "classic_1 200 10000 1 20"
  "classic_9 200 10000 9 20"
  "steps_10m 10000 2000 1 5"
  "source_100mb 10000 10000 1 3"
)

for entry in "${pictures[@]}"; do
  read -r name width lines digits runs <<< "$entry"
  make_picture "$name" "$width" "$lines" "$digits"
  verify_picture "$name"
  measure "$name" "$runs"
done

# Start-up: the smallest useful run against a process that does nothing at all.
hello="$ROOT_DIR/examples/hello.plix"
if [ ! -f "$hello" ]; then
  # Prints "A": the two-line picture of the walk-through in the language's overview.
  hello="$PICTURES/hello.plix"
  printf '#         #\n #99999992\n' > "$hello"
fi
"$PLIX" "$hello" > "$PICTURES/hello.out"
[ -s "$PICTURES/hello.out" ] || fail "$hello printed nothing"
note "timing start-up"
hyperfine --style basic -N --warmup 50 --runs 500 \
  --export-json "$RESULTS_DIR/startup.json" \
  --command-name true /bin/true --command-name hello "$(printf '%q ' "$PLIX" "$hello")" >&2
echo "$hello" > "$RESULTS_DIR/startup.picture"
