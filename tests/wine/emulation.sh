#!/usr/bin/env bash
# What 32-bit Wine under qemu-i386 carries, shown without the plug-in, by the
# minimal programs of the win32 build's emulation/ folder (sources in
# tests/wine/emulation/): timer_wave.exe makes the calls a ball makes while
# it plays a clip; address_space.exe commits 4 MB blocks until refused, and
# address_space_large.exe does the same marked large address aware.
#  1. Silent (Wine's sound drivers off): twenty passes of the periodic
#     multimedia timer posting its ticks to a window, as a silent ball does.
#     The long run of the product relies on this; it must pass.
#  2. With sound (Wine's ALSA driver on ALSA's null device): three passes of
#     the timer beside wave output, as a ball with sound does. Under
#     qemu-i386 the process dies in the first pass, inside Wine's own signal
#     handling (see README), so the product's runs under emulation keep the
#     sound off. Reported, not failed: where 32-bit programs run natively
#     this passes, and then the product's runs may play the sound.
#  3. The address space a 32-bit process gets in 4 MB blocks (the size in
#     which Wine's heap grows), at most 1536 MB, plain and large address
#     aware. Under qemu-i386 the plain one gets about 120 MB: the emulation
#     maps the guest's own Linux libraries below 2 GB. orbuno-host.exe is
#     large address aware for that reason (see README). Reported, not failed.
# Exit status: 0 passed, 1 the silent timer failed, 77 skipped (no 32-bit
# programs here and qemu-i386 cannot be registered).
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

# $1: sound|silent, then the program's arguments. Sets `result`: passed when
# the program printed "done" (every pass ran; under the emulation a process
# that has done its work is sometimes killed as it exits, which is told),
# else how it ended.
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
  if grep -qx done <<<"$output"; then
    result=passed
    ((status == 0)) || echo "note: $* did every pass, then ended with exit status $status as it exited"
  else
    result="ended after $(grep -c '^pass ' <<<"$output") of $2 passes (exit status $status)"
  fi
}

probe silent timer 20
echo "silent timer, 20 passes: $result"
silent=$result
probe sound both 3
echo "timer beside wave output, 3 passes: $result"
if [[ $result != passed ]]; then
  echo "note: the emulation does not carry a multimedia timer beside wave output; runs of the product under it keep the sound off"
fi
WINEDLLOVERRIDES="$base_overrides;winealsa.drv=d"
for space_program in address_space address_space_large; do
  space=$(run_wine "$build/emulation/$space_program.exe" | sed -n 's/^MB //p')
  stop_wine
  echo "address space of a 32-bit process ($space_program.exe) in 4 MB blocks: ${space:-unknown} MB of at most 1536"
done

if [[ $silent != passed ]]; then
  echo "FAIL: the silent timer does not run under this Wine"
  exit 1
fi
echo "PASS: the silent timer runs under this Wine"
