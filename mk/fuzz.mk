# libFuzzer targets (fuzz/), built with clang in their own directory: the whole code
# with coverage, AddressSanitizer and UndefinedBehaviorSanitizer.
#   make fuzz           each target for FUZZ_SECONDS, growing $(FUZZ_BUILD)/corpus
#   make test-fuzz      each target for FUZZ_TEST_SECONDS on a fresh corpus (in make test)
HOST_PACKAGES += clang libclang-rt-14-dev
TEST_TARGETS += test-fuzz

FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 180
FUZZ_TEST_SECONDS ?= 20
FUZZ_TARGETS ?= fuzz_node_props fuzz_dtb_input fuzz_check_node fuzz_block_file fuzz_tree_shapes fuzz_android_image
FUZZ_FLAGS := -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all \
	-fno-omit-frame-pointer

.PHONY: fuzz fuzz-build test-fuzz
fuzz-build: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DQV7042_FUZZ=ON -DQV7042_EXTRA_FLAGS="$(FUZZ_FLAGS)" >/dev/null
	cmake --build $(FUZZ_BUILD) -j$(JOBS) --target $(FUZZ_TARGETS) fuzz_seeds

fuzz: fuzz-build
	fuzz/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_BUILD)/corpus $(FUZZ_TARGETS)

test-fuzz: fuzz-build
	rm -rf $(FUZZ_BUILD)/corpus-test
	fuzz/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TEST_SECONDS) $(FUZZ_BUILD)/corpus-test $(FUZZ_TARGETS)
