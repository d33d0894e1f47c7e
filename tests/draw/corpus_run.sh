#!/usr/bin/env bash
# Draws one program of the brainfuck corpus and runs the picture with plix: the output must
# equal the program's NAME.out, given its NAME.in (or no input). Exit status 77 (skipped)
# when the corpus is not there.
set -u
draw=$1
plix=$2
program=$3
corpus=$(dirname "$program")
name=$(basename "$program" .b)
if [ ! -f "$program" ]; then
  echo "brainfuck corpus not found at $corpus (set the CMake cache variable PLIX_BF_CORPUS)"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
input=/dev/null
[ -f "$corpus/$name.in" ] && input=$corpus/$name.in
"$draw" "$program" > "$work/$name.plix" || { echo "drawing $name failed"; exit 1; }
"$plix" "$work/$name.plix" < "$input" > "$work/$name.out"
if ! cmp -s "$work/$name.out" "$corpus/$name.out"; then
  echo "the picture of $name prints something other than $name.out:"
  cmp "$work/$name.out" "$corpus/$name.out"
  exit 1
fi
