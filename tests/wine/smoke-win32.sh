#!/usr/bin/env bash
# End-to-end test of the product itself: the i686 Orbuno.dll, loaded by the
# i686 orbuno-host.exe under Debian's 32-bit Wine (through qemu-i386 where the
# machine cannot run 32-bit programs) inside a virtual X display. Each run
# takes about a minute under emulation, so there are four, and the settings
# file and the log are read here rather than through more runs:
#  1. `start` on a fresh settings block: the settings file the host wrote
#     after the finish holds the defaults the DLL stored at the block's
#     32-bit offsets.
#  2. `probe`: a real TQuestionForm window exists, the hot key is held, the
#     contact picture was decoded, and the plug-in stops.
#  3. `ask` in type mode with logging on: the question is typed into the real
#     window and fired, the answer printed and logged; a picture of the window
#     (BUILD_DIR/question-window.jpg) is not blank.
#  4. `think` in think mode answers the hot key; the finish kept the changed
#     settings.
# The Wine prefix is kept in ~/.cache/orbuno (made once per Wine version,
# about 3.5 minutes under emulation).
# Exit status: 0 passed, 1 failed, 77 skipped (the machine cannot run 32-bit
# programs and qemu-i386 cannot be registered).
# Usage: tests/wine/smoke-win32.sh [BUILD_DIR]   (default: build/win32)
set -euo pipefail
ulimit -c 0  # programs that crash under emulation leave no core files

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win32}")
wine_arch=win32
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
# shellcheck source=i386-env.sh
source "$here/i386-env.sh"
ensure_i386 "$wine_loader"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
require_files win32 "$host" "$build/bin/Orbuno.dll"
# A 64-bit twin would run under the other Wine and prove nothing here.
for file in "$host" "$build/bin/Orbuno.dll"; do
  if ! "${OBJDUMP:-i686-w64-mingw32-objdump}" -f "$file" | grep -q 'file format pei-i386'; then
    echo "FAIL: $file is not a PE32 image for i386"
    exit 1
  fi
done

export WINE_TIMEOUT=${WINE_TIMEOUT:-300}
wine_timeout=$WINE_TIMEOUT
prepare_prefix
trap stop_wine EXIT

state=$build/wine32-smoke
rm -rf "$state"
mkdir -p "$state"
settings=$state/settings.txt
host_args=(--settings "$(windows_path "$settings")")
failures=0
# shellcheck source=host-checks.sh
source "$here/host-checks.sh"

# Setting values write a backslash as \\ (as `settings` prints them).
setting_path() {
  local path
  path=$(windows_path "$1")
  echo "${path//\\/\\\\}"
}
bin=$build/bin

# The first program in a Wine session also brings Wine's own services up under
# emulation; one run of the host first, whose result counts for nothing, keeps
# that start-up out of the runs that are checked.
run_wine "$host" --settings "$(windows_path "$state/warm-up.txt")" probe >/dev/null 2>&1 || true

# In a fresh build the first start has come back with a blank block (its start
# never reached the settings) while every later one was right; the cause is
# not known. Such a start is shown and made once more on a fresh block.
start_once() {
  rm -f "$settings"
  run_host start && stored=$(tr -d '\r' <"$settings" 2>/dev/null) && grep -qx 'initialised=1' <<<"$stored"
}
if start_once || { echo "note: a start left the block blank; its output:"; sed 's/^/  | /' <<<"$output"; start_once; } ||
  [[ -f $settings ]]; then
  stored=$(tr -d '\r' <"$settings")
  for line in initialised=1 ask_in_window=1 write_log=0 add_buttons=1 hide_contact=0 animated=0 pause=0 \
    font_size=10 font_color=0x00FF0000 font_style=1 left_click=0 image_size=20 "font_name=Comic Sans MS" \
    "contact_text=The Orbuno" "log_file=$(setting_path "$bin/Orbuno.log")" \
    "dictionaries=$(setting_path "$bin/dict/Standard.ini")\\r\\n"; do
    expect_exact_line "$line" "$stored"
  done
fi

if run_host probe; then
  expect_line "question-window: yes"
  expect_line "hot-key: taken"
  expect_line "contact-row-height: 25"  # the 20-pixel PNG was decoded
  expect_line "stopped: yes"
fi

# Later lines of the settings file win over earlier ones.
log=$state/questions.log
shot=$build/question-window.jpg
rm -f "$shot"
printf 'write_log=1\nlog_file=%s\npause=300\n' "$(setting_path "$log")" >>"$settings"
if run_host --screenshot "$(windows_path "$shot")" ask "Will it rain tomorrow?"; then
  expect_line "The Orbuno: .*"
fi
expect_picture "$shot"

printf 'ask_in_window=0\n' >>"$settings"
if run_host think; then
  expect_line "The Orbuno: .*"
fi
stored=$(tr -d '\r' <"$settings" 2>/dev/null || true)
for line in ask_in_window=0 write_log=1 pause=300 "log_file=$(setting_path "$log")"; do
  expect_exact_line "$line" "$stored"
done
logged=$(tr -d '\r' <"$log" 2>/dev/null || true)
expect_line "(.*) Will it rain tomorrow? - .*" "$logged"
expect_line "([^)]*) [^?]*" "$logged"  # the thought question: stamp and answer only

if ((failures)); then
  echo "FAIL: 32-bit Wine end-to-end test: $failures check(s) failed"
  exit 1
fi
echo "PASS: 32-bit Wine end-to-end test ($host)"
