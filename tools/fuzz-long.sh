#!/usr/bin/env bash
# The long fuzz run: every libFuzzer target of the native build (or those named) for
# RUNS runs each (default 1 000 000), all at once at low priority, starting from the
# corpus the build's smoke runs made plus the checked-in seeds. New corpus entries go to
# the build's corpus as in the smoke runs. Logs and anything found land in
# build/fuzz-long/<target>.log and build/fuzz-long/<target>/. Exits 1 if a target found
# something (or stopped early).
#   tools/fuzz-long.sh [-runs N] [target ...]
set -uo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
native=${QUORBEL_BUILD_ROOT:-$top/build}/native
out=${QUORBEL_BUILD_ROOT:-$top/build}/fuzz-long
runs=1000000
if [ "${1:-}" = -runs ]; then
  runs=$2
  shift 2
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/fuzz/*/*_fuzz.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
mkdir -p "$out"
# The codec libraries' own losses on damaged files, as in the smoke runs (see the file).
export LSAN_OPTIONS=suppressions=$top/fuzz/vorbisfile.supp

run_one() {
  local t=$1 start rc
  start=$(date +%s)
  mkdir -p "$out/$t" "$native/fuzz-corpus/$t"
  nice -n 15 "$native/$t" -runs="$runs" -timeout=10 -rss_limit_mb=1024 -print_final_stats=1 \
    -artifact_prefix="$out/$t/" "$native/fuzz-corpus/$t" "$top/fuzz/seeds/$t" >"$out/$t.log" 2>&1
  rc=$?
  printf '%s: exit %d after %d s\n' "$t" "$rc" $(($(date +%s) - start)) | tee -a "$out/$t.log"
  return $rc
}

pids=()
for t in "${targets[@]}"; do
  [ -x "$native/$t" ] || { echo "$t: not built (./quorbel.sh test builds it)"; exit 2; }
  run_one "$t" &
  pids+=($!)
done
failed=0
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed
