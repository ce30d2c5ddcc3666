#!/bin/busybox sh
# /init of the harness's initramfs: loads the modules, runs the checks the kernel
# has checkers for, reports on the console in the lines of /protocol, and powers off.
# kernel/run passes on the kernel command line (so in the environment):
# qv7042_modules (in load order), qv7042_stress, qv7042_checkers (kasan, kmemleak,
# failslab, kunit, cfi, ubsan, modsig: those this kernel has) and qv7042_kunit (the
# suite's module);
# for kernel/run --bench, qv7042_bench (parses per timed batch) and qv7042_tag_off.
/bin/busybox mkdir -p /bin /proc /sys /dev /tmp
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t debugfs debugfs /sys/kernel/debug
mount -t tmpfs tmpfs /tmp

# P_<kind>: the prefix of each kind of line, from the table the harness reads too.
eval "$(sed -n 's/^\([a-z]*\)  *\(@.\) .*/P_\1=\2/p' /protocol)"
say() { echo "$P_say $*"; }
has() { case ",$qv7042_checkers," in *",$1,"*) return 0 ;; esac; return 1; }
t=/sys/kernel/debug/qv7042_adsp_dts_test
plant=/sys/kernel/debug/qv7042_planted/plant
kmemleak=/sys/kernel/debug/kmemleak
# Kernel log lines that name a checker's report or a fault.
alerts='BUG|WARNING|Oops|Call trace|Internal error|panic|CFI failure|KASAN|kmemleak|FAULT_INJECTION|lockup'
# An oops's pc line, which names the function that faulted.
alerts="$alerts|pc : "

# The modules of $qv7042_modules, in that order, each reported.
load_modules() {
	for m in $(echo "$qv7042_modules" | tr ',' ' '); do
		if insmod /lib/modules/$m.ko; then say "insmod $m ok"; else say "insmod $m FAIL"; fi
	done
}

# kernel/run --bench: the product modules, then the benchmark with the console
# kept for alerts, so that the serial line's speed is not what is timed.
if [ -n "${qv7042_bench:-}" ]; then
	load_modules
	echo 1 > /proc/sys/kernel/printk
	if insmod /lib/modules/qv7042_adsp_dts_bench.ko loops="$qv7042_bench" \
		data_base="$(cat /sys/module/qv7042_adsp_dts/sections/.data)" tag_off="$qv7042_tag_off"; then
		sed "s/^/$P_bench /" /sys/kernel/debug/qv7042_adsp_dts_bench/result
	fi
	echo 7 > /proc/sys/kernel/printk
	dmesg | grep -E "qv7042_bench|$alerts" | sed "s/^/$P_dmesg bench /"
	say "end"
	poweroff -f
fi

# Objects the module's allocation wrapper has live, per kmalloc cache: the
# first column of alloc_traces is the number of objects allocated there.
# Shrinking first empties KASAN's quarantine, whose freed objects would count.
# KFENCE's objects are not in alloc_traces: those allocated by the wrapper and
# not freed are counted from its own list (/kfence_live.awk).
live() {
	for c in /sys/kernel/slab/kmalloc-*/shrink; do echo 1 > "$c"; done
	for f in /sys/kernel/debug/slab/kmalloc-*/alloc_traces; do
		grep qv7042_kzalloc "$f" | sed "s|^ *|$P_live $1 ${f#/sys/kernel/debug/slab/} |"
	done
	if [ -f /sys/kernel/debug/kfence/objects ]; then
		awk -v prefix="$P_live $1" -f /kfence_live.awk /sys/kernel/debug/kfence/objects
	fi
	echo "$P_live $1 done"
}

# The kernel log since the last call, alert lines only, tagged with a phase.
alerts_since() {
	dmesg -c | grep -E "$alerts" | sed "s/^/$P_dmesg $1 /"
}

# Two scans: kmemleak reports an object only once it has seen it unchanged.
kmemleak_report() {
	sleep 6
	echo scan > $kmemleak
	echo scan > $kmemleak
	sed "s/^/$P_kmemleak $1 /" $kmemleak
}

say "init"
# Everything the kernel logs from here on, as /dev/kmsg records (one per line,
# non-printable bytes escaped); the reader stops once the caller is done.
dd if=/dev/kmsg bs=65536 of=/tmp/kmsg 2>/dev/null &
reader=$!

# Only signed modules load: an unsigned copy of a product module must be refused.
if has modsig; then
	if out=$(insmod /lib/modules/tarvel.unsigned.ko 2>&1); then
		say "unsigned tarvel loaded"
		rmmod tarvel
	else
		say "unsigned tarvel refused: $out"
	fi
fi

load_modules

i=0
until grep -q 'qv7042_test: loaded' /tmp/kmsg || [ $i -ge 500 ]; do
	usleep 20000
	i=$((i + 1))
done
kill $reader
sed "s/^/$P_kmsg /" /tmp/kmsg

for d in $t/*/; do
	[ -f "$d/block" ] || continue
	name=$(basename "$d")
	hexdump -v -e '32/1 "%02x" "\n"' "$d/block" | sed "s/^/$P_block $name /"
done

# The blocks are still held here, so the wrapper's objects must show; after
# "free" and after the stress run none may be left.
live held
echo free > $t/control && say "free ok"
live freed
grep -E '^kmalloc-(2k|4k) ' /proc/slabinfo | sed "s/^/$P_slab before /"
# The stress run logs every parse; keep the console for alerts only.
echo 3 > /proc/sys/kernel/printk
echo "stress ${qv7042_stress:-10000}" > $t/control && say "stress ok"
sed "s/^/$P_stress /" $t/stress
live stress
grep -E '^kmalloc-(2k|4k) ' /proc/slabinfo | sed "s/^/$P_slab after /"

if has failslab; then
	# Only the two kmalloc caches of a parse (marked by slub_debug's A flag on
	# the command line) count, sleeping allocations included, and one line
	# instead of a stack dump for each injected failure.
	f=/sys/kernel/debug/failslab
	echo Y > $f/cache-filter && echo N > $f/ignore-gfp-wait && echo 1 > $f/verbose &&
		echo failslab > $t/control && say "failslab ok"
	sed "s/^/$P_failslab /" $t/failslab
	live failslab
fi
if has kunit; then
	if insmod /lib/modules/$qv7042_kunit.ko; then say "insmod $qv7042_kunit ok"; fi
	for r in /sys/kernel/debug/kunit/*/results; do
		[ -f "$r" ] || continue
		suite=$(basename "$(dirname "$r")")
		sed "s/^/$P_kunit $suite /" "$r"
	done
fi
rmmod qv7042_adsp_dts_test && say "rmmod ok"
has kmemleak && kmemleak_report clean
alerts_since clean
say "tainted $(cat /proc/sys/kernel/tainted)"

# The planted faults, each expected to be caught once: the clean verdict above is
# already out, and the report of each fault is read back on its own.
if has kasan || has kmemleak || has cfi || has ubsan; then
	say "panic_on_oops $(cat /proc/sys/kernel/panic_on_oops)"
	# A kernel that panics on an oops (as a device's does) would end the boot at
	# the first trap below: from here on an oops only kills its task, so that all
	# the faults are seen in this one boot.
	echo 0 > /proc/sys/kernel/panic_on_oops
	say "planted"
	insmod /lib/modules/qv7042_planted.ko && say "insmod qv7042_planted ok"
	if has kasan; then
		echo kasan > $plant && say "planted kasan done"
		alerts_since kasan
	fi
	if has kmemleak; then
		echo clear > $kmemleak
		# From a process that then ends, so no stale copy of the pointer stays
		# on a live stack where kmemleak would find it.
		sh -c "echo leak > $plant" && say "planted leak done"
		kmemleak_report planted
		alerts_since leak
	fi
	if has ubsan; then
		# Each trap oopses the writing task, as kCFI's below.
		for fault in bounds local-bounds; do
			sh -c "echo $fault > $plant"
			say "planted $fault exit $?"
			sleep 1
			alerts_since $fault
		done
	fi
	if has cfi; then
		# The trap oopses the writing task: a shell of its own. What the oops
		# leads to on the idle task (a warning, below) follows within a moment.
		sh -c "echo cfi > $plant"
		say "planted cfi exit $?"
		sleep 1
		alerts_since cfi
	fi
	say "tainted planted $(cat /proc/sys/kernel/tainted)"
fi
say "end"
poweroff -f
