#!/usr/bin/env bash
# A running plix is confined: while it runs an endless program, its status shows a seccomp
# filter in place and no_new_privs set. Skipped (77) where the kernel does not show the
# field, and on sanitizer builds, which never confine.
set -u
plix=$1
plix_draw=$2

if ! grep -q '^Seccomp:' /proc/self/status 2> /dev/null; then
  echo "skipped: this platform does not show a process's seccomp mode"
  exit 77
fi
if grep -q -a __asan_init "$plix"; then
  echo "skipped: sanitizer builds do not confine"
  exit 77
fi

work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2> /dev/null; rm -rf "$work"' EXIT
printf '+[]' | "$plix_draw" > "$work/endless.plix" || { echo "plix-draw failed"; exit 1; }

"$plix" "$work/endless.plix" < /dev/null > /dev/null 2>&1 &
pid=$!
field() { awk -v name="$1:" '$1 == name { print $2 }' "/proc/$pid/status" 2> /dev/null; }

# The filter goes on once the program is compiled, a moment after the start.
seccomp=
for _ in $(seq 200); do
  seccomp=$(field Seccomp)
  [ "$seccomp" = 2 ] && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 0.05
done
no_new_privs=$(field NoNewPrivs)
if ! kill -0 "$pid" 2> /dev/null; then
  wait "$pid"
  echo "plix ended (status $?) instead of running on"
  exit 1
fi
failed=0
[ "$seccomp" = 2 ] || { echo "Seccomp: '$seccomp', expected 2"; failed=1; }
[ "$no_new_privs" = 1 ] || { echo "NoNewPrivs: '$no_new_privs', expected 1"; failed=1; }
exit $failed
