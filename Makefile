# The README's commands: `make run` hosts on the shipped sample module, `make test` runs every
# test under AddressSanitizer and UndefinedBehaviorSanitizer.
JOBS ?= $(shell nproc)
CMAKE_GEN = -G Ninja
RUN_DIR = build/release
TEST_DIR = build/asan
BENCH_DIR = build/bench
FUZZ_DIR = build/fuzz
FUZZ_SECONDS ?= 60
# The shipped saved game the main job hosts: scripts/run-host.sh copies it into its own game
# folder of the run's Saves folder, hosts one turn there and accepts only exit code 0.
RUN_GAME ?= MXB_Sample.hst

.PHONY: deps run build test bench fuzz clean

deps:
	bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(RUN_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQOR_TESTS=OFF
	cmake --build $(RUN_DIR) -j $(JOBS)

run: build
	bash scripts/run-host.sh $(RUN_DIR)/bin $(RUN_GAME)

# The sample world played by the computer alone ("AllAI" on), 20 turns in a row, twice from the
# same files in a scratch folder: each turn's time and its computer pass's time are printed, and
# any failed turn, AI exception, unmerged orders file or difference between the two games fails.
.PHONY: ai-game
ai-game: build
	bash scripts/ai-game.sh $(RUN_DIR)/bin

# Line tables only (-g1): the sanitizers' reports still name every file and line, and the
# test build stays a third of its size with full debug information (a clean checkout's test
# build must fit the disk of a CI machine). The test programs compile in batches of files
# (a third of the processor time of one file at a time). They compile with clang: under the
# sanitizers it takes about half the processor time GCC takes for the same files (a library
# batch a quarter), and the tests run about as long; the release build stays with GCC. The
# common headers are precompiled once for the libraries and once for the test programs
# (QOR_PCH: a quarter less processor time for the build). The sanitized allocator keeps the
# memory it freed instead of handing it back to the system every few seconds, only to fault it
# in again (allocator_release_to_os_interval_ms=-1: a tenth less processor time for the largest
# programs; the quarantine and every check stay as they are).
test: deps
	cmake -S . -B $(TEST_DIR) $(CMAKE_GEN) -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
		-DCMAKE_BUILD_TYPE=Debug -DQOR_SANITIZE=ON \
		-DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1 -DQOR_UNITY_BUILD=ON -DQOR_PCH=ON
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ASAN_OPTIONS=detect_leaks=1:allocator_release_to_os_interval_ms=-1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DQOR_TESTS=OFF -DQOR_BENCH=ON
	cmake --build $(BENCH_DIR) -j $(JOBS)
	@for b in $(BENCH_DIR)/bin/bench_*; do [ -x "$$b" ] && "$$b" || exit 1; done

# Builds every fuzz target (AddressSanitizer and UndefinedBehaviorSanitizer) and runs each for
# FUZZ_SECONDS in one process, its corpus in $(FUZZ_DIR)/corpus/<target> (seeded from
# fuzz/corpus/<target> when that exists), crashes in $(FUZZ_DIR)/artifacts.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DQOR_TESTS=OFF -DQOR_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	@mkdir -p $(FUZZ_DIR)/artifacts
	@for b in $(FUZZ_DIR)/bin/fuzz_*; do \
		t=$$(basename $$b); t=$${t#fuzz_}; c=$(FUZZ_DIR)/corpus/$$t; mkdir -p $$c; \
		[ -d fuzz/corpus/$$t ] && cp -n fuzz/corpus/$$t/* $$c/ 2>/dev/null; \
		echo "== $$t"; \
		"$$b" -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
			-artifact_prefix=$(FUZZ_DIR)/artifacts/$$t- $$c || exit 1; \
	done

clean:
	rm -rf build
