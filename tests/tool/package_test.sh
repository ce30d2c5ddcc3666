#!/usr/bin/env bash
# The tool as packaged: cpack's .deb, made under umask 077, holds byte for byte
# what cmake --install stages under /usr, plus lintian's overrides; every entry
# is root's, 0755 or 0644; the tool in it is stripped and keeps the build's
# build ID; the man page points to the manual the package holds; the control
# file names the package and version, a short synopsis, an extended
# description, and Depends as the tool's link needs it.
# lintian itself runs on the package of make package: make test-package.
# Usage: package_test.sh BUILD_DIR VERSION
set -uo pipefail

build=$1 version=$2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv7042-package-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}
stripped_faults() {
	readelf -SW "$1" | grep -oE ' \.(symtab|debug_[a-z_]+|comment|note) ' | sort -u | tr -d ' ' | tr '\n' ' '
}
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }

# Modes and owners must not come from whoever builds the package.
umask 077
if ! cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1; then
	cat "$tmp/cpack.log"
	echo "FAIL: cpack -G DEB"
	exit 1
fi
deb=$(ls "$tmp/package"/*.deb)

# The control file.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = qv7042-dts ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
# Linked statically the tool needs no library package, only the programs it
# runs; linked against shared ones (the sanitizer builds), dpkg-shlibdeps must
# have named libc6 beside them.
depends=$(field Depends | tr -d ' ' | tr ',' '\n' | sed 's/(.*//' | sort | tr '\n' ' ')
for dep in cpp device-tree-compiler; do
	grep -qE "(^| )$dep " <<<"$depends" || fail "Depends does not name $dep: [$depends]"
done
if readelf -lW "$build/qv7042-dts" | grep -q 'INTERP'; then
	grep -qE '(^| )libc6 ' <<<"$depends" || fail "linked dynamically, yet Depends is [$depends]"
else
	[ "$depends" = "cpp device-tree-compiler " ] || fail "linked statically, yet Depends is [$depends]"
fi
description=$(field Description)
synopsis=$(head -1 <<<"$description")
[ ${#synopsis} -lt 80 ] || fail "the synopsis has ${#synopsis} characters: $synopsis"
[ "$(tail -n +2 <<<"$description" | grep -c '[a-z]')" -ge 3 ] || fail "no extended description: $description"

# The files: what cmake --install stages under /usr, and the overrides.
DESTDIR=$tmp/stage cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
	{ cat "$tmp/install.log"; fail "cmake --install"; }
mkdir "$tmp/deb"
dpkg-deb -x "$deb" "$tmp/deb"
overrides=usr/share/lintian/overrides/qv7042-dts
[ -s "$tmp/deb/$overrides" ] || fail "the package has no lintian overrides"
differs=$(diff -r "$tmp/stage" "$tmp/deb" 2>&1 | grep -v "^Only in $tmp/deb/usr/share: lintian$")
[ -z "$differs" ] || fail "the package differs from the staged install: $differs"

# Owners and modes as lintian expects them.
entries=$(dpkg-deb -c "$deb" | awk '$2 != "root/root" ||
	!($1 == "drwxr-xr-x" || $1 == (($6 ~ /\/bin\//) ? "-rwxr-xr-x" : "-rw-r--r--"))')
[ -z "$entries" ] || fail "entries that are not root:root 0755/0644: $entries"

# The tool stripped, still matching the build tree's copy and its debug info.
tool=$tmp/deb/usr/bin/qv7042-dts
[ -s "$tool" ] && [ -z "$(stripped_faults "$tool")" ] || fail "the packaged tool keeps: $(stripped_faults "$tool")"
[ -n "$(build_id "$tool")" ] && [ "$(build_id "$tool")" = "$(build_id "$build/qv7042-dts")" ] ||
	fail "the packaged tool's build ID '$(build_id "$tool")' is not the build's"

# The man page's pointer leads to a file of the package.
MANWIDTH=200 man -l "$tmp/deb/usr/share/man/man1/qv7042-dts.1.gz" >"$tmp/man.txt" 2>/dev/null
manual=$(grep -oE '/usr/share/doc/qv7042-dts/[^ )]+' "$tmp/man.txt" | sort -u)
[ -n "$manual" ] || fail "the packaged man page points to no document"
for f in $manual; do
	[ -f "$tmp/deb$f" ] || fail "the man page points to $f, which the package does not hold"
done

[ $failed = 0 ] && echo "package checks passed"
exit $failed
