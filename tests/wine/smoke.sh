#!/usr/bin/env bash
# Wine smoke test of the win64 build: orbuno-host.exe loads Orbuno.dll under
# wine64 inside a virtual X display, as the messenger would on Windows.
#  1. `start`: describe, start and finish the plug-in; exit status 0.
#  2. `probe`: after the start a real window of class TQuestionForm exists and
#     the hot key Ctrl+Win+Q is held by the plug-in and its contact picture
#     was decoded; then stop twice; exit 0.
#  3. `ask`: with logging on, the question is typed into the real question
#     window and fired; the answer is printed and logged; a picture of the
#     window (BUILD_DIR/question-window.jpg) is not blank.
#  4. `think` in think mode answers the hot key without a window.
# Usage: tests/wine/smoke.sh [BUILD_DIR]   (default: build/win64)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
require_files win64 "$host" "$build/bin/Orbuno.dll"

prepare_prefix
trap stop_wine EXIT

state=$build/wine-smoke
rm -rf "$state"
mkdir -p "$state"
host_args=(--settings "$(windows_path "$state/settings")")

failures=0
# shellcheck source=host-checks.sh
source "$here/host-checks.sh"

run_host start || true
if run_host probe; then
  expect_line "question-window: yes"
  expect_line "hot-key: taken"
  expect_line "contact-row-height: 25"  # the 20-pixel PNG was decoded
fi

log=$state/questions.log
shot=$build/question-window.jpg
rm -f "$shot"
# Setting values write a backslash as \\ (as `settings` prints them).
log_setting=$(windows_path "$log")
run_host settings set write_log=1 "log_file=${log_setting//\\/\\\\}" || true
if run_host --screenshot "$(windows_path "$shot")" ask "Will it rain tomorrow?"; then
  expect_line "The Orbuno: .*"
fi
if run_host log; then
  expect_line "(.*) Will it rain tomorrow? - .*"
fi
expect_picture "$shot"
run_host settings set ask_in_window=0 || true
if run_host think; then
  expect_line "The Orbuno: .*"
fi

if ((failures)); then
  echo "FAIL: Wine smoke test: $failures check(s) failed"
  exit 1
fi
echo "PASS: Wine smoke test ($host)"
