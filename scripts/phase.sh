#!/usr/bin/env bash
# phase.sh NAME COMMAND...: runs COMMAND and appends "NAME SECONDS STATUS" to build/phase-times.txt,
# so a run can tell where its minutes went (scripts/phase-summary.sh prints them).
set -u
name=$1
shift
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/build"
start=$(date +%s)
"$@"
status=$?
echo "$name $(($(date +%s) - start)) $status" >>"$root/build/phase-times.txt"
exit $status
