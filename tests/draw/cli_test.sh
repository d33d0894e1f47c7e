#!/usr/bin/env bash
# The command line of the built plix-draw: help, input from a file and from standard input,
# and the errors of the tool itself with their exit status and message on standard error.
set -u
draw=$1
plix=$2
version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0

# expect STATUS STDERR-START COMMAND...: runs COMMAND, checks its status and the start of
# its standard error, and keeps its standard output in out.
expect() {
  local status=$1 error_start=$2
  shift 2
  "$@" > out 2> err < "${stdin:-/dev/null}"
  local got=$?
  if [ "$got" != "$status" ]; then
    echo "FAIL: $*: status $got, expected $status"; cat err; failed=1
  fi
  if [ -n "$error_start" ] && ! grep -qF -- "$error_start" err; then
    echo "FAIL: $*: standard error lacks '$error_start':"; cat err; failed=1
  fi
  if [ -z "$error_start" ] && [ -s err ]; then
    echo "FAIL: $*: unexpected standard error:"; cat err; failed=1
  fi
}

printf '++++++++[>++++++++<-]>+.+.+.\n' > abc.b

expect 0 "" "$draw" --help
grep -q '^Usage: plix-draw \[--width N\] \[FILE\]' out || { echo "FAIL: --help text"; failed=1; }
for line in '--width N  columns of the picture, 10 to 1000000 ' '  --             end of the options' \
    "  FILE           the brainfuck program; '-' or none" '      --version  '; do
  grep -qF -- "$line" out || { echo "FAIL: --help lacks '$line'"; failed=1; }
done
expect 0 "" "$draw" --version
[ "$(cat out)" = "plix-draw $version" ] || { echo "FAIL: --version printed '$(cat out)'"; failed=1; }

expect 0 "" "$draw" abc.b
[ "$("$plix" out)" = "ABC" ] || { echo "FAIL: picture of abc.b does not print ABC"; failed=1; }
cp out from_file.plix

stdin=abc.b expect 0 "" "$draw" --width 30
cp out narrow.plix
[ "$("$plix" narrow.plix x)" = "++++++++[>++++++++<-]>+.+.+." ] || { echo "FAIL: stdin input"; failed=1; }
awk 'length > 30 { exit 1 }' narrow.plix || { echo "FAIL: line wider than 30"; failed=1; }
stdin=abc.b expect 0 "" "$draw" -
cmp -s out from_file.plix || { echo "FAIL: '-' reads standard input"; failed=1; }

expect 2 "plix-draw: unknown option '--colour'" "$draw" --colour abc.b
expect 2 "Try 'plix-draw --help'" "$draw" --colour abc.b
# The limits that --help names are the ones applied.
expect 2 "plix-draw: width too small for the lane layout; the least is 10" "$draw" --width 9 abc.b
expect 0 "" "$draw" --width 10 abc.b
expect 2 "plix-draw: width too large; the most is 1000000" "$draw" --width=1000001 abc.b
expect 0 "" "$draw" -w 1000000 abc.b
cmp -s out from_file.plix || { echo "FAIL: a short program at the widest width"; failed=1; }
expect 2 "plix-draw: width is not a whole number" "$draw" --width wide abc.b
expect 2 "plix-draw: option '--width' needs a number" "$draw" abc.b --width
expect 2 "plix-draw: only one input file may be given" "$draw" abc.b abc.b
expect 1 "plix-draw: cannot read 'missing.b': No such file or directory" "$draw" missing.b
mkdir folder.b
expect 1 "plix-draw: cannot read 'folder.b'" "$draw" folder.b
[ -s out ] && { echo "FAIL: output written despite the read error"; failed=1; }

# A picture longer than the classic grid is still drawn, with a warning.
yes '>-<+' | head -n 100000 > long.b
stdin=long.b expect 0 "plix-draw: warning: the picture is longer than the classic grid's 10000 lines" "$draw"
[ "$(wc -l < out)" -gt 10000 ] || { echo "FAIL: long picture"; failed=1; }

exit $failed
