#!/usr/bin/env bash
# Checks the Debian package that `make package` built in BUILD_DIR/package: its name, its
# contents and dependencies, and, unpacked into a scratch root, that the unpacked plix runs
# the unpacked hello example and that both manual pages render without warnings.
#   test_package.sh BUILD_DIR
set -u
build=$1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
package=$build/package/plix_${version}_$(dpkg --print-architecture).deb
failed=0
fail() { echo "FAIL: $*"; failed=1; }

[ -f "$package" ] || { echo "FAIL: no package at $package; run 'make package'"; exit 1; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$package" "$root" || { echo "FAIL: dpkg-deb -x $package"; exit 1; }

for file in usr/bin/plix usr/bin/plix-draw usr/share/man/man1/plix.1 usr/share/man/man1/plix-draw.1 \
    usr/share/doc/plix/README.md usr/share/doc/plix/examples/README.md \
    usr/share/doc/plix/examples/hello.plix usr/share/doc/plix/examples/alphabet.b; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
depends=$(dpkg-deb -f "$package" Depends)
[[ $depends == *libc6* ]] || fail "Depends '$depends' does not name libc6"
[ "$(dpkg-deb -f "$package" Version)" = "$version" ] || fail "the package's version is not $version"

output=$("$root/usr/bin/plix" "$root/usr/share/doc/plix/examples/hello.plix")
[ "$output" = "Hello World!" ] || fail "the unpacked plix printed '$output' for hello.plix"
output=$("$root/usr/bin/plix-draw" --version)
[ "$output" = "plix-draw $version" ] || fail "the unpacked plix-draw --version printed '$output'"
output=$("$root/usr/bin/plix-draw" "$root/usr/share/doc/plix/examples/alphabet.b" | "$root/usr/bin/plix" /dev/stdin)
[ "$output" = "ABCDEFGHIJKLMNOPQRSTUVWXYZ" ] || fail "the unpacked plix-draw and plix gave '$output'"

for page in plix plix-draw; do
  file=$root/usr/share/man/man1/$page.1
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 > /dev/null)
  [ -z "$warnings" ] || fail "man --warnings -l $page.1: $warnings"
  lexgrog "$file" > /dev/null || fail "lexgrog finds no NAME section in $page.1"
  grep -q "plix $version" "$file" || fail "$page.1 does not carry the version $version"
done
[ $failed = 0 ] && echo "package $package: all checks passed"
exit $failed
