#!/usr/bin/env bash
# Runs the parse benchmark from a built tree and prints every ratio with its goal,
# over both look-up seams: libfdt's and the kernel's (the unflattened
# node's property list, whose ratios are the ones that predict a kernel's).
# Timings side by side (Google Benchmark), instruction counts (callgrind), the
# per-parse counters, the tool end to end against fdtget (callgrind over the
# whole process, and hyperfine) on the example board, on a real board and on a
# tree of 100,000 nodes, and failing runs of the tool against a successful one.
# Usage: bench/run-bench.sh BUILD_DIR
# Exits non-zero when a goal that does not depend on the machine's load is
# missed (instruction ratios to the bare look-ups, lines formatted with the log
# off, allocations); a missed timing goal is reported, since a busy machine can
# cause it, and so is a missed goal of the floors, the tool and the failing
# runs, which are benchmarks and fail nothing.
set -euo pipefail

build=${1:?usage: bench/run-bench.sh BUILD_DIR}
src=$(cd "$(dirname "$0")/.." && pwd)
tool=$build/qv7042-dts
out=$build/bench-results
reps=${BENCH_REPETITIONS:-15}
min_time=${BENCH_MIN_TIME:-0.2}
cg_iterations=${BENCH_CALLGRIND_ITERATIONS:-100}
mkdir -p "$out"
# Seam names and the programs built over each.
seams="fdt live"
bench_of() { if [ "$1" = fdt ]; then echo "$build/bench/qv7042-bench"; else echo "$build/bench/qv7042-bench-live"; fi; }
count_of() { if [ "$1" = fdt ]; then echo "$build/bench/qv7042-bench-count"; else echo "$build/bench/qv7042-bench-count-live"; fi; }

failed=0
# goal NAME VALUE LIMIT KIND: one row, "met" when VALUE <= LIMIT; a miss of KIND
# "hard" fails the run, "soft" is a timing, "report" a benchmark goal that
# fails nothing. Not called in a subshell, so that it can set failed.
goal() {
	local v
	if awk -v v="$2" -v l="$3" 'BEGIN { exit !(v <= l) }'; then
		v=met
	elif [ "$4" = hard ]; then
		failed=1
		v=MISSED
	elif [ "$4" = soft ]; then
		v="MISSED (timing; the machine may be busy, see the instruction ratios)"
	else
		v="MISSED (a benchmark goal: see docs/bench.md)"
	fi
	printf '  %-40s %8s   goal <= %-4s %s\n' "$1" "$2" "$3" "$v"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
# The machine's load: other work moves the times (never the instruction counts).
load() {
	local l cpus
	l=$(cut -d' ' -f1 /proc/loadavg) cpus=$(nproc)
	printf 'load average %s on %s CPUs' "$l" "$cpus"
	awk -v l="$l" -v c="$cpus" 'BEGIN { if (l > c / 4) printf " (busy machine: other work was running, times are noisy)" }'
}
echo "== $(load) at the start"

echo "== timings: Google Benchmark, each body timed alone, median of $reps interleaved repetitions =="
for seam in $seams; do
	echo "-- seam $seam"
	"$(bench_of $seam)" --benchmark_repetitions="$reps" --benchmark_min_time="$min_time" \
		--benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
		--benchmark_out="$out/bench.$seam.json" --benchmark_out_format=json
done
# The median of the repetitions, and their minimum: the run least disturbed by
# other work on the machine. Each body is timed on its own clock (manual time),
# the block freed outside it, so the time is real_time.
# Google Benchmark names a case timed by hand NAME/manual_time.
median() {
	jq -r --arg n "$2/manual_time" '.benchmarks[] | select(.run_name == $n and .aggregate_name == "median")
		| .real_time' "$out/bench.$1.json"
}
fastest() {
	jq -r --arg n "$2/manual_time" '[.benchmarks[] | select(.run_name == $n and .run_type == "iteration")
		| .real_time] | min' "$out/bench.$1.json"
}
# The spread of a ratio over the repetitions, as the least and the most of the
# repetitions' ratios, taken in the order they ran.
spread() {
	jq -r --arg a "$2/manual_time" --arg b "$3/manual_time" '
		[.benchmarks[] | select(.run_type == "iteration")] as $it
		| [$it[] | select(.run_name == $a) | .real_time] as $x
		| [$it[] | select(.run_name == $b) | .real_time] as $y
		| [range(0; [$x | length, ($y | length)] | min) | $x[.] / $y[.]]
		| "\(min * 1000 | round / 1000)-\(max * 1000 | round / 1000)"' "$out/bench.$1.json"
}
ns() { awk -v t="$1" 'BEGIN { printf "%.0f", t }'; }
# time_ratios SEAM LABEL STAT: the ratios of one seam from the medians or the fastest.
time_ratios() {
	local seam=$1 p q r b f fq
	p=$($3 $seam BM_parse) q=$($3 $seam BM_parse_quiet) r=$($3 $seam BM_reads)
	b=$($3 $seam BM_parse_big_tree) f=$($3 $seam BM_floor) fq=$($3 $seam BM_floor_quiet)
	echo "seam $seam, ratios from time, $2 (ns: parse $(ns "$p"), parse_quiet $(ns "$q")," \
		"floor $(ns "$f"), floor_quiet $(ns "$fq"), reads $(ns "$r"), big tree $(ns "$b")):"
	if [ "$seam" = fdt ]; then
		goal "BM_parse / BM_reads" "$(ratio "$p" "$r")" 2 soft
		goal "BM_parse_quiet / BM_reads" "$(ratio "$q" "$r")" 1.3 soft
		goal "BM_parse_big_tree / BM_parse_quiet" "$(ratio "$b" "$q")" 1.1 soft
	else
		goal "BM_parse / BM_floor" "$(ratio "$p" "$f")" 1.2 soft
		goal "BM_parse_quiet / BM_floor_quiet" "$(ratio "$q" "$fq")" 1.2 soft
		echo "  (BM_parse_quiet / BM_reads $(ratio "$q" "$r"), BM_parse / BM_reads $(ratio "$p" "$r"))"
	fi
}
echo
for seam in $seams; do
	time_ratios $seam "medians of $reps repetitions" median
	time_ratios $seam "fastest of $reps repetitions" fastest
done
echo "spread over the $reps repetitions, seam live: BM_parse / BM_floor $(spread live BM_parse BM_floor)," \
	"BM_parse_quiet / BM_floor_quiet $(spread live BM_parse_quiet BM_floor_quiet)"

echo
echo "== instruction counts: valgrind --tool=callgrind, $cg_iterations iterations of each body =="
declare -A ir
cases="parse parse_quiet floor floor_quiet reads parse_big_tree"
for seam in $seams; do
	for c in $cases; do
		k=$seam.$c
		if ! valgrind --tool=callgrind --toggle-collect=qv7042_bench_measured \
			--callgrind-out-file="$out/callgrind.$k.out" "$(count_of $seam)" "$c" "$cg_iterations" \
			>"$out/count.$k.txt" 2>"$out/valgrind.$k.log"; then
			cat "$out/valgrind.$k.log" >&2
			exit 1
		fi
		total=$(awk '/^totals:/ { print $2 }' "$out/callgrind.$k.out")
		ir[$k]=$(awk -v t="$total" -v n="$cg_iterations" 'BEGIN { printf "%.0f", t / n }')
		callgrind_annotate --threshold=100 "$out/callgrind.$k.out" >"$out/callgrind.$k.txt" 2>/dev/null
		printf '  %-4s %-16s %10s instructions per iteration\n' "$seam" "$c" "${ir[$k]}"
	done
done
echo "ratios from instructions, seam fdt (libfdt's look-up):"
goal "BM_parse / BM_reads" "$(ratio "${ir[fdt.parse]}" "${ir[fdt.reads]}")" 2 hard
goal "BM_parse_quiet / BM_reads" "$(ratio "${ir[fdt.parse_quiet]}" "${ir[fdt.reads]}")" 1.3 hard
goal "BM_parse_big_tree / BM_parse_quiet" "$(ratio "${ir[fdt.parse_big_tree]}" "${ir[fdt.parse_quiet]}")" 1.1 hard
echo "ratios from instructions, seam live (the kernel's look-up):"
goal "BM_parse / BM_floor" "$(ratio "${ir[live.parse]}" "${ir[live.floor]}")" 1.2 report
goal "BM_parse_quiet / BM_floor_quiet" "$(ratio "${ir[live.parse_quiet]}" "${ir[live.floor_quiet]}")" 1.2 report
goal "BM_parse_big_tree / BM_parse_quiet" "$(ratio "${ir[live.parse_big_tree]}" "${ir[live.parse_quiet]}")" 1.1 hard
echo "  (BM_parse_quiet / BM_reads $(ratio "${ir[live.parse_quiet]}" "${ir[live.reads]}")," \
	"BM_parse / BM_reads $(ratio "${ir[live.parse]}" "${ir[live.reads]}"))"
for seam in $seams; do
	echo "own cost above the floor, seam $seam: $((ir[$seam.parse_quiet] - ir[$seam.floor_quiet])) instructions" \
		"per parse with the log off, $((ir[$seam.parse] - ir[$seam.floor])) with it on"
done

echo
echo "== per parse =="
field() { sed -n "s/.* $2=\\([^ ]*\\).*/\\1/p" "$out/count.$1.txt"; }
# The formatting functions in each profile: with the log off there must be none.
formatting() { grep -cE '_printk|vsnprintf|vfprintf' "$out/callgrind.$1.txt" || true; }
for seam in $seams; do
	lines_quiet=$(field $seam.parse_quiet lines_per_iteration)
	lines_on=$(field $seam.parse lines_per_iteration)
	fmt_quiet=$(formatting $seam.parse_quiet)
	fmt_on=$(formatting $seam.parse)
	echo "  seam $seam: lines reaching the sink: $lines_on with mask 7, $lines_quiet with mask 0;" \
		"functions of _printk/vsnprintf/vfprintf in the profile: $fmt_on with mask 7, $fmt_quiet with mask 0"
	if [ "$lines_quiet" = 0 ] && [ "$fmt_quiet" = 0 ]; then
		echo "  seam $seam: not one line formatted with mask 0: met"
	else
		failed=1
		echo "  seam $seam: not one line formatted with mask 0: MISSED"
	fi
	for c in parse parse_quiet parse_big_tree floor floor_quiet; do
		a=$(field "$seam.$c" allocs_per_iteration)
		if [ "$a" = 2 ]; then v=met; else v=MISSED; failed=1; fi
		echo "  seam $seam: allocations per run ($c): $a, goal exactly 2: $v"
	done
done
echo "  big tree: $(field fdt.parse_big_tree dtb_bytes) bytes;" \
	"$(field fdt.parse lookups) look-ups per parse"
echo
echo "== the tool end to end against fdtget =="
dtc -q -I dts -O dtb -o "$out/board.dtb" "$src/examples/board.dts"
"$(count_of fdt)" names >"$out/names.txt"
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
goal "qv7042-dts / fdtget, instructions" "$(ratio "${e2e[tool]}" "${e2e[fdtget]}")" 1.3 report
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
echo "== the tool on a real board and on a tree of 100,000 nodes against fdtget (instructions) =="
# sdm845-db845c from linux-source-6.1 with the chip on &i2c10, and a generated
# tree (bench/make-trees.sh); on each, parse -o against one fdtget call that
# reads the node's properties the parse reads, and, for start-up alone,
# --version against fdtget -V.
"$src/bench/make-trees.sh" "$tool" "$out" >"$out/make-trees.log" 2>&1 ||
	{ cat "$out/make-trees.log" >&2; exit 1; }
# whole NAME STATUS COMMAND...: the instructions of the whole process, which
# must end with STATUS.
whole() {
	local name=$1 want=$2 rc=0
	shift 2
	valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.trees.$name.out" "$@" \
		>/dev/null 2>"$out/valgrind.trees.$name.log" || rc=$?
	if [ "$rc" != "$want" ]; then
		echo "$*: status $rc, expected $want" >&2
		cat "$out/valgrind.trees.$name.log" >&2
		exit 1
	fi
	awk '/^totals:/ { print $2 }' "$out/callgrind.trees.$name.out"
}
for t in sdm845-db845c-chip big-tree; do
	path=$("$tool" node "$out/$t.dtb" | sed -n "1s|^// ||p")
	fdtget_args=()
	for name in "${names[@]:1}"; do
		fdtget_args+=("$path" "$name")
	done
	t_tool=$(whole "$t.tool" 0 "$tool" parse "$out/$t.dtb" -o "$out/$t.bin")
	t_fdtget=$(whole "$t.fdtget" 0 fdtget "$out/$t.dtb" "${fdtget_args[@]}")
	echo "  $t.dtb ($(stat -c %s "$out/$t.dtb") bytes, the node at $path):" \
		"qv7042-dts parse -o $t_tool, fdtget of its $((${#names[@]} - 1)) properties $t_fdtget"
	goal "qv7042-dts / fdtget, $t" "$(ratio "$t_tool" "$t_fdtget")" 0.4 report
done
v_tool=$(whole version.tool 0 "$tool" --version)
v_fdtget=$(whole version.fdtget 0 fdtget -V)
echo "  qv7042-dts --version $v_tool, fdtget -V $v_fdtget"
goal "qv7042-dts --version / fdtget -V" "$(ratio "$v_tool" "$v_fdtget")" 1 report
board_ok=$(awk '/^totals:/ { print $2 }' "$out/callgrind.trees.sdm845-db845c-chip.tool.out")
board_nochip=$(whole sdm845-db845c.nochip 2 "$tool" parse "$out/sdm845-db845c.dtb" -o "$out/nochip.bin")
echo "  sdm845-db845c.dtb without the chip (exit 2): $board_nochip"
goal "no chip node / successful (sdm845)" "$(ratio "$board_nochip" "$board_ok")" 1 report

echo
echo "== failing runs of the tool against a successful one (instructions, whole process) =="
# The example board as it is, without a chip node (its compatible changed),
# and, as source, with a syntax error; each failing run against the successful
# run of the same kind of input (a .dts runs cpp and dtc, which callgrind,
# following no child, does not count).
sed 's/"qv7042,adsp"/"example,other"/' "$src/examples/board.dts" >"$out/nochip.dts"
sed 's/rx_ss_good_lth = <120>;/rx_ss_good_lth = <120>/' "$src/examples/board.dts" >"$out/syntax.dts"
cp "$src/examples/board.dts" "$out/board.dts"
dtc -q -I dts -O dtb -o "$out/nochip.dtb" "$out/nochip.dts"
# instructions NAME STATUS INPUT: the tool's parse of INPUT under callgrind,
# which must end with STATUS.
instructions() {
	local rc=0
	valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.fail.$1.out" \
		"$tool" parse "$3" -o "$out/fail.$1.bin" >/dev/null 2>"$out/valgrind.fail.$1.log" || rc=$?
	if [ "$rc" != "$2" ]; then
		echo "qv7042-dts parse $3: status $rc, expected $2" >&2
		cat "$out/valgrind.fail.$1.log" >&2
		exit 1
	fi
	awk '/^totals:/ { print $2 }' "$out/callgrind.fail.$1.out"
}
ok_dtb=$(instructions board_dtb 0 "$out/board.dtb")
nochip_dtb=$(instructions nochip_dtb 2 "$out/nochip.dtb")
ok_dts=$(instructions board_dts 0 "$out/board.dts")
nochip_dts=$(instructions nochip_dts 2 "$out/nochip.dts")
syntax_dts=$(instructions syntax_dts 2 "$out/syntax.dts")
echo "  .dtb: successful $ok_dtb, no chip node $nochip_dtb; .dts: successful $ok_dts," \
	"no chip node $nochip_dts, syntax error $syntax_dts"
goal "no chip node / successful (.dtb)" "$(ratio "$nochip_dtb" "$ok_dtb")" 1 report
goal "no chip node / successful (.dts)" "$(ratio "$nochip_dts" "$ok_dts")" 1 report
goal "syntax error / successful (.dts)" "$(ratio "$syntax_dts" "$ok_dts")" 1 report

echo
echo "== $(load) at the end"
echo "results and profiles in $out"
exit $failed
