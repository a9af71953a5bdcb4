#!/usr/bin/env bash
# Runs the Win32 backend's test (win32_backend_test.cpp, the ball window over
# real windows in ball_win32_test.cpp, the rich edit and the clip reader),
# built with GoogleTest by the win64 preset (tests/wine/CMakeLists.txt), under
# wine64 inside a virtual X display.
# Usage: tests/wine/win32-backend-test.sh [BUILD_DIR]   (default: build/win64)
set -euo pipefail
wine_arch=win64  # the win64 preset builds the test

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

test_program=$build/wine-tests/win32_backend_test.exe
require_files win64 "$test_program"
prepare_prefix
trap stop_wine EXIT
run_wine "$test_program" --gtest_color=no
