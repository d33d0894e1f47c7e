#!/usr/bin/env bash
# Where the whole-process time of a program drawn as a picture goes (PARTS_PROGRAM, hanoi
# by default), in ROUNDS rounds in which the commands take turns (the machine's speed drifts
# by a fifth and more over seconds, and parts timed one after another then do not add up),
# exported to results/parts.roundK.json under these names:
#   start-up     plix on a picture whose path holds no command
#   load+walk    plix in debug mode (load, walk, print the commands), to /dev/null
#   runner       the bench runner on the empty program: its own start-up
#   compile      the bench runner on the program's commands inside one loop that never
#                runs: reading and compiling, native code included
#   run          the bench runner on the program: compiling and running, every byte flushed
#   confined     the same, confined as plix confines itself
#   whole        plix on the picture
#   N_f          the naive compiled form that flushes every byte (yardstick.sh)
# The report takes differences: load+walk - start-up, compile - runner, run - compile,
# confined - run; together with start-up they make up the whole.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

name="${PARTS_PROGRAM:-hanoi}"
runner="$(bench_runner)"
picture="$WORK_DIR/pictures/$name.plix"
[ -f "$picture" ] || fail "no picture of $name (bench/draw.sh draws it)"
if [ -z "$runner" ]; then
  note "no bench runner in this tree: the parts of $name are not measured"
  exit 0
fi
parts="$WORK_DIR/parts"
mkdir -p "$parts" "$RESULTS_DIR"
printf '*\n' > "$parts/nothing.plix"
: > "$parts/empty.b"
{ printf '['; tr -cd '][><.,+-' < "$CORPUS_DIR/$name.b"; printf ']'; } > "$parts/$name.never.b"
rm -f "$RESULTS_DIR"/parts.json "$RESULTS_DIR"/parts.round*.json
note "timing the parts of $name"
for round in $(seq 1 "$ROUNDS"); do
  hyperfine --style basic -N --warmup "$WARMUP" --runs "$(runs_per_round)" \
    --export-json "$RESULTS_DIR/parts.round$round.json" \
    --command-name start-up "$(printf '%q %q' "$PLIX" "$parts/nothing.plix")" \
    --command-name load+walk "$(printf '%q %q --debug' "$PLIX" "$picture")" \
    --command-name runner "$(printf '%q native %q' "$runner" "$parts/empty.b")" \
    --command-name compile "$(printf '%q native %q' "$runner" "$parts/$name.never.b")" \
    --command-name run "$(printf '%q native %q' "$runner" "$CORPUS_DIR/$name.b")" \
    --command-name confined "$(printf '%q native %q confined' "$runner" "$CORPUS_DIR/$name.b")" \
    --command-name whole "$(printf '%q %q' "$PLIX" "$picture")" \
    --command-name N_f "$(printf '%q' "$WORK_DIR/naive/$name.flushed")" >&2
done
