#!/usr/bin/env bash
# The arm64 tool on a board none of us wrote: a phone's tree from Debian's
# linux-source-6.1, compiled as the kernel build compiles it, with the chip
# added by an overlay onto one of its I2C buses. The arm64 tool, under
# qemu-aarch64-static, must give the host tool's output byte for byte: parse
# (block and every log line) of the .dtb with the .dtbo and of the merged
# .dtb, check (text and JSON) and decode. The chip's properties are those of
# examples/board.dts plus two the module does not read, so the block is that
# board's and check has findings to report.
# Usage: arm64_board_test.sh LINUX_SOURCE_TARBALL HOST_TOOL ARM64_TOOL EMULATOR SOURCE_DIR
set -uo pipefail
tarball=$1 host=$(realpath "$2") arm64=$(realpath "$3") emulator=$4 src=$(realpath "$5")
board=arch/arm64/boot/dts/qcom/sdm845-oneplus-enchilada.dts
bus=i2c10 # enabled on that board, with one device of its own at 0x55
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv7042-arm64-board-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}

LC_ALL=C readelf -h "$arm64" 2>/dev/null | grep -q 'Machine: *AArch64' || { echo "FAIL: $arm64 is not an AArch64 program"; exit 1; }
tar -xJf "$tarball" -C "$tmp" --strip-components=1 --wildcards \
	'linux-source-6.1/arch/arm64/boot/dts/qcom/*' 'linux-source-6.1/include/dt-bindings/*' \
	'linux-source-6.1/scripts/dtc/include-prefixes/*' \
	'linux-source-6.1/include/uapi/linux/input-event-codes.h' || { echo "FAIL: unpacking $tarball"; exit 1; }
cd "$tmp" || exit 1
# The kernel's own flags for a .dts (scripts/Makefile.lib), and dtc's -@ for the overlay.
cpp -nostdinc -I "$(dirname "$board")" -I include -I scripts/dtc/include-prefixes -undef -D__DTS__ \
	-x assembler-with-cpp "$board" -o board.pre.dts && dtc -q -@ -I dts -O dtb -o board.dtb board.pre.dts ||
	{ echo "FAIL: compiling $board"; exit 1; }

# The chip's node, property by property as the tool reads it, under the bus.
{
	printf '/dts-v1/;\n/plugin/;\n\n&%s {\n\twireless-charger@3b {\n' "$bus"
	"$host" node "$src/examples/board.dts" | grep -v '^//' | sed 's/^\t/\t\t/'
	printf '\t\tgpio_en_vaild_val = <1>;\n\t\texample,calibration = <1 2 3>;\n\t};\n};\n'
} >chip.dts
dtc -q -@ -I dts -O dtb -o chip.dtbo chip.dts || { echo "FAIL: compiling the overlay"; exit 1; }
fdtoverlay -i board.dtb -o merged.dtb chip.dtbo || { echo "FAIL: fdtoverlay"; exit 1; }
"$host" parse "$src/examples/board.dts" --format bin --log-mask 0 >example.block || fail "host parse of the example"

# name|arguments: each run by both tools, in this directory, with the same paths.
runs=(
	"parse_overlay|parse board.dtb --overlay chip.dtbo --log-mask 7"
	"parse_merged|parse merged.dtb --log-mask 7"
	"block_merged|parse merged.dtb --format bin"
	"check|check board.dtb --overlay chip.dtbo"
	"check_json|check merged.dtb --format json"
	"decode|decode example.block"
)
for r in "${runs[@]}"; do
	name=${r%%|*}
	read -ra args <<<"${r#*|}"
	"$host" "${args[@]}" >"$name.host.out" 2>"$name.host.err"
	echo $? >"$name.host.status"
	"$emulator" "$arm64" "${args[@]}" >"$name.arm64.out" 2>"$name.arm64.err"
	echo $? >"$name.arm64.status"
	for part in out err status; do
		cmp -s "$name.host.$part" "$name.arm64.$part" ||
			fail "$name: the arm64 tool's std$part differs: $(diff "$name.host.$part" "$name.arm64.$part" | head -5)"
	done
done

# What the host gave is the board's block and the planted findings.
cmp -s block_merged.host.out example.block || fail "the merged board's block is not examples/board.dts's"
[ "$(cat parse_overlay.host.status)" = 0 ] || fail "parse exits $(cat parse_overlay.host.status)"
grep -q '^<[0-7]>' parse_overlay.host.err || fail "parse gave no log line: $(head -3 parse_overlay.host.err)"
[ "$(cat check.host.status)" = 1 ] || fail "check exits $(cat check.host.status), not 1 (findings)"
head -1 check.host.out | grep -q "^board.dtb: /soc@0/geniqup@ac0000/i2c@a88000/wireless-charger@3b: 2 findings$" ||
	fail "check's first line: $(head -1 check.host.out)"
for p in gpio_en_vaild_val example,calibration; do
	grep -q "^warning: $p: " check.host.out || fail "check does not report $p"
done

echo "$board with the chip on &$bus: the arm64 tool under $(basename "$emulator") gives the" \
	"host tool's parse, check and decode output (${#runs[@]} runs, byte for byte)"
[ $failed = 0 ] && echo "arm64 board checks passed"
exit $failed
