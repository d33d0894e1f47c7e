#!/usr/bin/env bash
# Runs every contender once on every heavy program and fails on any output that is not
# the corpus's expected output: a fast wrong answer must never reach the table.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

mkdir -p "$WORK_DIR/check"
# The list comes in on descriptor 3, so nothing run in the loop can swallow it from stdin.
while read -r name input <&3; do
  for contender in $(contenders); do
    actual="$WORK_DIR/check/$name.$contender.out"
    bash -c "$(contender_command "$contender" "$name")" < "$(input_file "$input")" > "$actual"
    expect_same "$contender on $name" "$actual" "$CORPUS_DIR/$name.out"
  done
done 3< <(heavy_programs)
