# Thin front end over the CMake presets; the build itself lives in CMakeLists.txt.
PRESET ?= dev
BUILD_DIR := build
ASAN_DIR := build-asan
SWITCH_DIR := build-switch
TIDY_DIR := build-tidy
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FILE ?= examples/hello.plix
FUZZ_SECONDS ?= 60

.PHONY: all build test test-sanitize test-switch fuzz run examples bench tidy format-check clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset $(PRESET)

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The whole suite, end-to-end cases included, on a build with AddressSanitizer and
# UndefinedBehaviorSanitizer that stops at the first report.
$(ASAN_DIR)/CMakeCache.txt:
	cmake --preset asan

test-sanitize: $(ASAN_DIR)/CMakeCache.txt
	cmake --build $(ASAN_DIR) -j $(JOBS)
	ctest --preset asan -j $(JOBS)

# The interpreter's tests with the portable engine's switch dispatch, which compilers
# without label addresses get and which the other builds never compile.
test-switch:
	[ -f $(SWITCH_DIR)/CMakeCache.txt ] || cmake --preset switch
	cmake --build $(SWITCH_DIR) -j $(JOBS) --target plix_tests
	$(SWITCH_DIR)/tests/plix_tests --gtest_brief=1 --gtest_filter='*RunTable*:*Differential*:*EngineTest*:RangeTest.*:*PassTable*'

# Each fuzz target for FUZZ_SECONDS seconds; skipped with a note where clang lacks libFuzzer.
fuzz:
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_SECONDS)

# DEBUG=1 passes a second argument, which makes plix print the command text.
run: build
	$(BUILD_DIR)/plix $(FILE) $(if $(DEBUG),--debug)

# Redraws examples/NAME.plix from every examples/NAME.b; the hand-drawn ones have no .b.
examples: build
	bash examples/draw-examples.sh $(BUILD_DIR)/plix-draw

# Release build, corpus pictures, yardsticks and timings; writes bench/RESULTS.md.
bench:
	bash bench/run.sh

# clang-tidy (.clang-tidy) over the sources of src/ and tools/; fails on any finding. The
# compile commands come from a clang configure of their own, refreshed each time so that new
# files are in it: the GCC build passes flags that clang does not know.
tidy:
	cmake --preset tidy > /dev/null
	find src tools -name '*.cpp' | sort | xargs -P $(JOBS) -n 4 \
	  clang-tidy -p $(TIDY_DIR) --quiet --use-color=false --warnings-as-errors='*'

# Every C and C++ file against .clang-format; lists the differences and fails on any.
format-check:
	find src tools tests bench -name '*.cpp' -o -name '*.h' -o -name '*.c' | sort | \
	  xargs clang-format --dry-run --Werror

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(SWITCH_DIR) $(TIDY_DIR) build-fuzz
