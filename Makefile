# Quick start: `make run` and `make test`. Both install what is missing and build first.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
CTEST_ARGS ?=
PREFIX ?= /usr/local
# The sanitizer build (AddressSanitizer and UndefinedBehaviorSanitizer, clang, libraries at
# -O1, no benchmarks) holds the whole suite and the fuzz targets, so one build serves both.
ASAN_DIR ?= build-asan
# Seconds per fuzz target for `make fuzz`. The short run of `make test` counts mutations
# instead of time (each target's RUNS in fuzz/CMakeLists.txt; FUZZ_SMOKE_RUNS=N sets one
# number for all), so that it does the same work on every machine.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_RUNS ?=
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan.supp:print_suppressions=0

.PHONY: all deps configure build test run bench install clean test-sanitize test-asan configure-asan build-asan fuzz fuzz-smoke

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/build.ninja: | deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The normal suite, then the same suite under the sanitizers and a short run of every fuzz
# target (SANITIZE=0 skips them). From a clean clone on 2 cores CI runs both in well under
# its half-hour: the sanitizer build precompiles the tests' headers and builds test files
# without optimisation.
SANITIZE ?= 1
test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)
ifeq ($(SANITIZE),1)
	$(MAKE) test-sanitize
endif

test-sanitize: test-asan fuzz-smoke

# No debug information beyond line tables (-g1 keeps the reports' file:line) and -O1: the
# sanitizer build is built from scratch in CI, without a compiler cache.
$(ASAN_DIR)/build.ninja: | deps
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
	  -DPELMORA_SANITIZE=ON -DPELMORA_FUZZ=ON -DPELMORA_BUILD_BENCH=OFF -DPELMORA_PCH=ON

configure-asan: deps $(ASAN_DIR)/build.ninja

build-asan: configure-asan
	cmake --build $(ASAN_DIR) -j $(JOBS)

test-asan: build-asan
	cd $(ASAN_DIR) && $(SANITIZER_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Targets to leave out of the short run (names, space-separated).
FUZZ_SMOKE_SKIP ?=
# Every fuzz target replays its seeds (the regression inputs that belong to it among them),
# then tries its fixed number of mutations from seed 1, starting from a fresh corpus: no
# time limit but each input's, no corpus from earlier runs.
fuzz-smoke: build-asan
	@FUZZ_SKIP="$(FUZZ_SMOKE_SKIP)" FUZZ_SMOKE_RUNS="$(FUZZ_SMOKE_RUNS)" bash scripts/run-fuzz.sh $(ASAN_DIR) --smoke

# Every fuzz target for FUZZ_SECONDS of wall-clock time, growing its corpus in
# $(ASAN_DIR)/fuzz/corpus, e.g. `make fuzz FUZZ_SECONDS=3600`.
fuzz: build-asan
	@bash scripts/run-fuzz.sh $(ASAN_DIR) $(FUZZ_SECONDS)

run: build
	@bash scripts/run-example.sh $(BUILD_DIR)

bench: build
	@bash scripts/run-bench.sh $(BUILD_DIR)

# The programs and their desktop entries, MIME types, icons and thumbnailer under PREFIX
# (DESTDIR=... stages them for a package).
install: build
	cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR)
