# prog93: `make run` to try it, `make test` to check it.
BUILD       ?= build
TEST_BUILD  ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD  ?= build-fuzz
FUZZ_SECONDS ?= 300
JOBS        ?= $(shell nproc)

.PHONY: all build run test bench fuzz fuzz-build deps screenshots

all: build

deps:
	bash scripts/install-deps

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROG93_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

# A demo working directory with a setpath.ini naming build/demo/data.
run: build
	mkdir -p $(BUILD)/demo/data
	printf '%s\r\n' "$(CURDIR)/$(BUILD)/demo/data" > $(BUILD)/demo/setpath.ini
	cd $(BUILD)/demo && ../prog93

# One PNG of each screen in docs/screens/, from the key scripts beside them.
screenshots: build
	bash scripts/screenshots $(BUILD)/prog93

# Every test on the sanitizer build, the fuzz targets, and last the hardening
# of the program as `make` builds it (optimised, fortified).
test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROG93_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) build
	bash tests/hardening/check_hardening.sh $(BUILD)/prog93 --fortified

# The libFuzzer targets, built with clang; their CTest runs the seed corpora
# and a short bounded run of each.
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROG93_FUZZ=ON -DPROG93_TESTS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, growing a corpus in $(FUZZ_BUILD)/corpus-NAME.
fuzz: fuzz-build
	for target in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	  name=$$(basename $$target _fuzz); mkdir -p $(FUZZ_BUILD)/corpus-$$name; \
	  $$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 $(FUZZ_BUILD)/corpus-$$name fuzz/corpus/$$name || exit 1; \
	done

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPROG93_TESTS=OFF -DPROG93_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/run.sh $(BENCH_BUILD)
