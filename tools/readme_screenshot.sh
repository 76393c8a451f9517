#!/usr/bin/env bash
# The README's picture of the player while a track plays (docs/player-playing.png): the
# playback test's real window with the built-in skin, grabbed from the screen while its
# second track plays, the backdrop made transparent. Run after ./quorbel.sh test, which
# builds the test and makes its fixtures.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUORBEL_BUILD_ROOT:-$top/build}
# shellcheck source=tools/harness.sh
. "$top/tools/harness.sh"
trap harness_stop EXIT
harness_start "$build/harness"
mkdir -p "$build/harness/screenshots" "$build/harness/logs"
shot=$build/harness/screenshots/player-playing.ppm
rm -f "$shot"
winpath() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
QUORBEL_FIXTURES=$(winpath "$build/fixtures") QUORBEL_PLAYING_SHOT=$(winpath "$shot") \
  wine "$build/win/player_playback_win_test.exe" --gtest_filter='*ThreeTracks*' \
  >"$build/harness/logs/readme-screenshot.log" 2>&1
# The backdrop's colour (kBackdrop in tests/player/player_support_win.h) shows through the holes.
convert "$shot" -transparent '#F1A2B3' -define png:exclude-chunks=date,time "$top/docs/player-playing.png"
echo "docs/player-playing.png"
