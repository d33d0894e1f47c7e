#!/usr/bin/env bash
# Configures and builds the release preset: plix, plix-draw and, where the tree has it,
# the bench-only runner of the portable engine.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

cd "$ROOT_DIR"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
[ -x "$PLIX" ] || fail "no $PLIX after the build"
[ -x "$PLIX_DRAW" ] || fail "no $PLIX_DRAW after the build"
