#!/usr/bin/env bash
# The whole benchmark, as `make bench` runs it: each step is a script of its own and can
# be rerun alone once the steps before it have run.
set -euo pipefail
bench_dir="$(dirname "$0")"
source "$bench_dir/lib.sh"

# Other work on the machine skews every figure, so the report states how busy it was.
mkdir -p "$RESULTS_DIR"
cut -d " " -f 1-3 /proc/loadavg > "$RESULTS_DIR/load_before"

for step in tools build yardstick draw check beef time_programs flush confine compile_speed hanoi_parts translate plix_draw playground; do
  echo "== bench/$step.sh" >&2
  bash "$bench_dir/$step.sh"
done
echo "== bench/report.py" >&2
python3 "$bench_dir/report.py"
