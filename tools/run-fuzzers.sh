#!/usr/bin/env bash
# Runs every built fuzz target for a bounded time, each from its seed corpus.
set -euo pipefail
bin_dir=$1
seconds=$2
source_dir=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
for target in "$bin_dir"/fuzz_*; do
  name=${target##*/fuzz_}
  name=${name%_fuzz}
  seeds="$source_dir/fuzz/corpus/$name"
  work=$(mktemp -d)
  [[ -d "$seeds" ]] && cp -r "$seeds"/. "$work"/
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -print_final_stats=0 "$work" 2>"$work.log" || {
    tail -n 60 "$work.log"; exit 1; }
  rm -rf "$work" "$work.log"
done
