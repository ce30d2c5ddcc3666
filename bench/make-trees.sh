#!/usr/bin/env bash
# The trees the tool is measured on beyond the example board, written into
# OUTDIR: sdm845-db845c.dtb, Linux 6.1's board compiled as the kernel compiles
# it (from Debian's linux-source-6.1), and sdm845-db845c-chip.dtb, the same
# with the example's chip node added under its I2C bus &i2c10 by an overlay and
# fdtoverlay, as a board's own overlay would add it; and big-tree.dtb, a
# generated tree of 100,000 nodes with the chip's node in the middle, as small
# as a node can be so that it stays within the 2 MiB a flattened tree may have.
# Usage: bench/make-trees.sh TOOL OUTDIR [LINUX_SOURCE_TARBALL]
set -euo pipefail
tool=$1 out=$2 tarball=${3:-/usr/src/linux-source-6.1.tar.xz}
src=$(cd "$(dirname "$0")/.." && pwd)
board=arch/arm64/boot/dts/qcom/sdm845-db845c.dts
linux=$out/linux
mkdir -p "$linux"
tar -xJf "$tarball" -C "$linux" --strip-components=1 --wildcards \
	'linux-source-6.1/arch/arm64/boot/dts/qcom/*' 'linux-source-6.1/include/dt-bindings/*' \
	'linux-source-6.1/scripts/dtc/include-prefixes/*' \
	'linux-source-6.1/include/uapi/linux/input-event-codes.h'
cpp -nostdinc -I "$linux/$(dirname "$board")" -I "$linux/include" -I "$linux/scripts/dtc/include-prefixes" \
	-undef -D__DTS__ -x assembler-with-cpp "$linux/$board" -o "$out/sdm845-db845c.pre.dts"
dtc -q -@ -I dts -O dtb -o "$out/sdm845-db845c.dtb" "$out/sdm845-db845c.pre.dts"

# The chip's properties as the tool reads them from the example board.
"$tool" node "$src/examples/board.dts" | grep -v '^//' >"$out/chip.props"
{
	printf '/dts-v1/;\n/plugin/;\n\n&i2c10 {\n\twireless-charger@3b {\n'
	sed 's/^\t/\t\t/' "$out/chip.props"
	printf '\t};\n};\n'
} >"$out/chip-i2c10.dts"
dtc -q -@ -I dts -O dtb -o "$out/chip-i2c10.dtbo" "$out/chip-i2c10.dts"
fdtoverlay -i "$out/sdm845-db845c.dtb" -o "$out/sdm845-db845c-chip.dtb" "$out/chip-i2c10.dtbo"

# 100 buses of 999 nodes each, plus the chip's node, the root and the buses:
# 100,002 nodes. A node without properties and with a name of at most seven
# characters takes 16 bytes.
awk -v props="$out/chip.props" 'BEGIN {
	while ((getline line < props) > 0)
		chip = chip "\t\t\t" substr(line, 2) "\n"
	print "/dts-v1/;\n/ {\n\t#address-cells = <1>;\n\t#size-cells = <0>;"
	for (b = 0; b < 100; b++) {
		printf "\tb@%x {\n", b
		for (n = 0; n < 999; n++)
			printf "\t\tn@%x {\n\t\t};\n", n
		if (b == 49)
			printf "\t\twireless-charger@3b {\n%s\t\t};\n", chip
		print "\t};"
	}
	print "};"
}' >"$out/big-tree.dts"
dtc -q -I dts -O dtb -o "$out/big-tree.dtb" "$out/big-tree.dts"
