#!/usr/bin/env bash
# The playground page in headless Chromium (see playground/bench/page-bench.mjs): time to a
# usable page, an edit of mandelbrot's picture and of a full classic picture walked and
# drawn, and a whole run of mandelbrot in the page against the portable engine on the
# command line. Writes results/playground.json.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

cd "$ROOT_DIR"
bash .ci/install-packages chromium nodejs
# Some builds of nodejs bring npm along; Debian's own comes as a package of its own.
command -v npm >/dev/null || bash .ci/install-packages npm
make wasm JOBS="$(nproc)" >/dev/null
[ -d playground/node_modules/playwright-core ] || (cd playground && npm ci --no-audit --no-fund)
mkdir -p "$RESULTS_DIR"
site="$WORK_DIR/playground"
python3 playground/build.py --wasm build-wasm/plix.wasm --draw "$PLIX_DRAW" --examples examples \
  --corpus "$CORPUS_DIR" --out "$site" >&2
runner="$BUILD_DIR/plix_bench_runner"
[ -x "$runner" ] || fail "no $runner after the build"
classic="$WORK_DIR/pictures/playground_classic.plix"
mkdir -p "$(dirname "$classic")"
awk -v width=200 -v rows=10000 -v digits=1 -v count_file="$classic.count" \
  -f "$BENCH_DIR/serpentine.awk" > "$classic"
PLAYGROUND_DIR="$site" node playground/bench/page-bench.mjs "$RESULTS_DIR/playground.json" \
  "$runner" "$CORPUS_DIR/mandelbrot.b" "$classic" >&2
