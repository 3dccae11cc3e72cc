# Wraps the CMake build. `make run` and `make test` set up everything first.
BUILD ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# CI builds treat warnings as errors.
WERROR ?= $(if $(CI),ON,OFF)
CMAKE_FLAGS ?=

.PHONY: all deps configure build test run install bench fuzz screenshot package clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DQUORVEL_WERROR=$(WERROR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

run: build
	@scripts/run-window $(BUILD)

install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench: deps
	@scripts/bench

fuzz: deps
	@scripts/fuzz

screenshot: build
	@QT_QPA_PLATFORM=offscreen $(BUILD)/ui/quorvel --screenshot docs/window.png

package: build
	@cd $(BUILD) && cpack -G DEB

clean:
	@rm -rf $(BUILD)
