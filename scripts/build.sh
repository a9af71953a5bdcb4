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
# The Windows presets build orbuno-avi.exe make over FFmpeg for MinGW, built
# once into a cache outside the checkout (scripts/ffmpeg-mingw.sh).
ffmpeg=()
case $preset in
  win32) mingw=i686 ;;
  win64) mingw=x86_64 ;;
  *) mingw="" ;;
esac
if [[ -n $mingw ]]; then
  prefix=$(scripts/ffmpeg-mingw.sh "$mingw")
  ffmpeg=(-DORBUNO_FFMPEG_PREFIX="$prefix")
fi
cmake --preset "$preset" "${launcher[@]}" "${ffmpeg[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)" ${1:+--target "$@"}
