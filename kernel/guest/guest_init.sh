#!/bin/busybox sh
# /init of the harness's initramfs: loads the modules, runs the checks the kernel
# has checkers for, reports on the console in the lines of /protocol, and powers off.
# kernel/run passes on the kernel command line (so in the environment):
# qv7042_modules (in load order), qv7042_product (the product modules among them),
# qv7042_stress, qv7042_threads (the concurrent parses' rounds), qv7042_checkers
# (kasan, kasan-stack, kmemleak, failslab, kunit, cfi, ubsan, ubsan-report,
# modsig: those this kernel has) and qv7042_kunit (the suite's module);
# for kernel/run --bench, qv7042_bench (parses per timed batch) and qv7042_tag_off.
. /guest_common.sh
mark() { echo "$P_time $(cut -d' ' -f1 /proc/uptime) $1"; }
t=/sys/kernel/debug/qv7042_adsp_dts_test
plant=/sys/kernel/debug/qv7042_planted/plant
kmemleak=/sys/kernel/debug/kmemleak
# Kernel log lines that name a checker's report or a fault, and the planted
# faults' own lines (what a planted call did when it was not stopped).
alerts='BUG|WARNING|Oops|Call trace|Internal error|panic|CFI failure|KASAN|UBSAN|kmemleak|FAULT_INJECTION|lockup|qv7042_planted'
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

# Objects the product modules have live, per kmalloc cache (every kmalloc,
# kzalloc, kmemdup or kstrdup lands in one; what else they might allocate the
# test caller counts at the allocators' entry points): alloc_traces gives each
# place that allocated (its first line: the number of objects, the caller)
# with the stack that led there, which %pS names with each function's module
# in brackets. A place counts when the product modules are anywhere in it,
# whatever function allocated on their behalf. Shrinking first empties
# KASAN's quarantine, whose freed objects would count. KFENCE's objects are
# not in alloc_traces: those of the product modules not freed are counted
# from its own list (/kfence_live.awk).
# ([[] and []] are the brackets themselves: awk -v would eat a backslash.)
product="[[]($(echo "$qv7042_product" | tr ',' '|'))[]]"
live() {
	for c in /sys/kernel/slab/*kmalloc-*/shrink; do echo 1 > "$c"; done
	for f in /sys/kernel/debug/slab/*kmalloc-*/alloc_traces; do
		grep -qE "$product" "$f" || continue
		awk -v re="$product" -v tag="$P_live $1 ${f#/sys/kernel/debug/slab/} " '
			function flush() { if (head != "" && hit) print tag head }
			/^ *[0-9]+ / { flush(); head = $0; sub(/^ */, "", head); hit = $0 ~ re; next }
			$0 ~ re { hit = 1 }
			END { flush() }' "$f"
	done
	if [ -f /sys/kernel/debug/kfence/objects ]; then
		awk -v prefix="$P_live $1" -v re="$product" -f /kfence_live.awk \
			/sys/kernel/debug/kfence/objects
	fi
	echo "$P_live $1 done"
}

# The kernel log since the last call, alert lines only, tagged with a phase.
alerts_since() {
	dmesg -c | grep -E "$alerts" | sed "s/^/$P_dmesg $1 /"
}

# Two scans: kmemleak reports an object only once a scan has seen it unchanged
# since the one before, and only once it is 5 s old. The first scan may run at
# once; the second waits only until the last allocation that could leak ($2,
# the uptime when it was made) is 5 s old, then the report of phase $1.
uptime() { cut -d' ' -f1 /proc/uptime; }
kmemleak_report() {
	wait=$(awk -v since="$2" '{ w = since + 5.2 - $1; print (w > 0 ? w : 0) }' /proc/uptime)
	sleep "$wait"
	echo scan > $kmemleak
	sed "s/^/$P_kmemleak $1 /" $kmemleak
}

say "init"
mark boot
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
mark "loading and the case parses"

# Every block in one hexdump (a process per case costs seconds under qemu), in
# words joined into rows of at most 48 bytes that never run from one block into
# the next, named by the order of the files. Every block has the first one's
# size, the module's QV7042_ADSP_CONFIG_SIZE, a multiple of 4.
blocks=$(ls -d $t/*/block 2>/dev/null)
if [ -n "$blocks" ]; then
	names=""
	first=""
	for b in $blocks; do d=${b%/block}; names="$names ${d##*/}"; first=${first:-$b}; done
	words=$(($(wc -c <$first) / 4))
	hexdump -v -e '4/1 "%02x" "\n"' $blocks |
		awk -v names="$names" -v tag="$P_block" -v words=$words '
			BEGIN { n = split(names, name, " ") }
			{ row = row $0; k = (NR - 1) % words + 1 }
			k % 12 == 0 || k == words { print tag, name[int((NR - 1) / words) + 1], row; row = "" }'
fi

# The guest's own qv7042-dts, when the image carries one, on each case's node
# once the module has parsed it, as a user on a device runs it: parse with
# every log line, then check, then parse from the device images. Each output goes out whole, in base64, so that
# no byte of it is lost or taken for a console control. The cases run on
# every CPU at once, each into a file of its own, printed in case order.
tool_case() {
	name=${1##*/}
	node=/qv7042-cases/$name
	o=/tmp/tool-$name
	mkdir -p $o
	/bin/qv7042-dts parse /proc/device-tree --node "$node" --log-mask 7 --format bin \
		>$o/parse.block 2>$o/parse.err
	echo "$P_tool $name parse exit $?" >$o/report
	/bin/qv7042-dts check /proc/device-tree --node "$node" >$o/check.out 2>$o/check.err
	echo "$P_tool $name check exit $?" >>$o/report
	# The same node from the partitions, as a root shell on a device reads them: the base
	# entry of vendor_boot_a that the case's dtbo_a entry (id = its number) applies to.
	outs="parse.block parse.err check.out check.err"
	if [ -e /dev/block/by-name/dtbo_a ]; then
		/bin/qv7042-dts parse /dev/block/by-name/vendor_boot_a --overlay /dev/block/by-name/dtbo_a \
			--overlay-entry "id=${name#case-}" --node "$node" --log-mask 7 --format bin \
			>$o/image.block 2>$o/image.err
		echo "$P_tool $name image exit $?" >>$o/report
		outs="$outs image.block image.err"
	fi
	for out in $outs; do
		base64 <$o/$out | sed "s|^|$P_tool $name $out |" >>$o/report
	done
}
if [ -x /bin/qv7042-dts ]; then
	if [ -d /images ]; then
		mkdir -p /dev/block/by-name
		ln -s /images/vendor_boot.img /dev/block/by-name/vendor_boot_a
		ln -s /images/dtbo.img /dev/block/by-name/dtbo_a
	fi
	lanes=$(nproc)
	running=0
	for n in /proc/device-tree/qv7042-cases/case-*; do
		tool_case "$n" &
		running=$((running + 1))
		if [ $running -ge "$lanes" ]; then
			wait
			running=0
		fi
	done
	wait
	for n in /proc/device-tree/qv7042-cases/case-*; do
		cat /tmp/tool-${n##*/}/report && rm -rf /tmp/tool-${n##*/}
	done
	say "tool done"
	mark "the guest's qv7042-dts"
fi

# The blocks are still held here, so the wrapper's objects must show; after
# "free" and after the stress run none may be left.
live held
echo free > $t/control && say "free ok"
live freed
mark "the blocks and the live objects"
# The checks below log at every parse; keep the console for alerts only.
echo 3 > /proc/sys/kernel/printk
if has failslab; then
	# Sleeping allocations count too, every cache (the test caller aims each
	# injection at one allocation of the parse), and one line instead of a
	# stack dump for each injected failure. From a shell of its own: a parse
	# that oopses on a failed allocation kills that shell, not /init.
	f=/sys/kernel/debug/failslab
	echo N > $f/cache-filter && echo N > $f/ignore-gfp-wait && echo 1 > $f/verbose
	# A command that oopsed stays a user of the control file for good, and
	# removing the file (rmmod) would wait for it for ever: then no rmmod.
	if sh -c "echo failslab > $t/control"; then say "failslab ok"; else wedged=failslab; fi
	sed "s/^/$P_failslab /" $t/failslab
	live failslab
	mark failslab
fi
if has kunit; then
	# The suite's KTAP from the kernel log, where every parameter's line is
	# (debugfs keeps the last one of each case), with its row counts first.
	if insmod /lib/modules/$qv7042_kunit.ko; then say "insmod $qv7042_kunit ok"; fi
	dmesg | sed 's/^\[[^]]*\] //' |
		sed -n -E "/^$qv7042_kunit: rows /p; /# Subtest: $qv7042_kunit\$/,/^(not )?ok [0-9]+ $qv7042_kunit\$/p" |
		sed "s/^/$P_kunit $qv7042_kunit /"
	mark KUnit
fi
# Parses in several kernel threads at once, two bound to each CPU, each over
# every case in turn; each block and line count against the case's parse alone.
echo "threads ${qv7042_threads:-1}" > $t/control && say "threads ok"
sed "s/^/$P_threads /" $t/threads
mark "the concurrent parses"
alerts_since checks
# The stress loop last: its last parse is then the last allocation kmemleak
# has to wait for.
grep -E '^kmalloc-(2k|4k) ' /proc/slabinfo | sed "s/^/$P_slab before /"
echo "stress ${qv7042_stress:-10000}" > $t/control && say "stress ok"
last_parse=$(uptime)
sed "s/^/$P_stress /" $t/stress
alerts_since stress
mark "the stress loop"
live stress
grep -E '^kmalloc-(2k|4k) ' /proc/slabinfo | sed "s/^/$P_slab after /"
has kmemleak && echo scan > $kmemleak

if [ -z "${wedged:-}" ]; then
	rmmod qv7042_adsp_dts_test && say "rmmod ok"
else
	say "no rmmod: the $wedged command did not return"
fi
has kmemleak && kmemleak_report clean "$last_parse" && mark "kmemleak's clean scans"
alerts_since clean
say "tainted $(cat /proc/sys/kernel/tainted)"

# The planted faults, each expected to be caught once: the clean verdict above is
# already out, and the report of each fault is read back on its own.
if has kasan || has kmemleak || has cfi || has ubsan || has ubsan-report; then
	say "panic_on_oops $(cat /proc/sys/kernel/panic_on_oops)"
	# A kernel that panics on an oops (as a device's does) would end the boot at
	# the first trap below: from here on an oops only kills its task, so that all
	# the faults are seen in this one boot.
	echo 0 > /proc/sys/kernel/panic_on_oops
	say "planted"
	insmod /lib/modules/qv7042_planted.ko && say "insmod qv7042_planted ok"
	if has kmemleak; then
		echo clear > $kmemleak
		# From a process that then ends, so no stale copy of the pointer stays
		# on a live stack where kmemleak would find it. The leak's first scan
		# at once, its second once the leak is 5 s old, after the KASAN fault.
		sh -c "echo leak > $plant" && say "planted leak done"
		leaked=$(uptime)
		echo scan > $kmemleak
	fi
	if has kasan; then
		echo kasan > $plant && say "planted kasan done"
		alerts_since kasan
	fi
	if has kmemleak; then
		kmemleak_report planted "$leaked"
		alerts_since leak
	fi
	if has ubsan || has ubsan-report || has kasan-stack; then
		# The reads past a local array. Where UBSAN traps, each oopses the
		# writing task, as kCFI's below; where its checks report, the reads go on.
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
	mark "the planted faults"
fi
say "end"
poweroff -f
