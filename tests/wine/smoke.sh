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
for file in "$host" "$build/bin/Orbuno.dll"; do
  if [[ ! -f $file ]]; then
    echo "FAIL: $file does not exist (build the win64 preset first)"
    exit 1
  fi
done

prepare_prefix
trap stop_wine EXIT

state=$build/wine-smoke
rm -rf "$state"
mkdir -p "$state"
host_args=(--settings "$(windows_path "$state/settings")")

failures=0
# Runs one host command; prints its output on failure. Sets `output`.
run_host() {
  local status=0
  output=$(run_wine "$host" "${host_args[@]}" "$@") || status=$?
  if ((status == 0)); then
    echo "ok: orbuno-host $*"
    return 0
  fi
  ((status == 124 || status == 137)) && echo "(timed out after ${wine_timeout}s: a message box may be waiting)"
  echo "FAIL: orbuno-host $* exited with $status; its output:"
  sed 's/^/  | /' <<<"$output"
  failures=$((failures + 1))
  return 1
}

# A line of the output matching the whole pattern (a basic regular expression).
expect_line() {
  if grep -qx "$1" <<<"$output"; then
    echo "ok: $1"
  else
    echo "FAIL: no line '$1' in the output:"
    sed 's/^/  | /' <<<"$output"
    failures=$((failures + 1))
  fi
}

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
# A picture of one colour has no spread of grey levels.
spread=$(identify -format '%[fx:standard_deviation]' "$shot" 2>/dev/null || echo 0)
if awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'; then
  echo "ok: the question window's picture is not blank ($shot)"
else
  echo "FAIL: the question window's picture $shot is missing or blank (spread $spread)"
  failures=$((failures + 1))
fi
run_host settings set ask_in_window=0 || true
if run_host think; then
  expect_line "The Orbuno: .*"
fi

if ((failures)); then
  echo "FAIL: Wine smoke test: $failures check(s) failed"
  exit 1
fi
echo "PASS: Wine smoke test ($host)"
