#!/usr/bin/env bash
# Makes the test fixtures with the tools real users' files come from (lame, oggenc, sox,
# eyeD3, mutagen). Each tests/fixtures/*.sh writes into $FIXTURES; the set is remade only
# when one of those scripts, a helper beside them, or a drawing script they pack, changes.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export FIXTURES=${1:?usage: make-fixtures.sh DIR}
mkdir -p "$FIXTURES"
stamp=$(cat "$top"/tests/fixtures/* "$0" "$top"/tools/make_playlist_skin.py "$top"/tools/skin_font.py \
  "$top"/tools/pixel_image.py 2>/dev/null |
  sha256sum | cut -c1-16)
[ "$(cat "$FIXTURES/.stamp" 2>/dev/null)" = "$stamp" ] && { echo "[fixtures] up to date"; exit 0; }
# Start from an empty folder: a script run over its own earlier output need not give the same files.
find "$FIXTURES" -mindepth 1 -delete
# The same files on every run, so that a failure seen once is seen again: sox seeds its
# dither and noise with a fixed number (the Ogg scripts fix their serial numbers).
export SOX_OPTS=-R
for s in "$top"/tests/fixtures/*.sh; do
  [ -e "$s" ] || continue
  echo "[fixtures] $(basename "$s")"
  (cd "$FIXTURES" && bash "$s") >"$FIXTURES/$(basename "$s").log" 2>&1 ||
    { echo "[fixtures] $(basename "$s") failed, see $FIXTURES/$(basename "$s").log"; exit 1; }
done
echo "$stamp" >"$FIXTURES/.stamp"
