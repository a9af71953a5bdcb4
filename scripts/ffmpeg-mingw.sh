#!/usr/bin/env bash
# FFmpeg's static libraries for MinGW, for `orbuno-avi.exe make`: built from
# Debian's own source packages (FFmpeg of the native libavcodec's version,
# dav1d for AV1) with zlib from Debian's MinGW zlib package, LGPL parts only,
# and kept in a cache outside the checkout by version and configuration, so
# that every later run (of any clone) costs nothing. Prints the prefix that
# holds include/, lib/ and lib/pkgconfig/.
#   scripts/ffmpeg-mingw.sh i686|x86_64
# The sources come through apt's source client with an apt state of the
# cache's own (deb-src lines made from the machine's deb lines; apt checks
# their signatures with the machine's keyrings); the machine's apt sources
# stay as they are.
set -euo pipefail
shopt -s inherit_errexit nullglob

case ${1:-} in
  i686) ffarch=x86 cpu_family=x86 ;;
  x86_64) ffarch=x86_64 cpu_family=x86_64 ;;
  *) echo "usage: scripts/ffmpeg-mingw.sh i686|x86_64" >&2; exit 2 ;;
esac
arch=$1
decoder_list=$(cd "$(dirname "$0")/.." && pwd)/tools/orbuno-avi/make_decoders.txt
host=$arch-w64-mingw32
cc=$host-gcc-posix
say() { echo "ffmpeg-mingw: $*" >&2; }

source_of() { dpkg-query -W -f='${source:Package} ${source:Version}\n' "$@" 2>/dev/null | head -n 1; }
read -r ffmpeg_package ffmpeg_version < <(source_of libavcodec-dev) ||
  { say "libavcodec-dev is not installed (scripts/setup.sh main)"; exit 1; }
read -r dav1d_package dav1d_version < <(source_of 'libdav1d[0-9]*') ||
  { say "the native libdav1d is not installed (scripts/setup.sh main)"; exit 1; }
zlib_version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev 2>/dev/null) ||
  { say "libz-mingw-w64-dev is not installed (scripts/setup.sh windows)"; exit 1; }

# The decoders the maker reads with, on both systems: its own list.
decoders() { sed 's/#.*//' "$decoder_list" | tr -s ' \t\n' '\n' | grep -v '^$' | paste -sd, -; }

# The configure lines, for the prefix and build folder in $prefix and $build.
set_options() {
  # What `orbuno-avi make` reads (containers, pictures, their video and
  # sound), and what it writes: the AVI muxer with the msvideo1 and cinepak
  # encoders (8-bit pictures and PCM sound go into the file as they are).
  ffmpeg_options=(
    --prefix="$prefix" --target-os=mingw32 --arch="$ffarch" --cross-prefix="$host-" --cc="$cc"
    --enable-cross-compile --pkg-config=pkg-config --pkg-config-flags=--static
    --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib"
    --enable-static --disable-shared --disable-programs --disable-doc --disable-debug
    --disable-autodetect --disable-network --disable-avdevice --disable-avfilter --disable-postproc
    --enable-w32threads --enable-zlib --enable-libdav1d
    --disable-everything
    --enable-protocol=file
    --enable-demuxer=mov,matroska,avi,mpegts,mpegps,flv,ogg,wav,gif,apng,image2,dv,mp3,aac,flac,ac3,eac3,amr
    --enable-demuxer=image_png_pipe,image_jpeg_pipe,image_bmp_pipe,image_webp_pipe
    --enable-decoder="$(decoders)"
    --enable-parser=h264,hevc,vp8,vp9,av1,mpeg4video,mpegvideo,h263,mjpeg,png,gif,bmp,webp
    --enable-parser=aac,mpegaudio,opus,vorbis,flac,ac3
    --enable-encoder=msvideo1,cinepak
    --enable-muxer=avi
  )
  dav1d_options=(--cross-file "$build/dav1d/cross.txt" --prefix "$prefix" --libdir lib --buildtype release
    --default-library static -Denable_tools=false -Denable_tests=false -Denable_examples=false -Denable_docs=false)
}

# The cache's key: the configure lines, the source packages' versions and
# the tools'.
prefix=PREFIX build=BUILD
set_options
key=$( { echo "${ffmpeg_options[*]}" "${dav1d_options[*]}" "$ffmpeg_version $dav1d_version $zlib_version"
  $cc --version | head -n 1; nasm -v; } | sha256sum | cut -c1-12)
configure_lines=("configure ${ffmpeg_options[*]}" "meson setup ${dav1d_options[*]}")
cache=${XDG_CACHE_HOME:-$HOME/.cache}/orbuno
prefix=$cache/ffmpeg-mingw/$arch-${ffmpeg_version//:/_}-$key
[[ -f $prefix/.complete ]] && { echo "$prefix"; exit 0; }

# One build of an architecture at a time; the waiting one finds it made.
mkdir -p "$cache/ffmpeg-mingw"
exec 9>"$cache/ffmpeg-mingw/.lock-$arch"
flock 9
[[ -f $prefix/.complete ]] && { echo "$prefix"; exit 0; }

# The sources, once for both architectures.
apt_state=$cache/apt
sources=$cache/sources
fetch() { # PACKAGE VERSION: the unpacked source tree's path
  local package=$1 version=$2 tree
  tree=$sources/$package-${version//:/_}
  if [[ ! -f $tree/.complete ]]; then
    mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$sources"
    # The machine's deb lines (one-line and deb822 files) as deb-src lines.
    mkdir -p "$apt_state/sources.list.d"
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [[ -f $file ]]; then sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file"; fi
    done >"$apt_state/sources.list"
    # deb822 stanzas go in a .sources file of their own.
    for file in /etc/apt/sources.list.d/*.sources; do
      sed '/^#/d; s/^Types:.*\bdeb\b.*/Types: deb-src/' "$file"
      echo
    done >"$apt_state/sources.list.d/machine.sources"
    local apt=(-o Dir::State="$apt_state" -o Dir::Cache="$apt_state/cache"
      -o Dir::Etc::SourceList="$apt_state/sources.list" -o Dir::Etc::SourceParts="$apt_state/sources.list.d"
      -o Dir::State::status=/var/lib/dpkg/status -o APT::Sandbox::User="$(id -un)")
    say "fetching the source package $package $version"
    apt-get "${apt[@]}" -qq update >&2
    rm -rf "$sources/work"
    mkdir "$sources/work"
    (cd "$sources/work" && apt-get "${apt[@]}" -qq source --only-source "$package=$version" >&2)
    local unpacked
    unpacked=$(find "$sources/work" -mindepth 1 -maxdepth 1 -type d)
    [[ -n $unpacked ]] || { say "apt-get source unpacked no $package"; exit 1; }
    rm -rf "$tree"
    mv "$unpacked" "$tree"
    rm -rf "$sources/work"
    touch "$tree/.complete"
  fi
  echo "$tree"
}
exec 8>"$cache/.sources-lock"
flock 8
ffmpeg_source=$(fetch "$ffmpeg_package" "$ffmpeg_version")
dav1d_source=$(fetch "$dav1d_package" "$dav1d_version")
flock -u 8

# Under the lock no other build of this architecture runs: build folders
# left by interrupted ones go.
rm -rf "$cache/ffmpeg-mingw/build-$arch-"*
build=$cache/ffmpeg-mingw/build-$arch-$key
set_options
rm -rf "$prefix"
mkdir -p "$build/dav1d" "$build/ffmpeg" "$prefix/lib" "$prefix/include"
log=$build/build.log
started=$SECONDS
trap 'say "failed; the last lines of $log:"; tail -n 30 "$log" >&2' ERR

# zlib (for PNG) from Debian's MinGW package, inside the prefix so that the
# static library is found before the import library beside it.
cp "/usr/$host/lib/libz.a" "$prefix/lib/"
cp "/usr/$host/include/zlib.h" "/usr/$host/include/zconf.h" "$prefix/include/"

say "building dav1d $dav1d_version for $arch (log: $log)"
cat >"$build/dav1d/cross.txt" <<EOF
[binaries]
c = '$cc'
ar = '$host-ar'
strip = '$host-strip'
windres = '$host-windres'
pkgconfig = 'pkg-config'
[host_machine]
system = 'windows'
cpu_family = '$cpu_family'
cpu = '$arch'
endian = 'little'
EOF
nice -n 19 meson setup "${dav1d_options[@]}" "$build/dav1d/out" "$dav1d_source" >>"$log" 2>&1
nice -n 19 ninja -j2 -C "$build/dav1d/out" install >>"$log" 2>&1

say "building FFmpeg $ffmpeg_version for $arch"
(cd "$build/ffmpeg" &&
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig nice -n 19 "$ffmpeg_source/configure" "${ffmpeg_options[@]}" >>"$log" 2>&1 &&
  nice -n 19 make -j2 >>"$log" 2>&1 && make install >>"$log" 2>&1)

# What a package names beside the programs: versions, source packages and
# configure lines, and the licences.
mkdir -p "$prefix/share/licences"
cp "$ffmpeg_source/COPYING.LGPLv2.1" "$prefix/share/licences/FFmpeg-COPYING.LGPLv2.1"
cp "$ffmpeg_source/LICENSE.md" "$prefix/share/licences/FFmpeg-LICENSE.md"
cp "$dav1d_source/COPYING" "$prefix/share/licences/dav1d-COPYING"
cp "/usr/share/doc/libz-mingw-w64-dev/copyright" "$prefix/share/licences/zlib-copyright"
{
  echo "FFmpeg $ffmpeg_version, from Debian's source package $ffmpeg_package ($ffmpeg_package=$ffmpeg_version),"
  echo "built for $host with:"
  echo "  ${configure_lines[0]}"
  echo
  echo "dav1d $dav1d_version, from Debian's source package $dav1d_package ($dav1d_package=$dav1d_version),"
  echo "built for $host with:"
  echo "  ${configure_lines[1]}"
  echo
  echo "zlib $zlib_version, from Debian's package libz-mingw-w64-dev (source package libz-mingw-w64)"
} >"$prefix/share/BUILD.txt"

trap - ERR
rm -rf "$build"
touch "$prefix/.complete"
say "built for $arch in $((SECONDS - started)) s: $prefix"
echo "$prefix"
