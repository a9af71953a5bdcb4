#!/usr/bin/env bash
# Configures and builds one preset: scripts/build.sh main|dev|asan|win32|win64 [targets...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=$1
shift
launcher=()
if command -v ccache >/dev/null; then
  # Paths inside the checkout count as relative, so another clone reuses the cache.
  export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# The win32 preset (the product) builds orbuno-avi.exe make over FFmpeg for
# MinGW, built once into a cache outside the checkout
# (scripts/ffmpeg-mingw.sh). Its 64-bit twin for Wine has no make: the
# maker's Windows half is tested on the product, and the test command builds
# one FFmpeg for MinGW, not two.
ffmpeg=()
case $preset in
  win32)
    prefix=$(scripts/ffmpeg-mingw.sh i686)
    ffmpeg=(-DORBUNO_FFMPEG_PREFIX="$prefix")
    ;;
  win64) ffmpeg=(-DORBUNO_FFMPEG_PREFIX=) ;;
esac
cmake --preset "$preset" "${launcher[@]}" "${ffmpeg[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" ${1:+--target "$@"}
