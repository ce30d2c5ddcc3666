# Generated nodes in every kernel of kernel/run (KERNELS, from kernel.mk): kernel/differential
# parses DIFF_COUNT nodes of the seed DIFF_SEED on the host and in each kernel, with the log
# mask 7 and again with the mask 0, and every node must give the same bytes, return value,
# allocations and log lines, with the kernel's checkers silent.
# test-differential-<kernel> runs one kernel.
#   make fuzz-kernel [COUNT=200000] [SEED=N] [CORPUS=DIR]   a long run in every kernel,
#   writing differing nodes to $(BUILD)/fuzz-kernel-<kernel>
TEST_TARGETS += test-differential

DIFF_SEED ?= 1
DIFF_COUNT ?= 5000
DIFF_GENERATOR = --generator $(BUILD)/fuzz/differential_nodes
DIFF_TESTS = $(addprefix test-differential-,$(KERNELS))
COUNT ?= 200000
SEED ?= $(shell date +%s)
SEED := $(SEED)
CORPUS ?=
FUZZ_KERNEL = $(addprefix fuzz-kernel-,$(KERNELS))

.PHONY: test-differential fuzz-kernel $(DIFF_TESTS) $(FUZZ_KERNEL)
test-differential: $(DIFF_TESTS)

$(DIFF_TESTS): test-differential-%: build
	kernel/differential --kernel $* $(DIFF_GENERATOR) --seed $(DIFF_SEED) --count $(DIFF_COUNT) \
		$(BUILD)/differential-$*
	kernel/differential --kernel $* $(DIFF_GENERATOR) --seed $(DIFF_SEED) --count $(DIFF_COUNT) \
		--mask 0 $(BUILD)/differential-$*-mask0

fuzz-kernel: $(FUZZ_KERNEL)

$(FUZZ_KERNEL): fuzz-kernel-%: build
	kernel/differential --kernel $* $(DIFF_GENERATOR) --seed $(SEED) --count $(COUNT) \
		$(if $(CORPUS),--corpus $(CORPUS)) $(BUILD)/fuzz-kernel-$*
