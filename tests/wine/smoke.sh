#!/usr/bin/env bash
# Wine smoke test of the win64 build: orbuno-host.exe loads Orbuno.dll under
# wine64 inside a virtual X display, as the messenger would on Windows.
#  1. `start`: describe, start and finish the plug-in; exit status 0.
#  2. `probe`: after the start a real window of class TQuestionForm exists and
#     the hot key Ctrl+Win+Q is held by the plug-in; then stop twice; exit 0.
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
fi

if ((failures)); then
  echo "FAIL: Wine smoke test: $failures check(s) failed"
  exit 1
fi
echo "PASS: Wine smoke test ($host)"
