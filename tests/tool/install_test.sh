#!/usr/bin/env bash
# The tool as installed: cmake --install into a fresh DESTDIR puts every file
# in its place; the installed tool runs; the block header compiles in a C
# program; the man page renders and the completion completes every subcommand
# and option that --help lists; the .deb holds the same files and its Depends.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR VERSION
set -uo pipefail

build=$1 src=$2 version=$3
tmp=$(mktemp -d "${TMPDIR:-/tmp}/qv7042-install-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
prefix=/opt/qv7042
root=$tmp/dest$prefix
failed=0
fail() {
	echo "FAIL: $*"
	failed=1
}

# The subcommands and, per subcommand, the option spellings, read from --help
# here without the generator's parser, so that a fault in it shows.
subcommands() { "$1" --help | sed -n '/^Subcommands:$/,/^$/p' | awk 'NR > 1 && NF { print $1 }'; }
options_of() { "$1" "$2" --help | sed -n '/^Options:$/,/^$/p' | grep -oE '^  -[^ ]+' | tr -d ' ' | tr ',' '\n'; }

if ! DESTDIR=$tmp/dest cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1; then
	cat "$tmp/install.log"
	fail "cmake --install"
	exit 1
fi

installed_files=(
	bin/qv7042-dts
	share/man/man1/qv7042-dts.1.gz
	share/bash-completion/completions/qv7042-dts
	include/qv7042_adsp.h
	include/qv7042-dts/qv7042_adsp/qv7042_adsp.h
	include/qv7042-dts/include/kernel/kernel_types.h
	include/qv7042-dts/include/dts/adsp_wlc.h
	share/qv7042-dts/bindings/qv7042,adsp.yaml
)
for f in "${installed_files[@]}"; do
	[ -f "$root/$f" ] || fail "not installed: $prefix/$f"
done
[ -x "$root/bin/qv7042-dts" ] || fail "$prefix/bin/qv7042-dts is not executable"
# Every file installed is one of the list.
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | comm -23 - <(printf '%s\n' "${installed_files[@]}" | sort))
[ -z "$extra" ] || fail "installed but not expected: $extra"
# Sources installed as they are (the binding and the headers).
for pair in qv7042_adsp/qv7042_adsp.h:include/qv7042-dts/qv7042_adsp/qv7042_adsp.h \
	include/kernel/kernel_types.h:include/qv7042-dts/include/kernel/kernel_types.h \
	include/dts/adsp_wlc.h:include/qv7042-dts/include/dts/adsp_wlc.h \
	docs/bindings/qv7042,adsp.yaml:share/qv7042-dts/bindings/qv7042,adsp.yaml; do
	cmp -s "$src/${pair%%:*}" "$root/${pair#*:}" || fail "$prefix/${pair#*:} differs from ${pair%%:*}"
done

# The installed tool runs on its own.
tool=$root/bin/qv7042-dts
v=$("$tool" --version) || fail "--version exits $?"
[ "$v" = "qv7042-dts $version" ] || fail "--version prints '$v', not 'qv7042-dts $version'"
"$tool" parse "$src/examples/board.dts" --log-mask 0 >"$tmp/installed.hex" || fail "installed parse exits $?"
"$build/qv7042-dts" parse "$src/examples/board.dts" --log-mask 0 >"$tmp/built.hex"
[ -s "$tmp/installed.hex" ] && cmp -s "$tmp/installed.hex" "$tmp/built.hex" ||
	fail "the installed tool's block of examples/board.dts differs from the built tool's"
"$tool" check "$src/tests/tool/fixtures/standard_props.dts" >"$tmp/check.txt" ||
	fail "check of a node with the standard properties exits $?: $(cat "$tmp/check.txt")"

# The block header, from the installed prefix, in a C11 program.
cat >"$tmp/uses_header.c" <<'C'
#include <qv7042_adsp.h>
#include <stddef.h>
#include <stdio.h>

_Static_assert(sizeof(struct qv7042_adsp_config) == QV7042_ADSP_CONFIG_SIZE, "block size");

int main(void)
{
	struct qv7042_adsp_config c = { 0 };
	int (*parse)(struct device_node *, struct qv7042_adsp_config **, u32 *) =
		qv7042_adsp_parse_dts;
	printf("%zu %d\n", sizeof(c), parse != NULL);
	return 0;
}
C
gcc -std=c11 -Wall -Wextra -Werror -pedantic -I "$root/include" -c "$tmp/uses_header.c" \
	-o "$tmp/uses_header.o" >"$tmp/cc.log" 2>&1 || fail "the installed header in C11: $(cat "$tmp/cc.log")"

# The man page renders and names every subcommand and each one's options.
MANWIDTH=200 man -l "$root/share/man/man1/qv7042-dts.1.gz" >"$tmp/man.txt" 2>"$tmp/man.err" ||
	fail "man -l exits $?: $(cat "$tmp/man.err")"
[ -s "$tmp/man.err" ] && fail "man -l warns: $(cat "$tmp/man.err")"
grep -q "qv7042-dts $version" "$tmp/man.txt" || fail "the man page does not name version $version"
mapfile -t subs < <(subcommands "$tool")
[ "${#subs[@]}" -ge 4 ] || fail "--help lists ${#subs[@]} subcommands"
for s in "${subs[@]}"; do
	# A subsection per subcommand: its name alone on an indented line.
	grep -qE "^ +$s\$" "$tmp/man.txt" || fail "the man page has no section for $s"
	for o in $(options_of "$tool" "$s"); do
		# An entry of its own: "       -o, --output TEXT", not a mention in an example.
		grep -qE "^       (-[^ ]+, )*$o(,| |\$)" <(sed -n "/^ \+$s\$/,/^ \+[a-z]\+\$/p" "$tmp/man.txt") ||
			fail "the man page does not give $o under $s"
	done
done

# The completion offers every subcommand and, after each, every option.
complete_words() {
	bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
		_qv7042_dts; printf "%s\n" "${COMPREPLY[@]}"' _ \
		"$root/share/bash-completion/completions/qv7042-dts" "$@"
}
got=$(complete_words qv7042-dts '' | sort)
[ "$got" = "$(printf '%s\n' "${subs[@]}" | sort)" ] || fail "completion of the subcommand gives: $got"
for s in "${subs[@]}"; do
	got=$(complete_words qv7042-dts "$s" '-' | sort)
	want=$(options_of "$tool" "$s" | sort)
	[ "$got" = "$want" ] || fail "completion after $s gives [$got], --help lists [$want]"
done
[ "$(complete_words qv7042-dts parse board.dts --format '' | sort | tr '\n' ' ')" = "bin hex json " ] ||
	fail "completion of parse --format"
mkdir -p "$tmp/words/include-dir"
[ "$(cd "$tmp/words" && complete_words qv7042-dts check -I 'incl')" = include-dir ] ||
	fail "completion of check -I gives no directory"

# The package: its control fields and the same files.
if cpack -G DEB -B "$tmp/package" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1; then
	deb=$(ls "$tmp/package"/*.deb)
	dpkg-deb -I "$deb" >"$tmp/control.txt"
	grep -q "^ Package: qv7042-dts$" "$tmp/control.txt" || fail "package name: $(cat "$tmp/control.txt")"
	grep -q "^ Version: $version$" "$tmp/control.txt" || fail "package version"
	for dep in device-tree-compiler cpp; do
		grep -E "^ Depends: " "$tmp/control.txt" | grep -qE "(: |, )$dep(,|$| )" ||
			fail "Depends does not name $dep: $(grep Depends "$tmp/control.txt")"
	done
	in_deb=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./usr/||' | sort)
	[ "$in_deb" = "$(printf '%s\n' "${installed_files[@]}" | sort)" ] ||
		fail "the package holds: $in_deb"
else
	cat "$tmp/cpack.log"
	fail "cpack -G DEB"
fi

[ $failed = 0 ] && echo "install checks passed"
exit $failed
