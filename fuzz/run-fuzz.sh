#!/usr/bin/env bash
# Runs the libFuzzer targets side by side, each for a while over its corpus (grown
# in CORPUS_DIR, seeded from the build's seed corpora). Quiet on success but for
# each run's stats; on a finding, prints the end of that fuzzer's output and where
# the input was written.
#
# fuzz/run-fuzz.sh BUILD_DIR SECONDS CORPUS_DIR TARGET...
set -euo pipefail
build=$1 seconds=$2 corpus=$3
shift 3
artifacts=$build/fuzz/artifacts
mkdir -p "$artifacts"
declare -A pid
for target in "$@"; do
	mkdir -p "$corpus/$target"
	log=$build/fuzz/$target.log
	echo "fuzzing $target for ${seconds}s (corpus $corpus/$target, log $log)"
	"$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
		-print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
		"$corpus/$target" "$build/fuzz/seeds/$target" >"$log" 2>&1 &
	pid[$target]=$!
done
failed=0
for target in "$@"; do
	log=$build/fuzz/$target.log
	if wait "${pid[$target]}"; then
		printf '%s: ' "$target"
		grep -E '^stat::(number_of_executed_units|new_units_added)' "$log" | tr -s ' \n' ' '
		echo
	else
		tail -n 60 "$log" >&2
		echo "$target: finding above; inputs in $artifacts (rerun one: $build/fuzz/$target FILE)" >&2
		failed=1
	fi
done
exit $failed
