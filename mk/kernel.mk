# The modules in real kernels: every .dts fixture of the test suite, the example board
# and the edge cases of kernel/harness/edge_cases.py, parsed in three arm64 Linux 6.1 kernels
# under qemu, must give the host tool's bytes and log lines: Debian's own (gcc), and two
# clang-built ones kernel/run builds from Debian's linux-source-6.1 (clang: kCFI, SCS,
# BTI/PAC, KASAN with stack red zones, UBSAN's bounds reports, kmemleak, failslab, KUnit;
# gki, the kernel of an Android 14 device on 6.1: ThinLTO, kCFI, SCS, PAC, UBSAN traps,
# KFENCE, MTE, signed modules only, and failslab).
# test-kernel-<kernel> runs one of them, its kernel build with JOBS jobs.
HOST_PACKAGES += python3 openssl busybox gcc-aarch64-linux-gnu g++-aarch64-linux-gnu qemu-system-arm kmod
TEST_TARGETS += test-kernel

KERNELS = debian clang gki
KERNEL_TESTS = $(addprefix test-kernel-,$(KERNELS))
KERNEL_CASES = $(sort $(shell find tests -name '*.dts')) examples/board.dts
KERNEL_EDGE_CASES = $(BUILD)/kernel-edge-cases
# The board files include their dt-bindings headers and .dtsi from here, as a kernel
# tree's boards do from include/ and arch/arm64/boot/dts.
KERNEL_INPUTS = -I tests/tool/fixtures/boards/include

.PHONY: test-kernel kernel-edge-cases $(KERNEL_TESTS)
test-kernel: $(KERNEL_TESTS)

kernel-edge-cases:
	rm -rf $(KERNEL_EDGE_CASES)
	python3 kernel/harness/edge_cases.py $(KERNEL_EDGE_CASES)

# The guest also runs the arm64 tool on every case (kernel/harness/guest_tool.py).
$(KERNEL_TESTS): test-kernel-%: build build-arm64 kernel-edge-cases
	QV7042_JOBS=$(JOBS) QV7042_GUEST_DTS=$(abspath $(ARM64_TOOL)) kernel/compare_host \
		--kernel $* --skip kernel/host_rejects $(KERNEL_INPUTS) $(BUILD)/qv7042-dts \
		$(BUILD)/kernel-test-$* \
		$(KERNEL_CASES) $(KERNEL_EDGE_CASES)/*.dts

# The table of planted faults (kernel/harness/planted.py), each in a scratch copy of the sources
# and caught by its own check; not part of make test-kernel, for the time it takes.
.PHONY: test-kernel-planted
test-kernel-planted: build
	kernel/run --planted --tool $(BUILD)/qv7042-dts $(BUILD)/kernel-planted

# The module's C files and headers as checkpatch.pl of Debian's linux-source-6.1 reads them: no
# error and no warning, but for three kinds each explained in a comment where it stands
# (exports of functions defined in C++, the planted module's two C++ prototypes and its
# volatile call target).
HOST_PACKAGES += linux-source-6.1 perl
TEST_TARGETS += test-checkpatch
CHECKPATCH_TARBALL = /usr/src/linux-source-6.1.tar.xz
CHECKPATCH = $(BUILD)/checkpatch/scripts/checkpatch.pl
CHECKPATCH_IGNORE = EXPORT_SYMBOL,AVOID_EXTERNS,VOLATILE

.PHONY: test-checkpatch
$(CHECKPATCH): $(CHECKPATCH_TARBALL)
	rm -rf $(BUILD)/checkpatch
	mkdir -p $(BUILD)/checkpatch
	tar -xJf $(CHECKPATCH_TARBALL) -C $(BUILD)/checkpatch --strip-components=1 \
		linux-source-6.1/scripts/checkpatch.pl linux-source-6.1/scripts/spelling.txt \
		linux-source-6.1/scripts/const_structs.checkpatch
	touch $@

# Installed by deps (linux-source-6.1) when it is missing.
$(CHECKPATCH_TARBALL): | deps

test-checkpatch: $(CHECKPATCH)
	perl $(CHECKPATCH) --no-tree --quiet --ignore $(CHECKPATCH_IGNORE) -f kernel/*.c kernel/test/*.c kernel/test/*.h
