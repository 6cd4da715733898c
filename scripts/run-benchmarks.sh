#!/usr/bin/env bash
# Runs every benchmark binary of a build folder (named bench_*), one after another.
set -euo pipefail
build=${1:-build/release}
found=0
while IFS= read -r bench; do
  found=1
  echo "== ${bench#"$build"/}"
  "$bench" --benchmark_counters_tabular=true
done < <(find "$build" -type f -name 'bench_*' -perm -u+x | sort)
((found)) || echo "no benchmarks built in $build"
