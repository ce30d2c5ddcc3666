#!/bin/sh
# Checks the objects of a static library for what a kernel module cannot carry:
# static constructors (.init_array, .ctors and friends), unwind or exception
# tables (.eh_frame, .gcc_except_table), and calls to anything outside the
# kernel seam. Symbols that one object of the archive defines for another are
# allowed; so are the four memory functions that the compiler may emit even in
# freestanding code, which the kernel provides.
#
# check_freestanding.sh ARCHIVE               exit 0 when the archive is clean
# check_freestanding.sh --expect-reject ARCHIVE
#                                             exit 0 when each kind of breach is reported
set -eu

expect_reject=0
if [ "${1:-}" = "--expect-reject" ]; then
	expect_reject=1
	shift
fi
archive=${1:?usage: check_freestanding.sh [--expect-reject] ARCHIVE}

seam="_printk kstrtoint kfree strncpy strlen strncmp of_get_property qv7042_kzalloc
memcpy memmove memset memcmp"

check() {
	if [ ! -s "$1" ]; then
		echo "missing or empty archive: $1"
		return 1
	fi
	objects=$(ar t "$1")
	if [ -z "$objects" ]; then
		echo "no objects in $1"
		return 1
	fi
	bad=0
	sections=$(objdump -h "$1" | awk '$1 ~ /^[0-9]+$/ { print $2 }' |
		grep -E '^\.(init_array|fini_array|preinit_array|ctors|dtors|eh_frame|eh_frame_hdr|gcc_except_table)' |
		sort -u || true)
	for s in $sections; do
		echo "forbidden section: $s"
		bad=1
	done
	defined=$(nm --defined-only -g "$1" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u)
	undefined=$(nm -u "$1" 2>/dev/null | awk 'NF >= 2 && $1 == "U" { print $2 }' | sort -u)
	for u in $undefined; do
		case " $(echo $seam) " in *" $u "*) continue ;; esac
		if echo "$defined" | grep -qx -- "$u"; then
			continue
		fi
		echo "undefined symbol outside the seam: $u"
		bad=1
	done
	return $bad
}

if [ $expect_reject -eq 0 ]; then
	check "$archive"
	exit $?
fi

# The breaches must be found, each of them.
report=$(check "$archive" || true)
printf '%s\n' "$report"
status=0
# Sections may carry a priority suffix (.init_array.00099), so names match as prefixes.
for what in "forbidden section: .init_array" "forbidden section: .eh_frame" \
	"forbidden section: .gcc_except_table" "undefined symbol outside the seam: puts"; do
	if ! printf '%s\n' "$report" | grep -qF -- "$what"; then
		echo "not reported: $what"
		status=1
	fi
done
exit $status
