#!/usr/bin/env bash
# The doc-command test must fail on a stale output line and on an untagged block, and pass
# the true lines beside them.
set -u
here=$(dirname "$0")
output=$(python3 "$here/doc_commands_test.py" "$1" "$2" "$here/stale_fixture.md")
status=$?
failed=0
[ "$status" = 1 ] || { echo "FAIL: status $status on the stale fixture, expected 1"; failed=1; }
for line in "FAIL tests/docs/stale_fixture.md: \$ printf 'changed\\n'" \
    'FAIL tests/docs/stale_fixture.md: a fenced block without a tag' '3 commands run, 2 failures'; do
  grep -qF -- "$line" <<< "$output" || { echo "FAIL: the report lacks: $line"; failed=1; }
done
[ $failed = 0 ] || echo "$output"
exit $failed
