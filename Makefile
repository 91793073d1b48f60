# prog93: `make run` to try it, `make test` to check it.
BUILD       ?= build
TEST_BUILD  ?= build-asan
BENCH_BUILD ?= build-bench
JOBS        ?= $(shell nproc)

.PHONY: all build run test bench deps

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

test: deps
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROG93_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPROG93_TESTS=OFF -DPROG93_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	$(BENCH_BUILD)/bench/prog93_bench
