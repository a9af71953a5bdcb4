#!/usr/bin/env bash
# The ball window under Wine: the win64 orbuno-host.exe with Orbuno.dll in a
# virtual X display, in animated mode.
#  1. `ask` plays the clip with its sound and prints the answer; the picture
#     of the ball (BUILD_DIR/ball-window.png) shows the clip's last frame
#     everywhere inside the round window but in the answer's rectangle, and
#     the answer in white there (the frame comes from the native orbuno-avi).
#  2. The sound goes through Wine's ALSA driver to ALSA's file plugin (a home
#     of the run's own holds the ALSA set-up): the device received the clip's
#     audio from the sample at frame 0 to the sample at the frame count.
# Usage: tests/wine/ball.sh [BUILD_DIR] [NATIVE_BUILD_DIR]   (defaults: build/win64, build/dev)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
native=$(realpath -m "${2:-build/dev}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
clip=$build/bin/Orbuno.avi
native_avi=$native/bin/orbuno-avi
for file in "$host" "$build/bin/Orbuno.dll" "$clip"; do
  if [[ ! -f $file ]]; then
    echo "FAIL: $file does not exist (build the win64 preset first)"
    exit 1
  fi
done
if [[ ! -x $native_avi ]]; then
  echo "FAIL: $native_avi does not exist (build the dev preset first)"
  exit 1
fi

prepare_prefix
trap stop_wine EXIT

state=$build/wine-ball
rm -rf "$state"
mkdir -p "$state/home"
host_args=(--settings "$(windows_path "$state/settings")")

failures=0
# shellcheck source=host-checks.sh
source "$here/host-checks.sh"

# Wine's ALSA driver (not its PulseAudio one) plays on ALSA's default device,
# which writes what it receives to a file and hands it on to the null device.
played=$state/played.raw
cat >"$state/home/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$played"
  format "raw"
}
ASOUND

shot=$build/ball-window.png
rm -f "$shot"
run_host start || true
run_host settings set animated=1 || true
if HOME=$state/home WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d" \
  run_host --screenshot "$(windows_path "$shot")" ask "Will it rain tomorrow?"; then
  expect_line "The Orbuno: .*"
fi

frames=$("$native_avi" info "$clip" | sed -n 's/^frames=//p')
"$native_avi" frame "$clip" $((frames - 1)) "$state/last-frame.png"
if [[ ! -f $shot ]]; then
  echo "FAIL: no picture of the ball ($shot)"
  failures=$((failures + 1))
else
  python3 "$here/ball_check.py" picture "$shot" "$state/last-frame.png" || failures=$((failures + 1))
fi
if [[ ! -f $played ]]; then
  echo "FAIL: the ALSA device received no sound ($played)"
  failures=$((failures + 1))
else
  python3 "$here/ball_check.py" sound "$played" "$clip" || failures=$((failures + 1))
fi

if ((failures)); then
  echo "FAIL: the ball under Wine: $failures check(s) failed"
  exit 1
fi
echo "PASS: the ball under Wine ($host)"
