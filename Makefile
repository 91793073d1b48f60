# prog93: `make run` to try it (`make run ARGS='--lang en'`), `make test` to check it, `make install` to keep it.
BUILD       ?= build
TEST_BUILD  ?= build-asan
BENCH_BUILD ?= build-bench
FUZZ_BUILD  ?= build-fuzz
TSAN_BUILD  ?= build-tsan
# ON makes every compiler warning an error, in every build below (CI: .ci/run).
WERROR      ?= OFF
FUZZ_SECONDS ?= 300
JOBS        ?= $(shell nproc)
PREFIX      ?= /usr/local

.PHONY: all build run test kernel-build test-kernel bench-kernel thread-test bench bench-build bench-once fuzz fuzz-build screenshots install uninstall

all: build

build:
	bash scripts/install-deps run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPROG93_TESTS=OFF -DPROG93_WERROR=$(WERROR)
	cmake --build $(BUILD) -j $(JOBS)

# A demo working directory with a setpath.ini naming build/demo/data, made
# first so that the headless and batch runs the hint names work from it; the
# window needs a graphical session. ARGS: the program's options (--lang en).
run: build
	mkdir -p $(BUILD)/demo/data
	printf '%s\r\n' "$(CURDIR)/$(BUILD)/demo/data" > $(BUILD)/demo/setpath.ini
	@[ -n "$$DISPLAY$$WAYLAND_DISPLAY" ] || { echo "make run: the window needs a graphical session (DISPLAY and WAYLAND_DISPLAY are not set); without one try $(BUILD)/prog93 probe, $(BUILD)/prog93 --help for the batch subcommands, or cd $(BUILD)/demo && ../prog93 --headless --keys KEYS $(ARGS) (README.md: Key scripts)" >&2; exit 1; }
	cd $(BUILD)/demo && ../prog93 $(ARGS)

# One PNG of each screen in docs/screens/, from the key scripts beside them.
screenshots: build
	bash scripts/screenshots $(BUILD)/prog93

# The layout of every C and C++ file (.clang-format), then every test on the
# sanitizer build and the lint of its sources (.clang-tidy), the tests of the code that starts
# threads under ThreadSanitizer, the fuzz targets, every benchmark once, the
# hardening of the program as `make` builds it (optimised, fortified) and how
# it keeps to an ordinary user's limits, and last that program in a Linux
# guest against the kernel's own drivers.
test:
	bash scripts/install-deps test fuzz
	bash scripts/check-format
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROG93_SANITIZE=ON -DPROG93_WERROR=$(WERROR)
	cmake --build $(TEST_BUILD) -j $(JOBS)
	JOBS=$(JOBS) bash scripts/lint $(TEST_BUILD)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) thread-test
	$(MAKE) fuzz-build
	cd $(FUZZ_BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) bench-once
	$(MAKE) build
	bash tests/hardening/check_hardening.sh $(BUILD)/prog93 --fortified
	bash tests/hardening/resource_limits.sh $(BUILD)/prog93
	$(MAKE) test-kernel

# The one thread the program starts (the window host's stop watcher) under
# The program that `make build` makes, in Debian's kernel booted in QEMU: the
# scenarios of tests/kernel/scenarios/ against the guest's own drivers, with
# USB adapters served to it by the device models of the tests. The build of
# `make build` takes the kernel test's parts too; the last run's kernel log
# and outputs stay in $(BUILD)/kernel-test/.
kernel-build: build
	bash scripts/install-deps kernel
	cmake -S . -B $(BUILD) -DPROG93_KERNEL_TEST=ON
	cmake --build $(BUILD) -j $(JOBS)

test-kernel: kernel-build
	cd $(BUILD) && { ctest -V -L kernel > kernel-test.log 2>&1; status=$$?; \
	  grep -E '^[0-9]+: (kernel test|not ok)|tests passed|\(Skipped\)' kernel-test.log; exit $$status; }

# The kernel test's time and its count of round trips through the real
# libusb (bench/kernel.sh), the last figures of `make bench`.
bench-kernel: kernel-build
	bash bench/kernel.sh $(BUILD)

# ThreadSanitizer: the window tests under Xvfb.
thread-test:
	bash scripts/install-deps test
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROG93_TSAN=ON -DPROG93_WERROR=$(WERROR)
	cmake --build $(TSAN_BUILD) -j $(JOBS)
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(JOBS) -R '^e2e\.window_'

# The libFuzzer targets, built with clang; their CTest runs the seed corpora
# and a short bounded run of each.
fuzz-build:
	bash scripts/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DPROG93_FUZZ=ON -DPROG93_TESTS=OFF -DPROG93_WERROR=$(WERROR)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)

# Each fuzz target for FUZZ_SECONDS, growing a corpus in $(FUZZ_BUILD)/corpus-NAME,
# by the script that the fuzz build's tests run too.
fuzz: fuzz-build
	for target in $(FUZZ_BUILD)/fuzz/*_fuzz; do \
	  name=$$(basename $$target _fuzz); \
	  bash scripts/fuzz-run $$target $(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus-$$name fuzz/corpus/$$name || exit 1; \
	done

# The benchmarks, optimised, and every figure of the README from them.
bench: bench-build
	bash bench/run.sh $(BENCH_BUILD)
	$(MAKE) bench-kernel

bench-build:
	bash scripts/install-deps bench
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DPROG93_TESTS=OFF -DPROG93_BENCH=ON -DPROG93_WERROR=$(WERROR)
	cmake --build $(BENCH_BUILD) -j $(JOBS)

# Every benchmark of `make bench` run once and briefly, the idle figure over
# one short period: fails when one crashes or reports an error, however
# little its figures then mean.
bench-once: bench-build
	bash bench/run.sh $(BENCH_BUILD) --once

# The program, its man page, its bash completion and its udev rules under
# PREFIX (DESTDIR for staging). The list of installed files stays in
# $(BUILD)/install_manifest.txt (the last install) and in a manifest of that
# prefix in $(BUILD)/install-manifests/, named by the prefix's path with / as %.
# Beside each manifest, NAME.dirs lists the folders the install made, deepest
# first: a trial install into $(INSTALL_STAGE) shows where the files go, and
# each of their folders that is missing before the real install is one (kept
# from an earlier install into the same prefix too).
# A configured build is only brought up to date, and the manifests are given
# to the build tree's owner, so that `sudo make install` after `make build`
# leaves no files of root's in the build tree.
INSTALL_ROOT = $(abspath $(DESTDIR)$(PREFIX))
PREFIX_MANIFEST = $(BUILD)/install-manifests/$(subst /,%,$(INSTALL_ROOT)).txt
INSTALL_STAGE = $(abspath $(BUILD))/install-stage
install:
	@[ -f $(BUILD)/CMakeCache.txt ] || $(MAKE) build
	cmake --build $(BUILD) -j $(JOBS)
	@rm -rf "$(INSTALL_STAGE)"
	@DESTDIR="$(INSTALL_STAGE)$(abspath $(DESTDIR))" cmake --install $(BUILD) --prefix $(PREFIX) >/dev/null
	@mkdir -p $(BUILD)/install-manifests
	@{ while IFS= read -r staged; do \
	    dir=$$(dirname -- "$${staged#"$(INSTALL_STAGE)"}"); \
	    while [ ! -e "$$dir" ]; do printf '%s\n' "$$dir"; dir=$$(dirname -- "$$dir"); done; \
	  done < $(BUILD)/install_manifest.txt; \
	  cat -- "$(PREFIX_MANIFEST:.txt=.dirs)" 2>/dev/null || true; } | LC_ALL=C sort -ru > $(BUILD)/install_manifest.dirs
	@rm -rf "$(INSTALL_STAGE)"
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)
	@cp $(BUILD)/install_manifest.txt "$(PREFIX_MANIFEST)"
	@cp $(BUILD)/install_manifest.dirs "$(PREFIX_MANIFEST:.txt=.dirs)"
	@[ "$$(id -u)" -ne 0 ] || chown --reference=$(BUILD) $(BUILD)/install_manifest.txt $(BUILD)/install_manifest.dirs \
	  $(BUILD)/install-manifests "$(PREFIX_MANIFEST)" "$(PREFIX_MANIFEST:.txt=.dirs)"

# Removes the files that the last `make install` from $(BUILD) installed, or
# with PREFIX (and DESTDIR) those of the last install under that prefix, and
# then each folder that install made and that is left empty.
ifeq ($(filter command line environment,$(origin PREFIX) $(origin DESTDIR)),)
UNINSTALL_MANIFEST = $(BUILD)/install_manifest.txt
UNINSTALL_FROM = from $(BUILD)
else
UNINSTALL_MANIFEST = $(PREFIX_MANIFEST)
UNINSTALL_FROM = under $(INSTALL_ROOT) from $(BUILD)
endif
uninstall:
	@test -f "$(UNINSTALL_MANIFEST)" || { echo "make uninstall: nothing was installed $(UNINSTALL_FROM) ($(UNINSTALL_MANIFEST) is missing)" >&2; exit 1; }
	@while IFS= read -r file || [ -n "$$file" ]; do rm -fv -- "$$file"; done < "$(UNINSTALL_MANIFEST)"
	@if [ -f "$(UNINSTALL_MANIFEST:.txt=.dirs)" ]; then \
	  while IFS= read -r dir; do \
	    if [ -d "$$dir" ] && [ -z "$$(ls -A -- "$$dir")" ]; then rm -dv -- "$$dir"; fi; \
	  done < "$(UNINSTALL_MANIFEST:.txt=.dirs)"; \
	fi
	@for manifest in $(BUILD)/install_manifest.txt $(BUILD)/install-manifests/*.txt; do \
	  [ "$$manifest" = "$(UNINSTALL_MANIFEST)" ] || ! cmp -s "$$manifest" "$(UNINSTALL_MANIFEST)" || rm -f "$$manifest" "$${manifest%.txt}.dirs"; \
	done
	rm -f "$(UNINSTALL_MANIFEST)" "$(UNINSTALL_MANIFEST:.txt=.dirs)"
