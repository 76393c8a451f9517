#!/usr/bin/env bash
# Installs what building and testing need, idempotently, one progress line per step.
# Debian packages first, then static MinGW builds of libogg, libvorbis, libmad and
# GoogleTest from Debian's sources, cached outside the clone by source version.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
top=$(dirname "$here")
cache=${QUORBEL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorbel}

# Several clones on one machine may set up at once: apt and the library cache take one at a time.
exec 9>"${TMPDIR:-/tmp}/quorbel-setup.lock"
flock 9

step() { printf '[setup] %s\n' "$*"; }
die() { printf '[setup] error: %s\n' "$*" >&2; exit 1; }

packages=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-tools g++-mingw-w64-i686-posix
  wine64 wine fonts-liberation fonts-wqy-zenhei fonts-dejavu-core
  xvfb xauth xdotool imagemagick pulseaudio pulseaudio-utils
  libz-mingw-w64-dev dpkg-dev cmake make clang libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  libmad0-dev libogg-dev libvorbis-dev
  zlib1g-dev zip unzip
  lame vorbis-tools sox ffmpeg python3-mutagen eyed3 python3-xlib icecast2 openssl madplay mpg123 oggz-tools
)

sudo_() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    step "Debian packages: all ${#packages[@]} present"
    return
  fi
  step "Debian packages: installing ${missing[*]}"
  mkdir -p "$cache"
  sudo_ env DEBIAN_FRONTEND=noninteractive apt-get update -q >"$cache/apt-update.log" 2>&1 ||
    die "apt-get update failed, see $cache/apt-update.log"
  sudo_ env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" \
    >"$cache/apt-install.log" 2>&1 || die "apt-get install failed, see $cache/apt-install.log"
}

# Source entries mirror the machine's own Debian source (URIs and Signed-By) so that apt
# accepts them; the newer suite carries the complete, patched libmad.
src_list=/etc/apt/sources.list.d/quorbel-src.sources
ensure_deb_src() {
  local main=/etc/apt/sources.list.d/debian.sources uris signed
  [ -f "$main" ] || die "no $main to copy the Debian archive address from"
  uris=$(awk '/^URIs:/ && !/security/ {print $2; exit}' "$main")
  signed=$(awk '/^Signed-By:/ {print $2; exit}' "$main")
  [ -n "$uris" ] || die "no URIs line in $main"
  local want
  want=$(printf 'Types: deb-src\nURIs: %s\nSuites: bookworm trixie\nComponents: main\n' "$uris")
  [ -n "$signed" ] && want=$(printf '%s\nSigned-By: %s\n' "$want" "$signed")
  if [ -f "$src_list" ] && [ "$(cat "$src_list")" = "$want" ] &&
     apt-cache showsrc libmad 2>/dev/null | grep -q '^Version: 0.15.1b-11'; then
    return
  fi
  step "apt: adding source entries ($src_list)"
  printf '%s\n' "$want" | sudo_ tee "$src_list" >/dev/null
  sudo_ apt-get update -q >"$cache/apt-update.log" 2>&1 || die "apt-get update failed, see $cache/apt-update.log"
}

# name=version pairs; the cache key follows them, the build recipe and the project's patches.
sources=(libogg=1.3.5-3 libvorbis=1.3.7-1 libmad=0.15.1b-11)

deps_key() {
  local gtest
  gtest=$(dpkg-query -W -f='${Version}' googletest)
  { printf '%s\n' "${sources[@]}" "googletest=$gtest"
    cat "$here/deps/CMakeLists.txt" "$top/cmake/mingw-w64-x86_64.cmake" "$here"/deps/patches/*.patch; } |
    sha256sum | cut -c1-16
}

# "current" names the last prefix set up on this machine; clones whose recipes differ share
# the cache, so each caller also gets its own answer in QUORBEL_DEPS_OUT when it names a file.
record_prefix() {
  echo "$1" >"$cache/current"
  if [ -n "${QUORBEL_DEPS_OUT:-}" ]; then echo "$1" >"$QUORBEL_DEPS_OUT"; fi
}

build_deps() {
  local key prefix work s
  key=$(deps_key)
  prefix="$cache/deps-$key"
  if [ -f "$prefix/.done" ]; then
    step "MinGW libraries: cached in $prefix"
    record_prefix "$prefix"
    return
  fi
  ensure_deb_src
  work="$cache/src-$key"
  rm -rf "$work" && mkdir -p "$work"
  for s in "${sources[@]}"; do
    step "sources: apt-get source $s"
    (cd "$work" && apt-get source -q "$s" >"$work/${s%%=*}.log" 2>&1) ||
      die "could not fetch the Debian source package $s (see $work/${s%%=*}.log): $(tail -n 1 "$work/${s%%=*}.log")"
  done
  local ogg vorbis mad
  ogg=$(find "$work" -maxdepth 1 -type d -name 'libogg-*' | head -n 1)
  vorbis=$(find "$work" -maxdepth 1 -type d -name 'libvorbis-*' | head -n 1)
  mad=$(find "$work" -maxdepth 1 -type d -name 'libmad-*' | head -n 1)
  for d in "$ogg" "$vorbis" "$mad"; do [ -d "$d" ] || die "a source tree is missing in $work"; done
  grep -q 'applying length-check.patch' "$work/libmad.log" || die "libmad source came without Debian's security patches"
  # The project's own patches, after Debian's, each to the tree its name starts with.
  local p tree
  for p in "$here"/deps/patches/*.patch; do
    case "$(basename "$p")" in libogg-*) tree=$ogg ;; libvorbis-*) tree=$vorbis ;; *) tree=$mad ;; esac
    step "sources: applying $(basename "$p")"
    patch -d "$tree" -p1 --forward --batch <"$p" >"$work/$(basename "$p").log" 2>&1 ||
      die "the patch $(basename "$p") does not apply, see $work/$(basename "$p").log"
  done
  step "MinGW libraries: building libogg, libvorbis, libmad, googletest"
  cmake -S "$here/deps" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DOGG_SRC="$ogg" -DVORBIS_SRC="$vorbis" -DMAD_SRC="$mad" -DGTEST_SRC=/usr/src/googletest \
    >"$work/configure.log" 2>&1 || die "configuring the libraries failed, see $work/configure.log"
  cmake --build "$work/build" -j"$(nproc)" >"$work/build.log" 2>&1 || die "building the libraries failed, see $work/build.log"
  cmake --install "$work/build" >"$work/install.log" 2>&1 || die "installing the libraries failed, see $work/install.log"
  # The native sanitizer and fuzz build links the same patched libogg (and the libvorbis
  # built on it), not the system's.
  step "native libraries: building libogg, libvorbis for the host"
  cmake -S "$here/deps" -B "$work/native" -DNATIVE_OGG_VORBIS=ON -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix/native" \
    -DOGG_SRC="$ogg" -DVORBIS_SRC="$vorbis" >"$work/configure-native.log" 2>&1 ||
    die "configuring the native libraries failed, see $work/configure-native.log"
  cmake --build "$work/native" -j"$(nproc)" >"$work/build-native.log" 2>&1 ||
    die "building the native libraries failed, see $work/build-native.log"
  cmake --install "$work/native" >"$work/install-native.log" 2>&1 ||
    die "installing the native libraries failed, see $work/install-native.log"
  touch "$prefix/.done"
  record_prefix "$prefix"
  rm -rf "$work"
}

mkdir -p "$cache"
install_packages
build_deps
