#!/usr/bin/env bash
# Quorbel's driver: ./quorbel.sh run [FILE|URL ...] | test [ctest options] | bench | build | setup
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=${QUORBEL_BUILD_ROOT:-$top/build}
cache=${QUORBEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel}
export QUORBEL_CACHE=$cache
jobs=${QUORBEL_JOBS:-$(nproc)}

say() { printf '[quorbel] %s\n' "$*"; }

# The libraries' prefix for this clone's recipe, whatever other clones set up meanwhile.
setup() { mkdir -p "$build"; QUORBEL_DEPS_OUT="$build/deps-prefix" "$top/tools/setup.sh"; }
deps_prefix() { cat "$build/deps-prefix"; }

configure_and_build() {
  local deps
  deps=$(deps_prefix)
  say "building Windows binaries (build/win)"
  cmake -S "$top" -B "$build/win" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DQUORBEL_DEPS="$deps" -DQUORBEL_FIXTURES="$build/fixtures" >"$build/configure-win.log" 2>&1 ||
    { cat "$build/configure-win.log"; exit 1; }
  cmake --build "$build/win" -j"$jobs" >"$build/build-win.log" 2>&1 || { tail -n 60 "$build/build-win.log"; exit 1; }
}

configure_and_build_native() {
  say "building native sanitizer and fuzz binaries (build/native)"
  CC=clang CXX=clang++ cmake -S "$top" -B "$build/native" -DQUORBEL_FUZZ=ON -DQUORBEL_DEPS="$(deps_prefix)" \
    -DQUORBEL_FIXTURES="$build/fixtures" >"$build/configure-native.log" 2>&1 ||
    { cat "$build/configure-native.log"; exit 1; }
  cmake --build "$build/native" -j"$jobs" >"$build/build-native.log" 2>&1 || { tail -n 60 "$build/build-native.log"; exit 1; }
}

# Linux paths that exist become Wine paths on drive Z:; options and URLs pass unchanged.
wine_args() {
  local a
  for a in "$@"; do
    if [ -e "$a" ]; then
      a=$(realpath "$a")
      printf 'Z:%s\n' "${a//\//\\}"
    else
      printf '%s\n' "$a"
    fi
  done
}

cmd_test() {
  setup
  mkdir -p "$build"
  configure_and_build_native
  configure_and_build
  say "making fixtures (build/fixtures)"
  "$top/tools/make-fixtures.sh" "$build/fixtures"
  # shellcheck source=tools/harness.sh
  . "$top/tools/harness.sh"
  trap harness_stop EXIT
  rm -rf "$build/harness/logs" "$build/harness/screenshots"
  harness_start "$build/harness"
  local rc=0 native=0 win=0
  say "native tests (ASan, UBSan, fuzz smoke runs)"
  ctest --test-dir "$build/native" -j"$jobs" --output-on-failure --no-tests=ignore "$@" \
    >"$build/ctest-native.log" 2>&1 || native=1
  grep -E 'tests passed|tests failed|\*\*\*|Failed|Timeout' "$build/ctest-native.log" | tail -n 25 || true
  say "Windows tests under Wine"
  ctest --test-dir "$build/win" -j"$jobs" --output-on-failure --no-tests=ignore "$@" \
    >"$build/ctest-win.log" 2>&1 || win=1
  grep -E 'tests passed|tests failed|\*\*\*|Failed|Timeout' "$build/ctest-win.log" | tail -n 25 || true
  if [ $native -ne 0 ] || [ $win -ne 0 ]; then
    rc=1
    say "FAILED: see $build/ctest-native.log, $build/ctest-win.log and $build/harness/logs"
  else
    say "all tests passed (logs in $build/harness/logs, screenshots in $build/harness/screenshots)"
  fi
  return $rc
}

cmd_run() {
  setup
  mkdir -p "$build"
  [ -x "$build/win/quorbel.exe" ] || configure_and_build
  cmake --build "$build/win" --target quorbel -j"$jobs" >"$build/build-win.log" 2>&1 || { tail -n 40 "$build/build-win.log"; exit 1; }
  local args=()
  mapfile -t args < <(wine_args "$@")
  local exe
  exe="Z:$(realpath "$build/win/quorbel.exe" | tr / '\\')"
  if [ -n "${DISPLAY:-}" ] && pactl info >/dev/null 2>&1; then
    say "starting quorbel.exe on your display and sound server"
    WINEDEBUG=-all wine "$exe" "${args[@]}" >"$build/run-wine.log" 2>&1 </dev/null
    return
  fi
  # A headless machine: a private display and sound server, a screenshot and a recording.
  # shellcheck source=tools/harness.sh
  . "$top/tools/harness.sh"
  trap harness_stop EXIT
  harness_start "$build/run"
  local shot=$QUORBEL_SCREENS/player.png rec=$QUORBEL_LOGS/playback.wav
  # Raw PCM with a short latency, made a WAV file at the end: parecord's own WAV output
  # holds back and loses part of a recording when it is interrupted.
  local raw=$rec.raw
  parec --device="$QUORBEL_SINK.monitor" --rate=44100 --channels=2 --format=s16le --latency-msec=20 \
    >"$raw" 2>"$QUORBEL_LOGS/parec.log" &
  local recorder=$!
  harness_pids+=("$recorder")
  # The recording must be running before the player starts, or its first moments are lost.
  local i
  for i in $(seq 50); do
    [ "$(stat -c %s "$raw" 2>/dev/null || echo 0)" -gt 8192 ] && break
    sleep 0.1
  done
  wine "$exe" "${args[@]}" >"$QUORBEL_LOGS/quorbel.log" 2>&1 </dev/null &
  local player=$!
  for i in $(seq 100); do
    xdotool search --classname quorbel.exe >/dev/null 2>&1 && break
    kill -0 $player 2>/dev/null || break
    sleep 0.1
  done
  sleep 1
  import -window root "$shot" >/dev/null 2>&1 || true
  say "playing; press Ctrl-C to stop"
  local rc=0
  wait $player || rc=$?
  sleep 0.5  # the sink's own latency: the end of the sound is still on its way
  kill -INT "$recorder" 2>/dev/null || true
  wait "$recorder" 2>/dev/null || true
  sox -t raw -r 44100 -e signed-integer -b 16 -c 2 "$raw" "$rec" 2>>"$QUORBEL_LOGS/parec.log" && rm -f "$raw"
  say "player ended with code $rc"
  say "screenshot: $shot"
  say "recording:  $rec"
  return $rc
}

# The cost of playing and the launch to first sound, measured from outside the processes
# (bench/playing), inside the harness cmd_bench started.
bench_playing_cost() {
  cmake --build "$build/win" --target dsound_floor quorbel -j"$jobs" >>"$build/build-win.log" 2>&1 ||
    { tail -n 60 "$build/build-win.log"; exit 1; }
  say "playing_cost (quorbel.exe beside the DirectSound floor and mpg123)"
  /usr/bin/python3 "$top/bench/playing/playing_cost.py" "$build" 2>&1 | tee "$build/bench-playing_cost.log"
}

# Benchmarks: native ones optimised without sanitizers (build/bench), Windows ones in
# build/win; each is run once and its output kept in build/bench-*.log.
cmd_bench() {
  setup
  mkdir -p "$build"
  say "building native benchmarks (build/bench)"
  CC=clang CXX=clang++ cmake -S "$top" -B "$build/bench" -DCMAKE_BUILD_TYPE=Release -DQUORBEL_BENCH=ON \
    -DQUORBEL_DEPS="$(deps_prefix)" \
    -DQUORBEL_FIXTURES="$build/fixtures" >"$build/configure-bench.log" 2>&1 || { cat "$build/configure-bench.log"; exit 1; }
  cmake --build "$build/bench" --target benchmarks -j"$jobs" >"$build/build-bench.log" 2>&1 || { tail -n 60 "$build/build-bench.log"; exit 1; }
  configure_and_build
  cmake --build "$build/win" --target benchmarks -j"$jobs" >>"$build/build-win.log" 2>&1 || { tail -n 60 "$build/build-win.log"; exit 1; }
  "$top/tools/make-fixtures.sh" "$build/fixtures"
  . "$top/tools/harness.sh"
  trap harness_stop EXIT
  harness_start "$build/harness"
  local b
  for b in "$build"/bench/bench_*; do
    [ -x "$b" ] || continue
    say "$(basename "$b")"
    "$b" "$@" 2>&1 | tee "$build/bench-$(basename "$b").log"
  done
  for b in "$build"/win/bench_*.exe; do
    [ -f "$b" ] || continue
    say "$(basename "$b") (under Wine)"
    "$top/tools/wine-run" "$b" "$@" | tee "$build/bench-$(basename "$b" .exe).log"
  done
  bench_playing_cost
  # Reference figures from other tools on the files the benchmarks above just made.
  for b in "$top"/bench/*/*_reference.py; do
    [ -f "$b" ] || continue
    say "$(basename "$b" .py)"
    /usr/bin/python3 "$b" 2>&1 | tee "$build/bench-$(basename "$b" .py).log"
  done
}

case "${1:-}" in
  bench) shift; cmd_bench "$@" ;;
  setup) setup ;;
  build) setup; mkdir -p "$build"; configure_and_build_native; configure_and_build ;;
  test) shift; cmd_test "$@" ;;
  run) shift; cmd_run "$@" ;;
  *) echo "usage: $0 run [FILE|URL ...] | test [ctest options] | bench | build | setup" >&2; exit 2 ;;
esac
