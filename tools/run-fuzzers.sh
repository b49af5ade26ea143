#!/usr/bin/env bash
# Runs every built fuzz target for a bounded time, each from its seed corpus, as many at once
# as there are cores (JOBS overrides). Each target gets the limits of a handheld: no single
# allocation over 64 MB and 1 GB in all, the sanitizer's own memory included. A target that
# crashes, leaks, runs out of memory or hangs fails the run with its log; the input that did it
# is kept in <bin_dir>/findings/<target>/ and printed, so that the failure can be replayed:
#   <bin_dir>/fuzz_<target>_fuzz <bin_dir>/findings/<target>/<file>
# Each target gets a scratch folder (in memory where there is room) as its TMPDIR, removed
# afterwards whichever way the target ended.
set -euo pipefail
bin_dir=$(cd "$1" && pwd)
seconds=$2
jobs=${JOBS:-$(nproc)}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
scratch_base=/tmp
[[ -d /dev/shm && -w /dev/shm ]] && scratch_base=/dev/shm
limits=(-malloc_limit_mb=64 -rss_limit_mb=1024)
# Inputs up to this size are printed whole (base64) with the report.
printed_bytes=4096

# Path, size and content of every input a target left in its findings folder.
print_findings() {
  local findings=$1 input size
  for input in "$findings"/*; do
    [[ -f "$input" ]] || continue
    size=$(stat -c %s "$input")
    echo "failing input: $input ($size bytes)"
    if [[ $size -le $printed_bytes ]]; then
      echo "base64 (decode with base64 -d):"
      base64 "$input"
    else
      echo "first 256 bytes (the whole input is kept in the file):"
      head -c 256 "$input" | od -A x -t x1z
    fi
  done
}

fuzz_one() {
  local target=$1 name work findings scratch status=0
  name=${target##*/fuzz_}
  name=${name%_fuzz}
  work=$(mktemp -d)
  scratch=$(mktemp -d -p "$scratch_base")
  findings="$bin_dir/findings/$name"
  rm -rf "$findings"
  mkdir -p "$findings"
  [[ -d "$source_dir/fuzz/corpus/$name" ]] && cp -r "$source_dir/fuzz/corpus/$name"/. "$work"/
  (cd "$work" && TMPDIR="$scratch" "$target" -max_total_time="$seconds" "${limits[@]}" -artifact_prefix="$findings/" \
    -print_final_stats=0 "$work" >"$work.log" 2>&1) || status=$?
  # The report is written whole at the end, so that parallel targets do not mix their lines.
  if [[ $status -ne 0 ]]; then
    {
      echo "fuzz target $name failed:"
      tail -n 60 "$work.log"
      print_findings "$findings"
      echo "replay: $target <failing input>"
    } >"$work.report"
  else
    rmdir "$findings"
    echo "fuzzed $name for ${seconds}s" >"$work.report"
  fi
  cat "$work.report"
  rm -rf "$work" "$work.log" "$work.report" "$scratch"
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
