# The host suite under the sanitizers, each in its own build directory, with clang:
#   test-asan  every test, built with AddressSanitizer and UndefinedBehaviorSanitizer
#              (leaks checked; the first report of either ends the run as a failure)
#   test-tsan  the concurrency test, built with ThreadSanitizer
HOST_PACKAGES += clang libclang-rt-14-dev
TEST_TARGETS += test-asan test-tsan

ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
ASAN_FLAGS := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
TSAN_FLAGS := -fsanitize=thread -fno-omit-frame-pointer
ASAN_ENV := ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
TSAN_ENV := TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
# Instrumented objects call the sanitizer runtimes by design, so the check that the
# core objects call nothing outside the kernel seam only means something in the
# plain build (test-host), where it runs.
ASAN_CTEST_EXCLUDE := ^core_objects_freestanding$$

.PHONY: test-asan test-tsan
test-asan: deps
	CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DQV7042_EXTRA_FLAGS="$(ASAN_FLAGS)" >/dev/null
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	$(ASAN_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS) \
		-E '$(ASAN_CTEST_EXCLUDE)'

# ThreadSanitizer maps its shadow at fixed addresses; setarch -R keeps the
# randomized layout of some kernels out of its way.
test-tsan: deps
	CC=clang CXX=clang++ cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
		-DQV7042_EXTRA_FLAGS="$(TSAN_FLAGS)" >/dev/null
	cmake --build $(TSAN_BUILD) -j$(JOBS) --target qv7042_concurrency_test
	$(TSAN_ENV) setarch $$(uname -m) -R $(TSAN_BUILD)/tests/robust/qv7042_concurrency_test
