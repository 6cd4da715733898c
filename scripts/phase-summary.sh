#!/usr/bin/env bash
# Prints the phases recorded by phase.sh: wall time of each and the total.
root=$(cd "$(dirname "$0")/.." && pwd)
file="$root/build/phase-times.txt"
[[ -f $file ]] || exit 0
echo "== timing (wall clock, $(nproc) cores) =="
awk '{ t += $2; printf "%-10s %4dm%02ds%s\n", $1, $2 / 60, $2 % 60, ($3 == 0 ? "" : "  (failed, status " $3 ")") }
     END { printf "%-10s %4dm%02ds\n", "total", t / 60, t % 60 }' "$file"
