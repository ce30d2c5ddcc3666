# The tool for arm64 devices and boards: make build-arm64 cross-compiles
# $(ARM64_BUILD)/qv7042-dts (static, stripped) with Debian's aarch64-linux-gnu
# toolchain and libfdt-dev:arm64 (scripts/arm64-sysroot); make package-arm64
# makes its .deb from the same CPack definitions as the amd64 one.
HOST_PACKAGES += g++-aarch64-linux-gnu qemu-user-static binutils file lintian linux-source-6.1

ARM64_BUILD ?= build-arm64
ARM64_ROOT = $(abspath $(ARM64_BUILD))/sysroot
ARM64_TOOL = $(ARM64_BUILD)/qv7042-dts

.PHONY: build-arm64 package-arm64
build-arm64: deps
	scripts/arm64-sysroot $(ARM64_ROOT)
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/aarch64-linux-gnu.cmake) \
		-DQV7042_ARM64_ROOT=$(ARM64_ROOT) >/dev/null
	cmake --build $(ARM64_BUILD) -j$(JOBS)
	scripts/check-static-arm64 $(ARM64_TOOL)

package-arm64: build-arm64
	cd $(ARM64_BUILD) && cpack -G DEB
	@ls $(ARM64_BUILD)/*.deb

# The CLI suite (tests/tool, every run through tool_run) against the arm64 tool
# under qemu-aarch64-static, named by path since binfmt may not be set up.
# cpp and dtc, which the tool runs for a .dts, are the host's. Then the arm64
# .deb against the amd64 one, and the arm64 tool on a phone's tree from
# linux-source-6.1 with the chip added by an overlay, against the host tool.
TEST_TARGETS += test-arm64
ARM64_EMULATOR = /usr/bin/qemu-aarch64-static
.PHONY: test-arm64
test-arm64: build package package-arm64
	@echo "== tool suite against $(ARM64_TOOL) under $(ARM64_EMULATOR);" \
		"the cpp and dtc it runs for .dts inputs are the host's ($$(uname -m))"
	QV7042_TOOL=$(abspath $(ARM64_TOOL)) QV7042_TOOL_EMULATOR=$(ARM64_EMULATOR) \
		ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS) -R '^tool\.' -E '^tool\.install$$'
	tests/tool/package_arm64_test.sh $(BUILD)/qv7042-dts_*_amd64.deb $(ARM64_BUILD)/qv7042-dts_*_arm64.deb
	tests/tool/arm64_board_test.sh /usr/src/linux-source-6.1.tar.xz $(BUILD)/qv7042-dts $(ARM64_TOOL) \
		$(ARM64_EMULATOR) .
