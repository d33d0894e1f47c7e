# Thin front end over the CMake presets; the build itself lives in CMakeLists.txt.
PRESET ?= dev
BUILD_DIR := build
ASAN_DIR := build-asan
SWITCH_DIR := build-switch
TIDY_DIR := build-tidy
WASM_DIR := build-wasm
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FILE ?= examples/hello.plix
FUZZ_SECONDS ?= 60

.PHONY: all build test test-sanitize test-switch wasm fuzz run examples bench package test-package tidy format-check clean
.PHONY: playground playground-build test-web

all: build

# Configure and build chatter goes to standard error, and nowhere under `make -s`, so that
# `make -s run` prints nothing but the program's output (compiler errors still show).
CHATTER = $(if $(findstring s,$(firstword -$(MAKEFLAGS))),>/dev/null,>&2)

$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset $(PRESET) $(CHATTER)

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

# The playground's WebAssembly module, $(WASM_DIR)/plix.wasm (clang and the WASI sysroot,
# installed when missing).
wasm:
	bash .ci/install-packages clang lld-14 wasi-libc libc++-14-dev-wasm32 libc++abi-14-dev-wasm32 libclang-rt-14-dev-wasm32
	[ -f $(WASM_DIR)/CMakeCache.txt ] || cmake --preset wasm
	cmake --build $(WASM_DIR) -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS seconds; skipped with a note where clang lacks libFuzzer.
fuzz:
	bash tests/fuzz/run_fuzzers.sh $(FUZZ_SECONDS)

# Builds plix alone and runs FILE. DEBUG=1 (any value but empty or 0) passes a second
# argument, which makes plix print the command text instead.
run: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target plix $(CHATTER)
	$(BUILD_DIR)/plix $(FILE) $(if $(filter-out 0,$(strip $(DEBUG))),--debug)

# Redraws examples/NAME.plix from every examples/NAME.b; the hand-drawn ones have no .b.
examples: build
	bash examples/draw-examples.sh $(BUILD_DIR)/plix-draw

# The Debian package of plix and plix-draw, with both manual pages, the README and the
# examples: build/package/plix_VERSION_ARCH.deb. test-package unpacks it and tries it.
package: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS) --target plix plix-draw
	cd $(BUILD_DIR) && cpack -G DEB

test-package: package
	bash tests/package/test_package.sh $(BUILD_DIR)

# The playground page: build.py writes $(PLAYGROUND_DIR)/ (the page, the module, the
# examples and the single file plix-playground.html); serve.py serves it on 127.0.0.1.
PLAYGROUND_DIR := build-playground
CORPUS_DIR ?= ../shared/bf

playground-build: build wasm
	python3 playground/build.py --wasm $(WASM_DIR)/plix.wasm --draw $(BUILD_DIR)/plix-draw \
	  --examples examples --corpus $(CORPUS_DIR) --out $(PLAYGROUND_DIR)

playground: playground-build
	python3 playground/serve.py $(PLAYGROUND_DIR)

# The page in headless Chromium (Debian's), driven by playwright-core from playground/.
test-web: playground-build
	cd playground && CORPUS_DIR=$(abspath $(CORPUS_DIR)) node --test --test-concurrency=1 tests/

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
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(SWITCH_DIR) $(TIDY_DIR) $(WASM_DIR) build-fuzz $(PLAYGROUND_DIR)
