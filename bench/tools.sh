#!/usr/bin/env bash
# Installs what the benchmarks need and plix's build does not: hyperfine for the timing,
# beef as the packaged reference interpreter, GNU time for peak memory, gcc for the yardstick,
# python3 for the report.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bash "$ROOT_DIR/.ci/install-packages" cmake g++ make gcc hyperfine beef time python3
