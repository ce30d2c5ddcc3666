#!/usr/bin/env bash
# Runs the parse benchmark from a built tree and prints every ratio with its goal:
# timings side by side (Google Benchmark), instruction counts (callgrind), the
# per-parse counters, and the tool end to end against fdtget (callgrind over
# the whole process, and hyperfine).
# Usage: bench/run-bench.sh BUILD_DIR
# Exits non-zero when a goal that does not depend on the machine's load is
# missed (instruction ratios, lines formatted with the log off, allocations);
# a missed timing goal is reported, since a busy machine can cause it.
set -euo pipefail

build=${1:?usage: bench/run-bench.sh BUILD_DIR}
src=$(cd "$(dirname "$0")/.." && pwd)
bench=$build/bench/qv7042-bench
count=$build/bench/qv7042-bench-count
tool=$build/qv7042-dts
out=$build/bench-results
reps=${BENCH_REPETITIONS:-15}
min_time=${BENCH_MIN_TIME:-0.2}
cg_iterations=${BENCH_CALLGRIND_ITERATIONS:-100}
mkdir -p "$out"

failed=0
# goal NAME VALUE LIMIT KIND: one row, "met" when VALUE <= LIMIT; a miss of KIND
# "hard" fails the run. Not called in a subshell, so that it can set failed.
goal() {
	local v
	if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
		v=met
	elif [ "$4" = hard ]; then
		failed=1
		v=MISSED
	else
		v="MISSED (timing; the machine may be busy, see the instruction ratios)"
	fi
	printf '  %-36s %8s   goal <= %-4s %s\n' "$1" "$2" "$3" "$v"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }

echo "== timings: Google Benchmark, CPU time, median of $reps interleaved repetitions =="
"$bench" --benchmark_repetitions="$reps" --benchmark_min_time="$min_time" \
	--benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
	--benchmark_out="$out/bench.json" --benchmark_out_format=json
# The median of the repetitions, and their minimum: the run least disturbed by
# other work on the machine.
median() {
	jq -r --arg n "$1" '.benchmarks[] | select(.run_name == $n and .aggregate_name == "median")
		| .cpu_time' "$out/bench.json"
}
fastest() {
	jq -r --arg n "$1" '[.benchmarks[] | select(.run_name == $n and .run_type == "iteration")
		| .cpu_time] | min' "$out/bench.json"
}
ns() { awk -v t="$1" 'BEGIN { printf "%.0f", t }'; }
# time_ratios LABEL STAT: the three ratios from the median or the fastest repetition.
time_ratios() {
	local p q r b
	p=$($2 BM_parse) q=$($2 BM_parse_quiet) r=$($2 BM_reads) b=$($2 BM_parse_big_tree)
	echo "ratios from time, $1 (ns: parse $(ns "$p"), parse_quiet $(ns "$q")," \
		"reads $(ns "$r"), big tree $(ns "$b")):"
	goal "BM_parse / BM_reads" "$(ratio "$p" "$r")" 2 soft
	goal "BM_parse_quiet / BM_reads" "$(ratio "$q" "$r")" 1.3 soft
	goal "BM_parse_big_tree / BM_parse_quiet" "$(ratio "$b" "$q")" 1.1 soft
}
echo
time_ratios "medians of $reps repetitions" median
time_ratios "fastest of $reps repetitions" fastest

echo
echo "== instruction counts: valgrind --tool=callgrind, $cg_iterations iterations of each body =="
declare -A ir
for c in parse parse_quiet reads parse_big_tree; do
	if ! valgrind --tool=callgrind --toggle-collect=qv7042_bench_measured \
		--callgrind-out-file="$out/callgrind.$c.out" "$count" "$c" "$cg_iterations" \
		>"$out/count.$c.txt" 2>"$out/valgrind.$c.log"; then
		cat "$out/valgrind.$c.log" >&2
		exit 1
	fi
	total=$(awk '/^totals:/ { print $2 }' "$out/callgrind.$c.out")
	ir[$c]=$(awk -v t="$total" -v n="$cg_iterations" 'BEGIN { printf "%.0f", t / n }')
	callgrind_annotate --threshold=100 "$out/callgrind.$c.out" >"$out/callgrind.$c.txt" 2>/dev/null
	printf '  %-16s %10s instructions per iteration\n' "$c" "${ir[$c]}"
done
echo "ratios from instructions:"
goal "BM_parse / BM_reads" "$(ratio "${ir[parse]}" "${ir[reads]}")" 2 hard
goal "BM_parse_quiet / BM_reads" "$(ratio "${ir[parse_quiet]}" "${ir[reads]}")" 1.3 hard
goal "BM_parse_big_tree / BM_parse_quiet" "$(ratio "${ir[parse_big_tree]}" "${ir[parse_quiet]}")" 1.1 hard
echo "own cost above the look-ups: $((ir[parse_quiet] - ir[reads])) instructions per parse with the log off," \
	"$((ir[parse] - ir[reads])) with it on"

echo
echo "== per parse =="
field() { sed -n "s/.* $2=\\([^ ]*\\).*/\\1/p" "$out/count.$1.txt"; }
lines_quiet=$(field parse_quiet lines_per_iteration)
lines_on=$(field parse lines_per_iteration)
# The formatting functions in each profile: with the log off there must be none.
formatting() { grep -cE '_printk|vsnprintf|vfprintf' "$out/callgrind.$1.txt" || true; }
fmt_quiet=$(formatting parse_quiet)
fmt_on=$(formatting parse)
echo "  lines reaching the sink: $lines_on with mask 7, $lines_quiet with mask 0"
echo "  functions of _printk/vsnprintf/vfprintf in the profile: $fmt_on with mask 7, $fmt_quiet with mask 0"
if [ "$lines_quiet" = 0 ] && [ "$fmt_quiet" = 0 ]; then
	echo "  not one line formatted with mask 0: met"
else
	failed=1
	echo "  not one line formatted with mask 0: MISSED"
fi
for c in parse parse_quiet parse_big_tree; do
	a=$(field "$c" allocs_per_iteration)
	if [ "$a" = 2 ]; then v=met; else v=MISSED; failed=1; fi
	echo "  allocations per parse ($c): $a, goal exactly 2: $v"
done
echo "  big tree: $(field parse_big_tree dtb_bytes) bytes;" \
	"$(field parse lookups) look-ups per parse"

echo
echo "== the tool end to end against fdtget =="
dtc -q -I dts -O dtb -o "$out/board.dtb" "$src/examples/board.dts"
"$count" names >"$out/names.txt"
mapfile -t names <"$out/names.txt"
node=${names[0]}
fdtget_cmd="fdtget $out/board.dtb"
for name in "${names[@]:1}"; do
	fdtget_cmd+=" $node $name"
done
tool_cmd="$tool parse $out/board.dtb -o $out/block.bin"
# Both must work before their times mean anything.
$tool_cmd 2>/dev/null
$fdtget_cmd >/dev/null
# Instructions of the whole process, from the first one of the dynamic loader
# (when there is one) to exit: what start-up costs does not depend on the load.
# inclusive FILE FUNCTION: the instructions in and below FUNCTION.
inclusive() {
	callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
		awk -v f="$2" '!found && index($0, ":" f " [") { gsub(",", "", $1); print $1; found = 1 }'
}
declare -A e2e
for c in tool fdtget; do
	if [ $c = tool ]; then cmd=$tool_cmd; else cmd=$fdtget_cmd; fi
	if ! valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.e2e.$c.out" $cmd \
		>/dev/null 2>"$out/valgrind.e2e.$c.log"; then
		cat "$out/valgrind.e2e.$c.log" >&2
		exit 1
	fi
	e2e[$c]=$(awk '/^totals:/ { print $2 }' "$out/callgrind.e2e.$c.out")
done
in_main=$(inclusive "$out/callgrind.e2e.tool.out" main)
in_parse=$(inclusive "$out/callgrind.e2e.tool.out" qv7042_adsp_parse_dts)
echo "instructions, whole process (valgrind --tool=callgrind):"
printf '  %-12s %10s   (main %s, of which the parse %s; before and after main %s)\n' \
	qv7042-dts "${e2e[tool]}" "$in_main" "$in_parse" "$((e2e[tool] - in_main))"
printf '  %-12s %10s\n' fdtget "${e2e[fdtget]}"
echo "  qv7042-dts / fdtget, instructions: $(ratio "${e2e[tool]}" "${e2e[fdtget]}") (no goal: the goal is on time, below)"
# What runs outside main is loading, relocating and constructing the program
# (and its exit): with shared libraries it was most of the tool's cost.
goal "qv7042-dts outside main / fdtget" "$(ratio "$((e2e[tool] - in_main))" "${e2e[fdtget]}")" 0.1 hard
echo
hyperfine -N --style basic --warmup 20 --min-runs 200 --export-json "$out/hyperfine.json" \
	-n qv7042-dts "$tool_cmd" -n fdtget "$fdtget_cmd"
# Medians: a shared machine gives a few runs many times the usual time.
h_tool=$(jq -r '.results[] | select(.command == "qv7042-dts") | .median' "$out/hyperfine.json")
h_fdtget=$(jq -r '.results[] | select(.command == "fdtget") | .median' "$out/hyperfine.json")
ms() { awk -v t="$1" 'BEGIN { printf "%.3f", t * 1000 }'; }
echo "qv7042-dts parse board.dtb -o block.bin against fdtget of the same $((${#names[@]} - 1))" \
	"properties (medians $(ms "$h_tool") ms and $(ms "$h_fdtget") ms):"
goal "qv7042-dts / fdtget, time" "$(ratio "$h_tool" "$h_fdtget")" 1.5 soft

echo
echo "results and profiles in $out"
exit $failed
