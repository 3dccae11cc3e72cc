# Wraps the CMake build. Each target first installs the Debian packages it
# needs, by the groups of scripts/debian-packages.txt.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# CI builds treat warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

DEPS_BUILD = build window
DEPS_TEST = build window test package bench windows playground playground-test
DEPS_CHECK = build window test package bench
DEPS_PACKAGE = build window package
DEPS_BENCH = build window bench bench-corpus windows
DEPS_FUZZ = build fuzz
DEPS_WINDOWS = build windows
DEPS_ORACLE = build oracle
DEPS_LAZARUS = build lazarus
DEPS_PLAYGROUND = build playground

# $(call configure,FLAGS) configures $(BUILD) with FLAGS. A build folder that
# a target other than `make test` makes first leaves the tests out, since
# their packages may be missing; `make test` turns them on.
configure = cmake -S . -B $(BUILD) -G Ninja -DQUORVEL_WERROR=$(WERROR) $(1) $(CMAKE_FLAGS) >/dev/null
no_tests_at_first = $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQUORVEL_BUILD_TESTS=OFF)

# The core's and quorvel-sort's tests built with ThreadSanitizer, in a folder
# of their own; a report of a race fails the run.
TSAN_BUILD ?= build-tsan
TSAN_TESTS = quorvel_core_tests quorvel_sort_tests
tsan_tests = cmake -S . -B $(TSAN_BUILD) -G Ninja -DQUORVEL_TSAN=ON -DQUORVEL_BUILD_UI=OFF \
    -DQUORVEL_BUILD_TESTS=ON -DQUORVEL_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null && \
  cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS) quorvel-sort && \
  scripts/run-tsan-tests $(addprefix $(TSAN_BUILD)/tests/,$(TSAN_TESTS))

# The 64-bit Windows cross build, in its own folder with its own static ICU
# (built once) and its own Wine prefix.
WINDOWS_BUILD ?= build-windows
WINDOWS_CMAKE_FLAGS ?=
# $(call windows_build,FLAGS) installs what it needs, builds ICU once, then
# configures $(WINDOWS_BUILD) with FLAGS and builds it. The toolchain is
# given on the first configure only: the cache keeps it, and CMake warns on
# every later run that it went unused.
windows_toolchain = $(if $(wildcard $(WINDOWS_BUILD)/CMakeCache.txt),,--toolchain cmake/mingw-w64-x86_64.cmake)
windows_build = scripts/install-deps $(DEPS_WINDOWS) && \
  JOBS=$(JOBS) scripts/build-icu-windows $(WINDOWS_BUILD)/icu && \
  cmake -S . -B $(WINDOWS_BUILD) -G Ninja $(windows_toolchain) \
    -DQUORVEL_ICU_ROOT=$(abspath $(WINDOWS_BUILD))/icu/install -DQUORVEL_BUILD_UI=ON \
    -DQUORVEL_WERROR=$(WERROR) $(1) $(WINDOWS_CMAKE_FLAGS) >/dev/null && \
  cmake --build $(WINDOWS_BUILD) -j $(JOBS)
# The MSI installed silently under Wine, used, and uninstalled.
VERSION := $(shell grep -m1 -o 'quorvel VERSION [0-9.]*' CMakeLists.txt | cut -d' ' -f3)
WINDOWS_MSI = $(WINDOWS_BUILD)/quorvel-$(VERSION)-win64.msi
windows_msi_test = tests/ui/win32/msi-test ui/win32/wine-window $(WINDOWS_BUILD)/wine-msi \
  $(WINDOWS_MSI) examples/Unit1.pas $(BUILD)/cli/quorvel-sort

# The playground: the core as WebAssembly and its static page, made into
# $(PLAYGROUND_BUILD)/site, with its own WebAssembly ICU (built once).
PLAYGROUND_BUILD ?= build-web
PLAYGROUND_SITE = $(PLAYGROUND_BUILD)/site
# emcc's tools take Debian's node-acorn, which a Node.js not from Debian misses.
playground_build = scripts/install-deps $(DEPS_PLAYGROUND) && \
  JOBS=$(JOBS) scripts/build-icu-wasm $(PLAYGROUND_BUILD)/icu && \
  export NODE_PATH=$${NODE_PATH:+$$NODE_PATH:}/usr/share/nodejs && \
  emcmake cmake -S web -B $(PLAYGROUND_BUILD)/wasm -G Ninja \
    -DQUORVEL_ICU_ROOT=$(abspath $(PLAYGROUND_BUILD))/icu/install \
    -DQUORVEL_SITE=$(abspath $(PLAYGROUND_SITE)) -DQUORVEL_WERROR=$(WERROR) >/dev/null && \
  cmake --build $(PLAYGROUND_BUILD)/wasm -j $(JOBS)
# The page in headless Chromium, against quorvel-sort.
playground_test = tests/web/playground-test $(PLAYGROUND_SITE) $(BUILD)/cli/quorvel-sort

.PHONY: all deps build check test tsan run install bench fuzz stress screenshot package clean windows \
  windows-screenshot windows-package lazarus-test playground playground-test

all: build

deps:
	@scripts/install-deps --all

build:
	@scripts/install-deps $(DEPS_BUILD)
	@$(call configure,$(no_tests_at_first))
	@cmake --build $(BUILD) -j $(JOBS)

# The quick loop: the Linux build and its tests, without the slow ones (the
# Debian package, the formatting check, interruptions of 200 MB units, the
# window and the Lazarus IDE under Xvfb, the bench's smoke run),
# ThreadSanitizer and Windows.
CHECK_SKIPS = ^packaging\.(deb|clang-format|editors\.lazarus)$$|^window\.xvfb|^Signals/Interrupted|^bench\.
check:
	@scripts/install-deps $(DEPS_CHECK)
	@$(call configure,-DQUORVEL_BUILD_TESTS=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -E '$(CHECK_SKIPS)'

test:
	@scripts/install-deps $(DEPS_TEST)
	@$(call configure,-DQUORVEL_BUILD_TESTS=ON)
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(playground_build)
	@$(playground_test)
	@$(tsan_tests)
	@$(call windows_build,-DQUORVEL_BUILD_TESTS=ON -DQUORVEL_HOST_BUILD=$(abspath $(BUILD)))
	@cd $(WINDOWS_BUILD) && ctest --output-on-failure -j $(JOBS)
	@cmake --build $(WINDOWS_BUILD) --target quorvel-msi >/dev/null
	@$(windows_msi_test) >$(WINDOWS_BUILD)/msi-test.log 2>&1 || \
	  { cat $(WINDOWS_BUILD)/msi-test.log; exit 1; }

tsan:
	@scripts/install-deps $(DEPS_BUILD) test
	@$(tsan_tests)

# Says so before anything is installed or built when there is no display.
run:
	@scripts/run-window --check-display
	@scripts/install-deps $(DEPS_BUILD)
	@$(call configure,$(no_tests_at_first))
	@cmake --build $(BUILD) -j $(JOBS) --target quorvel
	@scripts/run-window $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench:
	@scripts/install-deps $(DEPS_BENCH)
	@scripts/bench

fuzz:
	@scripts/install-deps $(DEPS_FUZZ)
	@scripts/fuzz

# Sorts a copy of Debian's Lazarus sources with their form files and builds
# the IDE from it, and builds the packages and projects of its examples and
# components before and after the sort: what built before must build after.
# Too long for `make test`.
oracle: build
	@scripts/install-deps $(DEPS_ORACLE)
	@QUORVEL_SORT=$(BUILD)/cli/quorvel-sort scripts/oracle

# quorvel-sort raced against an editor's saves and against itself, on tmpfs
# and on ext4 (STRESS_ROUNDS, default 1000); not part of make test.
stress: build
	@scripts/stress-commit $(BUILD)/cli/quorvel-sort /dev/shm $(CURDIR)

screenshot:
	@scripts/install-deps $(DEPS_BUILD)
	@$(call configure,$(no_tests_at_first))
	@cmake --build $(BUILD) -j $(JOBS) --target quorvel
	@QT_QPA_PLATFORM=offscreen $(BUILD)/ui/quorvel --screenshot docs/window.png

package:
	@scripts/install-deps $(DEPS_PACKAGE)
	@$(call configure,$(no_tests_at_first))
	@cmake --build $(BUILD) -j $(JOBS)
	@cd $(BUILD) && cpack -G DEB

# The Lazarus IDE package in a real IDE built with it, under Xvfb (about two
# minutes; not part of `make test`). Screenshots go to $(LAZARUS_SHOTS).
LAZARUS_SHOTS ?= $(BUILD)/lazarus-test/shots
lazarus-test:
	@scripts/install-deps $(DEPS_LAZARUS)
	@$(call configure,$(no_tests_at_first))
	@cmake --build $(BUILD) -j $(JOBS) --target quorvel-sort
	@tests/lazarus/ide-test $(BUILD)/cli/quorvel-sort $(LAZARUS_SHOTS) $(BUILD)/lazarus-test/run

playground:
	@$(playground_build)
	@echo "$(PLAYGROUND_SITE)"

# The page's tests in headless Chromium (part of `make test`).
playground-test:
	@scripts/install-deps $(DEPS_BUILD) playground playground-test
	@$(call configure,$(no_tests_at_first))
	@cmake --build $(BUILD) -j $(JOBS) --target quorvel-sort
	@$(playground_build)
	@$(playground_test)

windows:
	@$(call windows_build,$(if $(wildcard $(WINDOWS_BUILD)/CMakeCache.txt),,-DQUORVEL_BUILD_TESTS=OFF))

# The Windows downloads: the zip and the installer, $(WINDOWS_MSI).
windows-package: windows
	@cmake --build $(WINDOWS_BUILD) --target windows-package quorvel-msi
	@echo "$(WINDOWS_BUILD)/quorvel-$(VERSION)-win64.zip"
	@echo "$(WINDOWS_MSI)"

# The window under Wine, for the README, as docs/window.png is for Linux.
windows-screenshot:
	@$(call windows_build,$(if $(wildcard $(WINDOWS_BUILD)/CMakeCache.txt),,-DQUORVEL_BUILD_TESTS=OFF))
	@ui/win32/screenshot-under-wine $(WINDOWS_BUILD)/wine-window $(WINDOWS_BUILD)/ui/quorvel.exe \
	  docs/window-windows.png

clean:
	@rm -rf $(BUILD) $(WINDOWS_BUILD) $(TSAN_BUILD) $(PLAYGROUND_BUILD)
