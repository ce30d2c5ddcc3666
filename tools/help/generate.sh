#!/bin/sh
# Writes the man page and the bash completion of qv7042-dts from the built
# tool's own --help and --version, so neither can drift from the options.
# Usage: tools/help/generate.sh TOOL MAN_PAGE COMPLETION
# A tool built for another architecture runs under $QV7042_EMULATOR (a path).
set -eu

tool=$1 man=$2 completion=$3
here=$(dirname "$0")
records=$man.records
tmp_man=$man.tmp
tmp_completion=$completion.tmp
help=$man.help
trap 'rm -f "$records" "$help" "$tmp_man" "$tmp_completion"' EXIT
run_tool() { ${QV7042_EMULATOR:+"$QV7042_EMULATOR"} "$tool" "$@"; }

# records [SUBCOMMAND]: the records of one --help, added to $records. The help
# goes to a file first, so that a tool that fails stops the script.
records() {
	run_tool "$@" --help >"$help"
	awk -v cmd="${1:-}" -f "$here/help_records.awk" "$help" >>"$records"
}
: >"$records"
records
for cmd in $(awk -F '\t' '$1 == "sub" { print $3 }' "$records"); do
	records "$cmd"
done
if ! grep -q '^sub' "$records"; then
	echo "generate.sh: no subcommands in $tool --help" >&2
	exit 1
fi

version=$(run_tool --version)
# The page's date: SOURCE_DATE_EPOCH when set (a reproducible build gives the
# same page), else the last commit's, else today's.
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct 2>/dev/null || true)}
date=$(date -u -d "@${epoch:-$(date +%s)}" +%Y-%m-%d)
awk -v version="$version" -v date="$date" -f "$here/man_page.awk" "$records" >"$tmp_man"
awk -f "$here/bash_completion.awk" "$records" >"$tmp_completion"
cat "$here/bash_completion.bash" >>"$tmp_completion"
mv "$tmp_man" "$man"
mv "$tmp_completion" "$completion"
