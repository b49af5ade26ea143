#!/usr/bin/env bash
# Runs every built fuzz target for a bounded time, each from its seed corpus, as many at once
# as there are cores (JOBS overrides). A target that finds a crash fails the run with its log.
set -euo pipefail
bin_dir=$(cd "$1" && pwd)
seconds=$2
jobs=${JOBS:-$(nproc)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)

fuzz_one() {
  local target=$1 name work status=0
  name=${target##*/fuzz_}
  name=${name%_fuzz}
  work=$(mktemp -d)
  [[ -d "$source_dir/fuzz/corpus/$name" ]] && cp -r "$source_dir/fuzz/corpus/$name"/. "$work"/
  (cd "$work" && "$target" -max_total_time="$seconds" -print_final_stats=0 "$work" >"$work.log" 2>&1) ||
    status=$?
  if [[ $status -ne 0 ]]; then
    echo "fuzz target $name failed:"
    tail -n 60 "$work.log"
  else
    echo "fuzzed $name for ${seconds}s"
  fi
  rm -rf "$work" "$work.log"
  return $status
}

shopt -s nullglob
targets=("$bin_dir"/fuzz_*)
failed=0
running=0
for target in "${targets[@]}"; do
  if [[ $running -ge $jobs ]]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$target" &
  running=$((running + 1))
done
while [[ $running -gt 0 ]]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
