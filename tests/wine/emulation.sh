#!/usr/bin/env bash
# What 32-bit Wine (under qemu-i386 where the machine cannot run 32-bit
# programs) must carry for the i686 steps, shown without the plug-in by the
# minimal programs of the win32 build's emulation/ folder (sources in
# tests/wine/emulation/): timer_wave.exe makes the calls a ball makes while
# it plays a clip; address_space.exe commits 4 MB blocks until refused, and
# address_space_large.exe does the same marked large address aware.
#  1. Silent (Wine's sound drivers off): twenty passes of the periodic
#     multimedia timer posting its ticks to a window, as a silent ball does.
#  2. With sound (Wine's ALSA driver on ALSA's null device): three passes of
#     the timer beside wave output, as a ball with sound does.
#  3. The address space a 32-bit process gets in 4 MB blocks (the size in
#     which Wine's heap grows): all 1536 MB asked for, plain and large
#     address aware, as on Windows.
# Each must hold: Debian 12's qemu-user 7.2 ended the process in the first
# pass with sound and gave a plain process about 120 MB, and the i686 steps
# (the ball's sound, the long run) rely on all three.
# Exit status: 0 passed, 1 the emulation does not carry one of them, 77
# skipped (no 32-bit programs here and qemu-i386 cannot be registered).
# Usage: tests/wine/emulation.sh [BUILD_DIR]   (default: build/win32)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win32}")
wine_arch=win32  # these programs only; ensures qemu-i386 where needed
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

program=$build/emulation/timer_wave.exe
require_files win32 "$program" "$build/emulation/address_space.exe" "$build/emulation/address_space_large.exe"
export WINE_TIMEOUT=${WINE_TIMEOUT:-300}
wine_timeout=$WINE_TIMEOUT
prepare_prefix
trap stop_wine EXIT

state=$build/wine32-emulation
rm -rf "$state"
mkdir -p "$state/home"
printf 'pcm.!default {\n  type null\n}\n' >"$state/home/.asoundrc"
export HOME=$state/home
base_overrides="$WINEDLLOVERRIDES;winepulse.drv=d"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# $1: sound|silent, then the program's arguments. Passes when the program
# printed "done" (every pass ran) and exited with 0.
probe() {
  local sound=$1 output status=0
  shift
  if [[ $sound == silent ]]; then
    export WINEDLLOVERRIDES="$base_overrides;winealsa.drv=d"
  else
    export WINEDLLOVERRIDES=$base_overrides
  fi
  output=$(run_wine "$program" "$@") || status=$?
  stop_wine  # each probe in a Wine session of its own
  if grep -qx done <<<"$output" && ((status == 0)); then
    echo "ok: $sound, $* passes"
  else
    fail "$sound, $*: ended after $(grep -c '^pass ' <<<"$output") of $2 passes (exit status $status)"
    grep -v '^pass ' <<<"$output" | tail -n 5 | sed 's/^/  | /'
  fi
}

probe silent timer 20
probe sound both 3
WINEDLLOVERRIDES="$base_overrides;winealsa.drv=d"
for space_program in address_space address_space_large; do
  space=$(run_wine "$build/emulation/$space_program.exe" | sed -n 's/^MB //p')
  stop_wine
  if [[ $space == 1536 ]]; then
    echo "ok: $space_program.exe got all 1536 MB it asked for in 4 MB blocks"
  else
    fail "$space_program.exe got ${space:-no} MB of the 1536 it asked for in 4 MB blocks"
  fi
done

if ((failures == 0)); then
  echo "PASS: 32-bit Wine here carries the ball's timer beside wave output and a 32-bit address space"
else
  echo "FAIL: 32-bit Wine here does not carry what the i686 steps rely on ($failures)"
  exit 1
fi
