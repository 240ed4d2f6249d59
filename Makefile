# Everything a fresh Debian machine needs, installed on first use: `make run`, `make test`.

SHELL := /bin/bash

# The Debian packages that building and running the program need (`make run`) ...
# (the window asks a Wayland compositor through Qt's private platform interface and libwayland's
# client library whether it draws title bars, and reads other programs' text on X11 with libxcb)
RUN_PACKAGES := cmake ninja-build g++ make qt6-base-dev qt6-base-dev-tools qt6-base-private-dev \
                libwayland-dev libxcb1-dev pkgconf libgl-dev libxkbcommon-dev fonts-dejavu-core \
                dpkg-dev librsvg2-bin
# ... and with those that testing, benchmarking, fuzzing and packaging need, every other target's.
# The Wayland window is tested under Weston, which draws no title bars, and sway, which does
# (setpriv starts it as an unprivileged user, as it refuses to run as root); the screenshot is
# taken from sway with grim, the text typed with wtype. git lists a checkout's files; a screen
# reader is stood in for by an AT-SPI listener of the tests' own (at-spi2-core, python3-pyatspi,
# dbus-daemon), driven with xdotool.
PACKAGES := $(RUN_PACKAGES) \
            clang libclang-rt-14-dev libgtest-dev libbenchmark-dev qt6-translations-l10n \
            xvfb xauth xclip x11-utils weston sway grim wtype util-linux qt6-wayland \
            xxd coreutils file git clang-format clang-tidy desktop-file-utils appstream \
            appstream-compose man-db lintian at-spi2-core python3-pyatspi dbus-daemon xdotool

RELEASE  := build/release
REPRODUCIBLE := build/reproducible
SANITIZE := build/sanitize
FUZZ     := build/fuzz
JOBS     ?= $(shell nproc)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# Every build of the Makefile, and so CI, treats a warning as an error.
CONFIGURE := cmake -S . -G Ninja -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

# The C++ files, for the format and tidy checks: those under version control in a git checkout,
# and in a tree without git (a release tarball) every one outside the build folders.
CXX_FILES = $(or $(if $(wildcard .git),$(shell git ls-files '*.cpp' '*.h'),$(shell \
    find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' \
    | sort)),$(error No C++ files found))

# Every file of the tree, for copies of it: in a git checkout those under version control and
# those not ignored, in a tree without git every one outside the build folders.
SOURCE_FILES = $(wildcard $(if $(wildcard .git),$(shell git ls-files -co --exclude-standard),$(shell \
    find . -path './build*' -prune -o -type f -printf '%P\n')))

FUZZERS      := Readers RoundTrip RemoveAll LineBreaks
FUZZ_SECONDS ?= 600

SANITIZER_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
SANITIZER_ENV   := ASAN_OPTIONS=halt_on_error=1:verify_asan_link_order=0 \
                   UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                   LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

# The hardening Debian builds its packages with: FORTIFY, stack protector, PIE, RELRO, bind-now.
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get

# Every step that writes a time writes this one (Qt's resource compiler, which would write each
# resource's file time, gzip, CPack): the time of the changelog's last entry, or
# SOURCE_DATE_EPOCH where it is set, so that a checkout's file times leave no trace.
ifndef SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH := $(shell date -d "$$(sed -n 's/^ -- .*>  //p' app/package/changelog | head -n 1)" +%s)
endif
export SOURCE_DATE_EPOCH

# The one release build: what `make run`, `make build` and `make package` make is what `make
# bench` measures, optimised as Debian builds its packages (-O2, the kernels at -O3 of their own).
# The folder of the tree is mapped out of the debug information, and so out of the build id, as
# Debian's own builds map it, so that two checkouts in different folders build the same bytes.
RELEASE_CONFIGURE = $(CONFIGURE) -B $(RELEASE) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=$$($(BUILDFLAGS) CPPFLAGS) $$($(BUILDFLAGS) CXXFLAGS) \
        -ffile-prefix-map=$(CURDIR)=." \
    "-DCMAKE_EXE_LINKER_FLAGS=$$($(BUILDFLAGS) LDFLAGS)"

.PHONY: help deps build run test test-release test-sanitize test-fuzz bench fuzz package \
        check-reproducible screenshot format check-format tidy clean
.DEFAULT_GOAL := help

help:
	@echo 'make run            build the program alone and open its window (needs a desktop session)'
	@echo 'make build          the release build, tests included ($(RELEASE))'
	@echo 'make deps           install the Debian packages that are missing (PACKAGES)'
	@echo 'make test           check-format, then test-release, test-sanitize and test-fuzz (as CI)'
	@echo 'make test-release   every test in an optimised build ($(RELEASE))'
	@echo 'make test-sanitize  every test under AddressSanitizer and UBSan ($(SANITIZE))'
	@echo 'make test-fuzz      a short fixed-seed run of each fuzz target ($(FUZZ))'
	@echo 'make fuzz           each fuzz target for FUZZ_SECONDS (now $(FUZZ_SECONDS))'
	@echo 'make bench          the benchmarks, in the release build ($(RELEASE))'
	@echo 'make package        a Debian package of the program, checked by lintian ($(RELEASE))'
	@echo 'make check-reproducible  the package from two copies of the tree, compared ($(REPRODUCIBLE))'
	@echo 'make screenshot     docs/window.png anew, from the program in a sway of its own'
	@echo 'make format         clang-format every C++ file (those under version control in a checkout)'
	@echo 'make check-format   fail where a C++ file is not formatted'
	@echo 'make tidy           clang-tidy over the C++ files (.clang-tidy), in build/tidy'
	@echo 'make clean          remove build/'
	@echo 'Each target installs the Debian packages it is missing (PACKAGES; make run only the'
	@echo 'RUN_PACKAGES among them). JOBS=n sets the parallel jobs (now $(JOBS)).'

deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q 'install ok installed' || echo $$p; \
	done); \
	if [ -n "$$missing" ]; then \
	    echo "Installing:" $$missing; \
	    $(SUDO) apt-get update && \
	    $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $$missing; \
	fi

# The release build, tests and all. `make run` configures the same build without the tests and
# builds the program alone, so that it needs only RUN_PACKAGES.
BUILD_TESTS  := ON
BUILD_TARGET :=
build: deps
	$(RELEASE_CONFIGURE) -DBUILD_TESTING=$(BUILD_TESTS)
	cmake --build $(RELEASE) -j $(JOBS) $(BUILD_TARGET)

run: PACKAGES := $(RUN_PACKAGES)
run: BUILD_TESTS := OFF
run: BUILD_TARGET := --target converter
run: build
	$(RELEASE)/app/converter

# The format check, every test in an optimised build, again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a short fixed-seed run of each fuzz target.
test: check-format test-release test-sanitize test-fuzz

# A release build that `make run` configured, in the same invocation, has no tests: that fails.
test-release: build
	cd $(RELEASE) && ctest --output-on-failure --no-tests=error -j $(JOBS)

test-sanitize: deps
	$(CONFIGURE) -B $(SANITIZE) -DCMAKE_BUILD_TYPE=Debug \
	    "-DCMAKE_CXX_FLAGS=$(SANITIZER_FLAGS)"
	cmake --build $(SANITIZE) -j $(JOBS)
	cd $(SANITIZE) && $(SANITIZER_ENV) ctest --output-on-failure -j $(JOBS)

$(FUZZ)/.built: deps
	$(CONFIGURE) -B $(FUZZ) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCONVERTER_BUILD_APP=OFF -DBUILD_TESTING=OFF -DCONVERTER_BUILD_FUZZ=ON
	cmake --build $(FUZZ) -j $(JOBS)
	touch $@

# A find is written to $(FUZZ)/work/<target>-crash-<sha1> (or oom-, leak-, timeout-).
test-fuzz: FUZZ_SECONDS = 5
test-fuzz fuzz: $(FUZZ)/.built
	@for target in $(FUZZERS); do \
	    mkdir -p $(FUZZ)/work/$$target; \
	    echo "== $$target, $(FUZZ_SECONDS) s"; \
	    log=$(FUZZ)/work/$$target.log; \
	    $(FUZZ)/fuzz/$${target}Fuzzer -seed=1 -max_total_time=$(FUZZ_SECONDS) -max_len=4096 \
	        -print_final_stats=1 -artifact_prefix=$(FUZZ)/work/$$target- \
	        $(FUZZ)/work/$$target fuzz/corpus/$$target > $$log 2>&1 \
	        || { tail -n 40 $$log; exit 1; }; \
	    grep -E '^(Done|stat::number_of_executed_units)' $$log; \
	done

bench: deps
	$(RELEASE_CONFIGURE) -DCONVERTER_BUILD_BENCH=ON
	cmake --build $(RELEASE) -j $(JOBS)
	$(RELEASE)/bench/engine_bench
	bench/compare.sh $(RELEASE)/bench/convert_file
	tests/app/with-x-server.sh bench/press.sh $(RELEASE)/bench/press_bench

# Fails on any tag lintian finds in the package, pedantic ones included.
# Every file in the package bears the time SOURCE_DATE_EPOCH gives, and the modes a umask of 022
# gives (CPack takes them from the files it installs), so that two builds of the same tree give
# the same bytes, whoever makes them.
package: build
	rm -f $(RELEASE)/converter_*.deb
	cd $(RELEASE) && umask 022 && cpack
	lintian --allow-root --info --pedantic --fail-on error,warning,info,pedantic \
	    $(RELEASE)/converter_*.deb

# Two packages from two copies of the tree, in folders of different lengths, with other file
# times and under other umasks, must be the same bytes.
check-reproducible: deps
	rm -rf $(REPRODUCIBLE)
	mkdir -p $(REPRODUCIBLE)
	set -e; for copy in first second-copy; do \
	    mkdir $(REPRODUCIBLE)/$$copy; \
	    printf '%s\0' $(SOURCE_FILES) | (umask $$([ $$copy = first ] && echo 022 || echo 002) \
	        && xargs -0 cp --parents --target-directory=$(REPRODUCIBLE)/$$copy); \
	done
	find $(REPRODUCIBLE)/second-copy -exec touch -h -d '2001-02-03 04:05:06' {} +
	(umask 022 && env -u SOURCE_DATE_EPOCH $(MAKE) -C $(REPRODUCIBLE)/first package \
	    BUILD_TESTS=OFF JOBS=$(JOBS))
	(umask 002 && env -u SOURCE_DATE_EPOCH $(MAKE) -C $(REPRODUCIBLE)/second-copy package \
	    BUILD_TESTS=OFF JOBS=$(JOBS))
	sha256sum $(REPRODUCIBLE)/*/$(RELEASE)/converter_*.deb
	cmp $(REPRODUCIBLE)/*/$(RELEASE)/converter_*.deb
	@echo 'check-reproducible: the two packages are the same bytes'

# The README's and the software centre's screenshot: the program's window as sway frames it, on a
# 16:9 screen.
screenshot: build
	tests/app/with-wayland-compositor.sh --sway docs/screenshot.sh $(RELEASE)/app/converter \
	    docs/window.png

format: deps
	clang-format -i $(CXX_FILES)

check-format: deps
	@clang-format --dry-run --Werror $(CXX_FILES)
	@echo "check-format: $(words $(CXX_FILES)) files formatted"

# clang-tidy over the sources with their build's compile commands (the fuzz targets with the
# fuzz build's); the headers are checked where they are included. Clang 14 knows C++23 as c++2b.
# The release build's commands take in the benchmarks too, which reach into the engine.
TIDY = clang-tidy --quiet -p
tidy: build $(FUZZ)/.built
	$(RELEASE_CONFIGURE) -DCONVERTER_BUILD_BENCH=ON
	mkdir -p build/tidy/release build/tidy/fuzz
	sed 's/-std=c++23/-std=c++2b/g' $(RELEASE)/compile_commands.json \
	    > build/tidy/release/compile_commands.json
	sed 's/-std=c++23/-std=c++2b/g' $(FUZZ)/compile_commands.json \
	    > build/tidy/fuzz/compile_commands.json
	printf '%s\n' $(filter-out fuzz/%,$(filter %.cpp,$(CXX_FILES))) \
	    | xargs -r -P $(JOBS) -n 1 $(TIDY) build/tidy/release
	printf '%s\n' $(filter fuzz/%.cpp,$(CXX_FILES)) | xargs -r -P $(JOBS) -n 1 $(TIDY) build/tidy/fuzz

clean:
	rm -rf build
