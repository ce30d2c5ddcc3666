# make bench: what a parse costs against its floor (the look-ups, the two
# allocations and, with the log on, the lines it must make) and against the
# bare look-ups, over the tool's look-up and over one like the kernel's, in a
# Release build of its own; then the same inside Debian's arm64 kernel.
# Not part of make test; the benchmark's smoke run is a ctest test, so make
# test still builds and runs it once.
HOST_PACKAGES += libbenchmark-dev valgrind hyperfine device-tree-compiler jq linux-source-6.1 xz-utils

BENCH_BUILD ?= build-bench
# GCC 12 reports a false -Wrestrict inside libstdc++'s string concatenation at
# -O3 (GCC bug 105329); the code is unchanged, only that warning is silenced.
BENCH_CMAKE_FLAGS ?= -DCMAKE_CXX_FLAGS=-Wno-restrict

.PHONY: bench
bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release $(BENCH_CMAKE_FLAGS) $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BENCH_BUILD) -j$(JOBS) --target qv7042-bench qv7042-bench-count \
		qv7042-bench-live qv7042-bench-count-live qv7042-dts
	bench/run-bench.sh $(BENCH_BUILD)
	@echo "== in Debian's arm64 kernel under qemu: a parse against its floor and its bare look-ups"
	kernel/run --bench --tool $(BENCH_BUILD)/qv7042-dts $(BENCH_BUILD)/kernel-bench examples/board.dts
