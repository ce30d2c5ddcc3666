#!/bin/busybox sh
# /init of the harness's initramfs: loads the modules, reports on the console in
# lines starting with "@", and powers off. kernel/run reads the report.
/bin/busybox mkdir -p /bin /proc /sys /dev /tmp
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t debugfs debugfs /sys/kernel/debug
mount -t tmpfs tmpfs /tmp

say() { echo "@@ $*"; }
t=/sys/kernel/debug/qv7042_adsp_dts_test

# Objects the module's allocation wrapper has live, per kmalloc cache: the
# first column of alloc_traces is the number of objects allocated there.
live() {
	for f in /sys/kernel/debug/slab/kmalloc-*/alloc_traces; do
		grep qv7042_kzalloc "$f" | sed "s|^ *|@A $1 ${f#/sys/kernel/debug/slab/} |"
	done
	echo "@A $1 done"
}

say "init"
# Everything the kernel logs from here on, as /dev/kmsg records (one per line,
# non-printable bytes escaped); the reader stops once the caller is done.
dd if=/dev/kmsg bs=65536 of=/tmp/kmsg 2>/dev/null &
reader=$!

for m in tarvel adsp_wlc qv7042_adsp_dts qv7042_adsp_dts_test; do
	if insmod /lib/modules/$m.ko; then say "insmod $m ok"; else say "insmod $m FAIL"; fi
done

i=0
until grep -q 'qv7042_test: loaded' /tmp/kmsg || [ $i -ge 500 ]; do
	usleep 20000
	i=$((i + 1))
done
kill $reader
sed 's/^/@K /' /tmp/kmsg

for d in $t/*/; do
	[ -f "$d/block" ] || continue
	name=$(basename "$d")
	hexdump -v -e '32/1 "%02x" "\n"' "$d/block" | sed "s/^/@B $name /"
done

# The blocks are still held here, so the wrapper's objects must show; after
# "free" and after the stress run none may be left.
live held
echo free > $t/control && say "free ok"
live freed
grep -E '^kmalloc-(2k|4k) ' /proc/slabinfo | sed 's/^/@S before /'
# The stress run logs every parse; keep the console for alerts only.
echo 3 > /proc/sys/kernel/printk
echo "stress ${qv7042_stress:-10000}" > $t/control && say "stress ok"
sed 's/^/@R /' $t/stress
live stress
grep -E '^kmalloc-(2k|4k) ' /proc/slabinfo | sed 's/^/@S after /'
rmmod qv7042_adsp_dts_test && say "rmmod ok"
say "tainted $(cat /proc/sys/kernel/tainted)"
say "end"
poweroff -f
