#!/usr/bin/env bash
# A large program runs to its end under confinement: the memory its compile shared, its
# machine code's included, goes back in calls a confined process may make.
set -u
plix=$1
plix_draw=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 12,000 cells of 1 to 3, each written out: some 50 KB of commands.
awk 'BEGIN { for (cell = 0; cell < 12000; cell++) { for (step = 0; step <= cell % 3; step++) printf "+"; printf ".>" } }' \
  > "$work/large.b"
awk 'BEGIN { for (cell = 0; cell < 12000; cell++) printf "%c", cell % 3 + 1 }' > "$work/expected"
"$plix_draw" < "$work/large.b" > "$work/large.plix" || { echo "plix-draw failed"; exit 1; }
"$plix" "$work/large.plix" < /dev/null > "$work/output" 2> "$work/errors"
status=$?
failed=0
[ "$status" = 0 ] || { echo "plix ended with status $status: $(cat "$work/errors")"; failed=1; }
cmp -s "$work/output" "$work/expected" || { echo "the output differs from the program's"; failed=1; }
exit $failed
