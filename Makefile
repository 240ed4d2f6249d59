# Everything a fresh Debian machine needs, installed on first use: `make run`, `make test`.

SHELL := /bin/bash

# The Debian packages that building, testing, benchmarking, fuzzing and packaging need.
PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev make \
            libgtest-dev libbenchmark-dev \
            qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libgl-dev libxcb1-dev \
            fonts-dejavu-core \
            xvfb xauth xxd coreutils dpkg-dev file \
            librsvg2-bin desktop-file-utils appstream appstream-compose man-db lintian

RELEASE  := build/release
SANITIZE := build/sanitize
BENCH    := build/bench
FUZZ     := build/fuzz
JOBS     ?= $(shell nproc)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

FUZZERS      := Readers RoundTrip RemoveAll
FUZZ_SECONDS ?= 600

SANITIZER_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZER_ENV   := ASAN_OPTIONS=halt_on_error=1:verify_asan_link_order=0 \
                   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                   LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

# The hardening Debian builds its packages with: FORTIFY, stack protector, PIE, RELRO, bind-now.
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

.PHONY: deps build run test test-release test-sanitize test-fuzz bench fuzz package clean

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) apt-get update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    "-DCMAKE_CXX_FLAGS=$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS)" \
	    "-DCMAKE_EXE_LINKER_FLAGS=$$($(BUILDFLAGS) LDFLAGS)"
	cmake --build $(RELEASE) -j $(JOBS)

run: build
	$(RELEASE)/app/converter

# Every test in an optimised build, again under AddressSanitizer and UndefinedBehaviorSanitizer,
# and a short fixed-seed run of each fuzz target.
test: test-release test-sanitize test-fuzz

test-release: build
	cd $(RELEASE) && ctest --output-on-failure -j $(JOBS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZER_FLAGS)"
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

$(FUZZ)/.built: deps
	cmake -S . -B $(FUZZ) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCONVERTER_BUILD_APP=OFF -DCONVERTER_BUILD_TESTS=OFF -DCONVERTER_BUILD_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS)
	touch $@

test-fuzz: FUZZ_SECONDS = 5
test-fuzz fuzz: $(FUZZ)/.built
	@for target in $(FUZZERS); do \
	    mkdir -p $(FUZZ)/work/$$target; \
	    echo "== $$target, $(FUZZ_SECONDS) s"; \
	    log=$(FUZZ)/work/$$target.log; \
	    $(FUZZ)/fuzz/$${target}Fuzzer -seed=1 -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	        -print_final_stats=1 $(FUZZ)/work/$$target fuzz/corpus/$$target > $$log 2>&1 \
	        || { tail -n 40 $$log; exit 1; }; \
	    grep -E '^(Done|stat::number_of_executed_units)' $$log; \
	done

bench: deps
	cmake -S . -B $(BENCH) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCONVERTER_BUILD_TESTS=OFF \
	    -DCONVERTER_BUILD_BENCH=ON
	cmake --build $(BENCH) -j $(JOBS)
	$(BENCH)/bench/engine_bench
	bench/compare.sh $(BENCH)/bench/convert_file
	xvfb-run --auto-servernum bench/press.sh $(BENCH)/bench/press_bench

# Fails on any error or warning lintian finds in the package.
package: build
	rm -f $(RELEASE)/converter_*.deb
	cd $(RELEASE) && cpack
	lintian --allow-root --fail-on error,warning $(RELEASE)/converter_*.deb

clean:
	rm -rf build
