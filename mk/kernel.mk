# The modules in a real kernel: every .dts fixture of the test suite, the example board
# and the edge cases of kernel/edge_cases.py, parsed in Debian's arm64 Linux 6.1 under
# qemu, must give the host tool's bytes and log lines (kernel/run downloads the arm64
# kernel packages itself).
HOST_PACKAGES += python3 gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-system-arm kmod
TEST_TARGETS += test-kernel

KERNEL_CASES = $(sort $(shell find tests -name '*.dts')) examples/board.dts
KERNEL_EDGE_CASES = $(BUILD)/kernel-edge-cases

.PHONY: test-kernel
test-kernel: build
	rm -rf $(KERNEL_EDGE_CASES)
	python3 kernel/edge_cases.py $(KERNEL_EDGE_CASES)
	kernel/compare_host $(BUILD)/qv7042-dts $(BUILD)/kernel-test $(KERNEL_CASES) \
		$(KERNEL_EDGE_CASES)/*.dts
