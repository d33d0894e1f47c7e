#!/usr/bin/env bash
# Draws every heavy program as a Plix picture with plix-draw and checks that the picture
# translates back to exactly the program's command characters.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK_DIR/pictures"
# The list comes in on descriptor 3, so nothing run in the loop can swallow it from stdin.
while read -r name _ <&3; do
  picture="$WORK_DIR/pictures/$name.plix"
  "$PLIX_DRAW" "$CORPUS_DIR/$name.b" > "$picture"
  tr -cd '][><.,+-' < "$CORPUS_DIR/$name.b" > "$WORK_DIR/pictures/$name.commands"
  "$PLIX" "$picture" x > "$WORK_DIR/pictures/$name.translated"
  expect_same "plix $name.plix x" "$WORK_DIR/pictures/$name.translated" "$WORK_DIR/pictures/$name.commands"
done 3< <(heavy_programs)
