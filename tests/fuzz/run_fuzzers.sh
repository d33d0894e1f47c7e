#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds (all at
# once). The working corpus grows in build-fuzz/corpus/; a failing input is kept in
# build-fuzz/findings/ and fails the run. Skips with a note when clang cannot link libFuzzer.
set -euo pipefail
seconds=${1:-60}
cd "$(dirname "$0")/../.."

probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' > "$probe/probe.cpp"
if ! clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" 2>/dev/null; then
  echo "fuzz: SKIPPED - clang++ cannot link -fsanitize=fuzzer here (Debian packages: clang libclang-rt-14-dev)"
  exit 0
fi

[ -f build-fuzz/CMakeCache.txt ] || cmake --preset fuzz
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target source_fuzzer commands_fuzzer web_fuzzer
mkdir -p build-fuzz/findings

pids=()
for target in source commands web; do
  mkdir -p "build-fuzz/corpus/$target"
  echo "fuzz: ${target}_fuzzer for ${seconds} s, log in build-fuzz/fuzz-$target.log"
  build-fuzz/fuzz/${target}_fuzzer -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="build-fuzz/findings/$target-" -dict="tests/fuzz/$target.dict" \
    "build-fuzz/corpus/$target" "tests/fuzz/corpus/$target" > "build-fuzz/fuzz-$target.log" 2>&1 &
  pids+=($!)
done

failed=0
index=0
for target in source commands web; do
  if wait "${pids[$index]}"; then
    grep -E 'DONE|stat::number_of_executed_units|stat::average_exec_per_sec' "build-fuzz/fuzz-$target.log"
  else
    tail -n 30 "build-fuzz/fuzz-$target.log"
    echo "fuzz: ${target}_fuzzer FAILED; the input is in build-fuzz/findings/"
    failed=1
  fi
  index=$((index + 1))
done
exit $failed
