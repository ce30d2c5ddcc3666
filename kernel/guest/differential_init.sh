#!/bin/busybox sh
# /init of kernel/differential's initramfs: loads the product modules and the
# differential's (which takes every kernel log record to the host while it is
# loaded), has it parse the nodes, runs the checks this kernel has checkers for
# and powers off.
# From the kernel command line: qv7042_modules (in load order), qv7042_diff
# (the differential's module), qv7042_diff_dir (the host directory of its files),
# qv7042_diff_mask, qv7042_data_base_of (its module) and qv7042_tag_off, and
# qv7042_checkers.
. /guest_common.sh
d=/sys/kernel/debug/qv7042_differential
kmemleak=/sys/kernel/debug/kmemleak

say "init"
for m in $(echo "$qv7042_modules" | tr ',' ' '); do
	if insmod /lib/modules/$m.ko; then say "insmod $m ok"; else say "insmod $m FAIL"; fi
done
# The differential's module becomes the kernel's one console, and takes every
# record to the host while it is loaded.
if insmod /lib/modules/$qv7042_diff.ko nodes="$qv7042_diff_dir/nodes.bin" \
	results="$qv7042_diff_dir/kernel.bin" kmsg="$qv7042_diff_dir/kmsg.txt" \
	mask="$qv7042_diff_mask" tag_off="$qv7042_tag_off" \
	data_base="$(cat /sys/module/$qv7042_data_base_of/sections/.data)"; then
	say "insmod $qv7042_diff ok"
	echo 8 > /proc/sys/kernel/printk
	if echo run > $d/control; then say "run ok"; else say "run FAIL"; fi
	say "summary $(cat $d/summary)"
	if has kmemleak; then
		# Two scans: kmemleak reports an object only once it has seen it unchanged.
		sleep 6
		echo scan > $kmemleak
		echo scan > $kmemleak
		sed "s/^/$P_kmemleak clean /" $kmemleak
	fi
	say "tainted $(cat /proc/sys/kernel/tainted)"
	# The serial console comes back for what little follows.
	echo 3 > /proc/sys/kernel/printk
	rmmod $qv7042_diff && say "rmmod ok"
else
	say "insmod $qv7042_diff FAIL"
fi
say "end"
poweroff -f
