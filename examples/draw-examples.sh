#!/usr/bin/env bash
# Draws every examples/NAME.b as examples/NAME.plix with plix-draw. The hand-drawn examples
# have no .b beside them and are left alone.
#   draw-examples.sh PLIX_DRAW            rewrite the drawings
#   draw-examples.sh PLIX_DRAW --check    only report drawings that are out of date
set -u
draw=$1
check=${2:-}
examples=$(dirname "$0")
# Narrow enough to read on a screen; the drawing itself works at any width it accepts.
width=64
status=0
for source in "$examples"/*.b; do
  picture=${source%.b}.plix
  if [ "$check" = --check ]; then
    if ! "$draw" --width "$width" "$source" | cmp -s - "$picture"; then
      echo "$picture is not the drawing of $source; run 'make examples'"
      status=1
    fi
  else
    "$draw" --width "$width" "$source" > "$picture" || status=1
  fi
done
exit $status
