#!/usr/bin/env bash
# Everything the project checks: sets the machine up (every package list,
# and 32-bit programs through scripts/qemu-i386.sh), runs the main job
# (scripts/ask.sh), builds every preset, runs the unit and host tests
# natively and under sanitizers, inspects the 32-bit DLL and runs it under
# 32-bit Wine (skipped where the machine cannot run 32-bit programs), runs
# the 64-bit one under Wine, compares the Windows orbuno-avi.exe make (over
# FFmpeg for MinGW, built once into a cache, in the i686 build) with the
# native one, and fuzzes the converter, the engine and the plug-in through
# its host messages.
#
# The steps under Wine mostly wait on one core (the i686 ones on the
# emulation), while the builds and the native tests use both. Once the dev
# and win64 builds are there, the Wine steps run in two lanes of their own
# beside the rest (the twin's, and the product's once the win32 build is
# there too), whose work yields to them, so that the Wine steps' windows,
# timers and sound keep their pace; the lanes' lines are printed when all
# is done.
# FFmpeg for MinGW is built in the background from the start, at the lowest
# priority, until the win32 build needs it.
set -uo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A step that exits with 77 was skipped (it says why). Each step's time is
# told after it; its result is a line in a file, so that the lanes' steps
# count too.
results=$work/results
: >"$results"
step() {
  local name=$1 status=0 started=$SECONDS
  shift
  echo "=== $name"
  "$@" || status=$?
  echo "=== $name: $((SECONDS - started)) s"
  if ((status == 0)); then
    echo passed >>"$results"
  elif ((status == 77)); then
    echo skipped >>"$results"
    echo "=== SKIPPED: $name"
  else
    echo failed >>"$results"
    echo "=== FAILED: $name"
  fi
}

# A step on the i686 build under 32-bit Wine, through qemu-i386 where the
# machine cannot run 32-bit programs. It runs once: when it fails and the
# emulation died under it, the emulation's own words are told beside the
# step's.
emulated() {
  local log status
  local deaths="qemu: uncaught target signal|Inconsistency detected by ld.so|stack smashing detected"
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if ((status != 0 && status != 77)) && grep -qE "$deaths" "$log"; then
    echo "--- the emulation died under the step:"
    grep -E "$deaths" "$log" | sort | uniq -c | sed 's/^/---   /'
  fi
  rm -f "$log"
  return "$status"
}

# The lanes: steps run one after another in the background, beside the
# rest, their lines kept until the end. The work beside them yields to
# them, so that under the emulation a ball's wave buffers are refilled in
# time: the builds run only on what the lanes leave of the processors
# (`idle`: the idle scheduling class), the native tests at the lowest
# priority (`low`), which still gives them their turn. What a lane waits
# for is a mark the other side leaves.
idle() { chrt --idle 0 "$@"; }
low() { nice -n 19 "$@"; }
mark() { echo "$2" >"$work/mark-$1"; }
await() {
  until [[ -f $work/mark-$1 ]]; do sleep 2; done
  [[ $(cat "$work/mark-$1") == 0 ]]
}
built() {  # built PRESET: its build, yielding to the lanes, and then its mark
  local status=0
  idle scripts/build.sh "$1" || status=$?
  mark "$1" "$status"
  return "$status"
}

scripts/setup.sh || exit 1

# FFmpeg for MinGW (i686) from the start; `build win32` waits for it.
scripts/ffmpeg-mingw.sh i686 >"$work/ffmpeg-i686.log" 2>&1 &

# The main job as on a fresh machine: settings kept by an earlier run (of
# another clone, whose dictionary may be gone) are not this run's.
main_state=$(mktemp -d)
step "main job" env XDG_STATE_HOME="$main_state" scripts/ask.sh "Will it rain tomorrow?"
rm -rf "$main_state"
step "build dev" scripts/build.sh dev
step "build win64" scripts/build.sh win64

# The Wine steps, in two lanes: the twin's (wine64) once the dev and win64
# builds are there, and the product's (32-bit Wine, under the emulation
# where the machine cannot run 32-bit programs) once the win32 build is
# there too. The steps of a lane run one after another.
twin_lane() {
  step "Wine end-to-end (win64)" tests/wine/smoke.sh build/win64
  step "Win32 backend under Wine (win64)" tests/wine/win32-backend-test.sh build/win64
  step "log viewer under Wine (win64)" tests/wine/logview.sh build/win64
  step "options window under Wine (win64)" tests/wine/options.sh build/win64
  step "ball window under Wine (win64)" tests/wine/ball.sh build/win64 build/dev
  step "names outside the ANSI code page under Wine (win64)" tests/wine/paths.sh build/win64 build/dev
  step "rtf2html.exe beside the native rtf2html under Wine (win64)" tests/wine/rtf2html.sh build/win64 build/dev
  step "window pictures native and under Wine (win64)" tests/wine/pictures.sh build/win64 build/dev
  step "GDI and USER objects over 300 answers under Wine (win64)" tests/wine/objects.sh build/win64
}
product_lane() {
  await win32
  step "inspect Orbuno.dll (win32)" tests/wine/inspect-dll.sh build/win32
  step "what the emulation carries (win32)" emulated tests/wine/emulation.sh build/win32
  step "32-bit Wine end-to-end (win32)" emulated tests/wine/smoke.sh build/win32
  step "log viewer under 32-bit Wine (win32)" emulated tests/wine/logview.sh build/win32
  step "options window under 32-bit Wine (win32)" emulated tests/wine/options.sh build/win32
  step "ball window under 32-bit Wine (win32)" emulated tests/wine/ball.sh build/win32 build/dev
  step "window pictures native and under 32-bit Wine (win32)" emulated tests/wine/pictures.sh build/win32 build/dev
  step "GDI and USER objects over 300 answers under 32-bit Wine (win32)" emulated tests/wine/objects.sh build/win32
  step "orbuno-avi.exe make beside the native maker under 32-bit Wine (win32)" emulated tests/wine/make.sh build/win32 build/dev
}
twin_lane >"$work/twin-lane.log" 2>&1 </dev/null &
twin=$!
product_lane >"$work/product-lane.log" 2>&1 </dev/null &
product=$!
echo "=== the Wine steps run beside the rest; their lines follow when they are done"

step "build win32" built win32
step "package (win32)" idle scripts/package.sh
step "tests dev" low ctest --preset dev
step "build asan" idle scripts/build.sh asan
step "tests asan" low ctest --preset asan
[[ -x fuzz/run.sh ]] && step "fuzz" low fuzz/run.sh

wait "$twin" "$product"
cat "$work/twin-lane.log" "$work/product-lane.log"
wait  # the background FFmpeg build, done by now

echo "the test command took $SECONDS s"
passed=$(grep -cx passed "$results")
failed=$(grep -cx failed "$results")
skipped=$(grep -cx skipped "$results")
echo "steps: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
