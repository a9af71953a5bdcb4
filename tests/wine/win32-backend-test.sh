#!/usr/bin/env bash
# Builds the Win32 backend's test (win32_backend_test.cpp, and the ball
# window over real windows in ball_win32_test.cpp, with GoogleTest from its
# Debian source package) with the x86_64 MinGW compiler and runs it under
# wine64 inside a virtual X display.
# Usage: tests/wine/win32-backend-test.sh [BUILD_DIR]   (default: build/win64)
set -euo pipefail
wine_arch=win64  # the test is built for x86-64 below

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath -m "${1:-build/win64}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

cxx=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
gtest=${GTEST_SOURCE:-/usr/src/googletest/googletest}
out=$build/wine-tests
mkdir -p "$out"
flags=(-std=c++20 -O1 -DUNICODE -D_UNICODE -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0601
  -Wall -Wextra -Werror -Wno-unused-parameter -Wno-missing-field-initializers)

# GoogleTest is built once per build folder.
if [[ ! -f $out/gtest-all.o ]]; then
  echo "Building GoogleTest for Windows"
  "$cxx" -std=c++20 -O1 -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest-all.cc" -o "$out/gtest-all.o.tmp"
  "$cxx" -std=c++20 -O1 -I"$gtest/include" -I"$gtest" -c "$gtest/src/gtest_main.cc" -o "$out/gtest_main.o"
  mv "$out/gtest-all.o.tmp" "$out/gtest-all.o"
fi

echo "Building win32_backend_test.exe"
"$cxx" "${flags[@]}" -I"$root/src" -I"$root/tests/common" -I"$root/src/rtf2html/include" -I"$gtest/include" \
  "$here/win32_backend_test.cpp" "$here/richedit_win32_test.cpp" "$here/ball_win32_test.cpp" "$here/avi_win32_test.cpp" \
  "$root"/src/platform/*.cpp "$root"/src/platform/win32/*.cpp "$root"/src/platform/memory/*.cpp \
  "$root"/src/avi/*.cpp "$root"/src/ui/u_aniball.cpp \
  "$root"/src/platform/imaging/imaging_dib.cpp "$root"/src/platform/imaging/imaging_win32.cpp "$root"/src/platform/imaging/new_file.cpp "$root"/src/rtf2html/*.cpp \
  "$out/gtest-all.o" "$out/gtest_main.o" -static -o "$out/win32_backend_test.exe" \
  -luser32 -lgdi32 -lmsimg32 -lshell32 -lole32 -loleaut32 -lcomctl32 -lcomdlg32 -lwindowscodecs -lwinmm -lvfw32 -lmsvfw32 -lavifil32

prepare_prefix
trap stop_wine EXIT
run_wine "$out/win32_backend_test.exe" --gtest_color=no
