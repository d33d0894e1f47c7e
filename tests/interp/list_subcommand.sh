#!/usr/bin/env bash
# plix_bench_runner list FILE.b prints the compiled program one operation a line, and
# refuses a call it does not know.
set -euo pipefail
runner=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '+[->+<]>.' > "$work/copy.b"
expected=$'Add 0 1\nMultiply 0 ->3 [0,1]\nMultiplyAdd 1 1\nSet 0 0\nOutput 1\nHalt 1'
actual=$("$runner" list "$work/copy.b")
if [[ "$actual" != "$expected" ]]; then
  printf 'listing differs:\n%s\n' "$actual" >&2
  exit 1
fi

status=0
"$runner" list "$work/copy.b" buffered > /dev/null 2>&1 || status=$?
if [[ $status -ne 2 ]]; then
  echo "list with buffered gave status $status, not 2" >&2
  exit 1
fi
echo "list subcommand ok"
