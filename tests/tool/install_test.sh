#!/usr/bin/env bash
# The tool as installed: cmake --install into a fresh DESTDIR puts every file
# in its place, with Debian's modes whatever the umask; the installed tool is
# stripped and runs; the block header compiles in a C program; the documents
# (manual, example, copyright, changelog) are there; the man page renders,
# has a date and gives each subcommand's exit statuses as the tool returns
# them, and the completion completes every subcommand and option that --help
# lists. The .deb: package_test.sh.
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

# The modes installed are those Debian expects however restrictive the umask.
umask 077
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
	share/doc/qv7042-dts/tool.md
	share/doc/qv7042-dts/examples/board.dts
	share/doc/qv7042-dts/copyright
	share/doc/qv7042-dts/changelog.gz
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
	docs/bindings/qv7042,adsp.yaml:share/qv7042-dts/bindings/qv7042,adsp.yaml \
	docs/tool.md:share/doc/qv7042-dts/tool.md \
	examples/board.dts:share/doc/qv7042-dts/examples/board.dts \
	packaging/copyright:share/doc/qv7042-dts/copyright; do
	cmp -s "$src/${pair%%:*}" "$root/${pair#*:}" || fail "$prefix/${pair#*:} differs from ${pair%%:*}"
done
# Directories and programs 0755, every other file 0644 (the umask was 077).
modes=$(cd "$tmp/dest" && find . -mindepth 1 -printf '%y %m %p\n' |
	awk '!(($1 == "d" && $2 == 755) || ($1 == "f" && $2 == (($3 ~ /\/bin\//) ? 755 : 644)))')
[ -z "$modes" ] || fail "installed with other modes than 0755/0644: $modes"

# The changelog: the source's, compressed with gzip -9n (no name, no time), its
# latest entry the version built.
gzip -9n -c "$src/packaging/changelog" | cmp -s - "$root/share/doc/qv7042-dts/changelog.gz" ||
	fail "changelog.gz is not packaging/changelog compressed with gzip -9n"
zcat "$root/share/doc/qv7042-dts/changelog.gz" >"$tmp/changelog"
v=$(dpkg-parsechangelog -l "$tmp/changelog" -S Version 2>&1)
[ "$v" = "$version" ] || fail "the changelog's latest entry is '$v', not $version"

# Stripped as Debian strips (no symbols, debug info or .comment), and with the
# build tree's build ID, whose binary keeps the debug info for a debugger.
stripped_faults() {
	readelf -SW "$1" | grep -oE ' \.(symtab|debug_[a-z_]+|comment|note) ' | sort -u | tr -d ' ' | tr '\n' ' '
}
build_id() { readelf -n "$1" | sed -n 's/^ *Build ID: //p'; }
[ -z "$(stripped_faults "$root/bin/qv7042-dts")" ] ||
	fail "the installed tool keeps: $(stripped_faults "$root/bin/qv7042-dts")"
[ -n "$(stripped_faults "$build/qv7042-dts")" ] ||
	fail "the build tree's tool has no symbols: the check above proves nothing"
[ -n "$(build_id "$root/bin/qv7042-dts")" ] && [ "$(build_id "$root/bin/qv7042-dts")" = "$(build_id "$build/qv7042-dts")" ] ||
	fail "the installed tool's build ID '$(build_id "$root/bin/qv7042-dts")' is not the build's"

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

# The page's date: a real day, not after today; the generator takes it from
# SOURCE_DATE_EPOCH when set, else from the last commit (in a checkout), else
# from today.
page=$tmp/page.1
zcat "$root/share/man/man1/qv7042-dts.1.gz" >"$page"
th_date() { awk '$1 == ".TH" { print $4 }' "$1" | tr -d '"'; }
d=$(th_date "$page")
[[ $d =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] && date -u -d "$d" >/dev/null 2>&1 && [[ ! $d > $(date -u +%F) ]] ||
	fail "the man page's .TH date is '$d'"
if git -C "$src" log -1 --format=%ct >/dev/null 2>&1; then
	want_date=$(date -u -d "@$(git -C "$src" log -1 --format=%ct)" +%F)
else
	want_date=$(date -u +%F)
fi
for case in "86400:1970-01-02" "1798156800:2026-12-25" ":$want_date"; do
	epoch=${case%%:*} want=${case#*:}
	if [ -n "$epoch" ]; then
		SOURCE_DATE_EPOCH=$epoch sh "$src/tools/help/generate.sh" "$tool" "$tmp/gen.1" "$tmp/gen.bash" ||
			fail "generate.sh with SOURCE_DATE_EPOCH=$epoch exits $?"
	else
		env -u SOURCE_DATE_EPOCH sh "$src/tools/help/generate.sh" "$tool" "$tmp/gen.1" "$tmp/gen.bash" ||
			fail "generate.sh exits $?"
	fi
	[ "$(th_date "$tmp/gen.1")" = "$want" ] ||
		fail "SOURCE_DATE_EPOCH='$epoch' dates the page $(th_date "$tmp/gen.1"), not $want"
done

# EXIT STATUS gives, for each subcommand, exactly the statuses it returns: the
# table runs each one to every outcome (an input that is missing is an error).
fx=$src/tests/tool/fixtures
board=$src/examples/board.dts
"$tool" parse "$board" --log-mask 0 -o "$tmp/board.bin" || fail "parse -o exits $?"
status_runs=(
	"parse|$board --log-mask 0"
	"parse|$tmp/missing.dts"
	"decode|$tmp/board.bin"
	"decode|$board"
	"check|$board"
	"check|$fx/bringup.dts"
	"check|$tmp/missing.dts"
	"diff|$board $tmp/board.bin"
	"diff|$fx/base.dts $fx/versions.dts"
	"diff|$board $tmp/missing.dts"
	"node|$board"
	"node|$tmp/missing.dts"
	"report|$board -o $tmp/board.html"
	"report|$tmp/missing.dts"
)
declare -A seen
for run in "${status_runs[@]}"; do
	s=${run%%|*}
	# shellcheck disable=SC2086 # the arguments are words
	"$tool" "$s" ${run#*|} >/dev/null 2>&1
	seen[$s]="${seen[$s]:-} $?"
done
grep -qx '\.SH "EXIT STATUS"' "$page" || fail "the man page has no EXIT STATUS section"
for s in "${subs[@]}"; do
	# ".TP", "\fBparse\fR", then the text: "0 the block ..., 2 an error ...".
	text=$(sed -n '/^\.SH "EXIT STATUS"$/,/^\.SH/p' "$page" | awk -v tag="\\\\fB$s\\\\fR" 'f { print; exit } $0 == tag { f = 1 }')
	documented=$(grep -oE '(^|, |; )[0-9]+ ' <<<"$text" | tr -dc '0-9\n' | sort -u | tr '\n' ' ')
	returned=$(tr ' ' '\n' <<<"${seen[$s]:-}" | grep . | sort -u | tr '\n' ' ')
	[ -n "$returned" ] || fail "no run of $s in the table"
	[ "$documented" = "$returned" ] ||
		fail "EXIT STATUS of $s gives [$documented], the runs return [$returned]: $text"
done

# The manual the page points to is where this install put it.
docdir=$prefix/share/doc/qv7042-dts
grep -q "$docdir/tool.md" "$tmp/man.txt" || fail "the man page does not point to $docdir/tool.md"
grep -q "docs/tool.md" "$tmp/man.txt" && fail "the man page still points to docs/tool.md"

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

[ $failed = 0 ] && echo "install checks passed"
exit $failed
