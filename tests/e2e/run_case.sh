#!/usr/bin/env bash
# Runs one end-to-end case on the built plix and compares its output byte for byte.
#
# A case folder holds:
#   args      the arguments, one per line (an empty line is an empty argument); no file
#             means no arguments. The program is started as "plix" from inside the folder.
#             @EXAMPLES@ stands for the repository's examples folder, @FIXTURES@ for
#             tests/e2e/fixtures, which holds the pictures and picture generators that
#             several cases share (read where they lie, never copied).
#   argv0     the program name to start it with (default: plix)
#   stdin     standard input (default: empty); may be a FIFO that setup makes
#   expected  standard output, byte for byte (default: empty)
#   expected_stderr  standard error (default: empty)
#   status    exit status (default: 0)
#   setup     optional bash script run in a scratch copy of the folder first, for inputs
#             too large or too odd to keep in the repository; $FIXTURES names the shared
#             fixtures folder there
#   stdout    optional: standard output goes there instead of being captured, a path such
#             as /dev/full, or "closed" for a closed descriptor; nothing is captured then
#   pipe_head optional: a byte count; standard output goes through `head -c COUNT`, which
#             closes the pipe after that many bytes; `expected` holds what head passed on
#   ignore_sigpipe  optional, with pipe_head: plix starts with SIGPIPE ignored, so a write
#             to the closed pipe fails instead of ending the process
#   memory_limit  optional: plix runs with its address space limited to this many bytes;
#             skipped (status 77) on a sanitizer build, whose shadow memory needs far more
set -u
plix=$1
case_dir=$(cd "$2" && pwd)
examples=$(cd "$case_dir/../../../../examples" && pwd)
fixtures=$(cd "$case_dir/../../fixtures" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$case_dir"/. "$work"/
cd "$work" || exit 1
[ -f setup ] && { FIXTURES=$fixtures bash ./setup || { echo "setup failed"; exit 1; }; }

arguments=()
[ -f args ] && mapfile -t arguments < args
for i in "${!arguments[@]}"; do
  arguments[$i]=${arguments[$i]//@EXAMPLES@/$examples}
  arguments[$i]=${arguments[$i]//@FIXTURES@/$fixtures}
done
input=/dev/null
[ -e stdin ] && input=stdin

program_name=plix
[ -f argv0 ] && program_name=$(cat argv0)
limit=()
if [ -f memory_limit ]; then
  if grep -q -a __asan_init "$plix"; then
    echo "skipped: the address space cannot be limited under AddressSanitizer"
    exit 77
  fi
  limit=(prlimit --as="$(cat memory_limit)")
fi

run_plix() { (exec -a "$program_name" "${limit[@]}" "$plix" "${arguments[@]}") < "$input"; }

: > actual_stdout
if [ -f stdout ]; then
  target=$(cat stdout)
  if [ "$target" = closed ]; then
    run_plix >&- 2> actual_stderr
  else
    run_plix > "$target" 2> actual_stderr
  fi
  status=$?
elif [ -f pipe_head ]; then
  # A signal ignored by whoever started the tests would stay ignored; the default for
  # SIGPIPE is what a filter at the start of a pipe normally meets.
  sigpipe=--default-signal=PIPE
  [ -f ignore_sigpipe ] && sigpipe=--ignore-signal=PIPE
  (exec env "$sigpipe" "$plix" "${arguments[@]}") < "$input" 2> actual_stderr |
    head -c "$(cat pipe_head)" > actual_stdout
  status=${PIPESTATUS[0]}
else
  run_plix > actual_stdout 2> actual_stderr
  status=$?
fi

failed=0
expected_status=0
[ -f status ] && expected_status=$(cat status)
if [ "$status" != "$expected_status" ]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
expected=/dev/null
[ -f expected ] && expected=expected
if ! cmp -s "$expected" actual_stdout; then
  echo "standard output differs (expected, then actual):"
  od -c "$expected" | head -n 20
  echo ---
  od -c actual_stdout | head -n 20
  failed=1
fi
expected_stderr=/dev/null
[ -f expected_stderr ] && expected_stderr=expected_stderr
if ! cmp -s "$expected_stderr" actual_stderr; then
  echo "standard error differs:"
  head -n 20 actual_stderr
  failed=1
fi
exit $failed
