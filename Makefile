# Two entry points on a fresh machine: `make run` and `make test`.
# Each mk/*.mk adds its packages to HOST_PACKAGES and its checks to TEST_TARGETS.

BUILD ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc)

HOST_PACKAGES := cmake make g++ pkg-config libfdt-dev zlib1g-dev device-tree-compiler cpp \
	libgtest-dev libgmock-dev libcli11-dev nlohmann-json3-dev strace mkbootimg time
TEST_TARGETS := test-host

include $(sort $(wildcard mk/*.mk))

.PHONY: deps configure build run test test-host clean

deps:
	@scripts/install-deps $(HOST_PACKAGES)

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/qv7042-dts parse examples/board.dts

test-host: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test: $(TEST_TARGETS)
	@echo "all tests passed"

clean:
	rm -rf $(BUILD) build-*
