#!/usr/bin/env bash
# The arm64 package against the amd64 one: the same paths, every file but the
# tool byte for byte the same, the same control fields but Architecture and
# Installed-Size, a tool for AArch64 in it, and the same lintian tags.
# Usage: package_arm64_test.sh AMD64_DEB ARM64_DEB
set -uo pipefail
amd64=$1 arm64=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv7042-package-arm64-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}

for arch in amd64 arm64; do
	deb=${!arch}
	[ -f "$deb" ] || { echo "FAIL: no $deb"; exit 1; }
	dpkg-deb -x "$deb" "$tmp/$arch"
	dpkg-deb -c "$deb" | awk '{ print $1, $6 }' | sort -k2 >"$tmp/$arch.list"
	dpkg-deb -f "$deb" | grep -vE '^(Architecture|Installed-Size):' >"$tmp/$arch.control"
	[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
		fail "$deb: Architecture $(dpkg-deb -f "$deb" Architecture), not $arch"
	# Tags and their files, without the line lintian adds for running as root.
	lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges' |
		sed "s/_$arch\b//g" | sort >"$tmp/$arch.lintian"
done
diff -u "$tmp/amd64.list" "$tmp/arm64.list" >"$tmp/list.diff" || fail "paths or modes differ: $(cat "$tmp/list.diff")"
diff -u "$tmp/amd64.control" "$tmp/arm64.control" >"$tmp/control.diff" ||
	fail "control fields differ: $(cat "$tmp/control.diff")"
while read -r mode path; do
	[ "${mode:0:1}" = - ] || continue
	[ "$path" = ./usr/bin/qv7042-dts ] && continue
	cmp -s "$tmp/amd64/$path" "$tmp/arm64/$path" || fail "$path differs between the packages"
done <"$tmp/amd64.list"
tool=$tmp/arm64/usr/bin/qv7042-dts
LC_ALL=C readelf -h "$tool" 2>/dev/null | grep -q 'Machine: *AArch64' || fail "the arm64 package's tool is not an AArch64 program"
diff -u "$tmp/amd64.lintian" "$tmp/arm64.lintian" >"$tmp/lintian.diff" ||
	fail "lintian says otherwise of the two: $(cat "$tmp/lintian.diff")"
echo "lintian, both packages: $(tr '\n' ';' <"$tmp/arm64.lintian")"

[ $failed = 0 ] && echo "arm64 package checks passed"
exit $failed
