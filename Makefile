# Thin wrapper around CMake. `make run` and `make test` do all set-up on a fresh Debian machine.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX     ?= /usr/local
CTEST_ARGS ?= --output-on-failure
# Extra CMake settings for every build, e.g. CMAKE_FLAGS=-DKORVA_WERROR=ON (CI).
CMAKE_FLAGS ?=
SCALAR_BUILD ?= build-scalar
CLANG_BUILD ?= build-clang

.PHONY: all deps build run map test test-release test-asan test-scalar test-clang format check-format bench fuzz fuzz-merge install clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Runs KORVA in demo/ on its bundled Line Key file, games and KORVA.Ini. Only the program is
# built; the build's own output goes to a log, shown when the build fails.
run: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@echo "Building korva (log in $(BUILD)/build-korva.log)..."
	@cmake --build $(BUILD) --target korva -j $(JOBS) >$(BUILD)/build-korva.log 2>&1 || \
	  { tail -n 40 $(BUILD)/build-korva.log; exit 1; }
	@bash scripts/run-demo.sh $(BUILD)/korva

# Writes demo/map.html: the demo's run as the map page, from its settings (korva --ini).
map: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) --target korva -j $(JOBS) >$(BUILD)/build-korva.log 2>&1 || \
	  { tail -n 40 $(BUILD)/build-korva.log; exit 1; }
	@bash scripts/make-map.sh $(BUILD)/korva

test: test-release test-asan

test-release: build
	@cd $(BUILD) && ctest $(CTEST_ARGS) -j $(JOBS)

# The whole suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DKORVA_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	@cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest $(CTEST_ARGS) -j $(JOBS)

# The whole suite once more with the reader's and the move text's word-at-a-time code switched
# off, so that the byte-by-byte code every other build keeps as its fallback stays tested.
test-scalar: deps
	@cmake -S . -B $(SCALAR_BUILD) -DCMAKE_BUILD_TYPE=Release -DKORVA_SCALAR=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(SCALAR_BUILD) -j $(JOBS)
	@cd $(SCALAR_BUILD) && ctest $(CTEST_ARGS) -j $(JOBS)

# The whole suite once more built with clang (its own warnings; CI adds -DKORVA_WERROR=ON).
test-clang: deps
	@bash scripts/install-deps.sh clang
	@cmake -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(CLANG_BUILD) -j $(JOBS)
	@cd $(CLANG_BUILD) && ctest $(CTEST_ARGS) -j $(JOBS)

# Lays out every C++ file as .clang-format says; check-format only reports what differs.
format:
	@bash scripts/check-format.sh --fix

check-format:
	@bash scripts/check-format.sh

bench: deps
	@bash bench/run-bench.sh

# Every fuzz target side by side, FUZZ_SECONDS (default 60) each, from its kept corpus.
fuzz: deps
	@bash fuzz/run-fuzz.sh

# Minimises each target's kept corpus (fuzz/corpus/<target>/) with what the runs added.
fuzz-merge: deps
	@bash fuzz/run-fuzz.sh --merge

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	@rm -rf $(BUILD) $(ASAN_BUILD) $(SCALAR_BUILD) $(CLANG_BUILD) build-bench build-bench-base build-fuzz
