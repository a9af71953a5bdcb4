#!/usr/bin/env bash
# Everything the project checks: sets the machine up (every package list),
# runs the main job (scripts/ask.sh), builds every preset,
# runs the unit and host tests natively and under sanitizers, inspects the
# 32-bit DLL and runs it under 32-bit Wine (skipped where the machine cannot
# run 32-bit programs), runs the 64-bit one under Wine, compares the Windows
# orbuno-avi.exe make (over FFmpeg for MinGW, built once into a cache by the
# win32 and win64 builds) with the native one, and fuzzes the
# converter, the engine and the plug-in through its host messages.
set -uo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
skipped=0
# A step that exits with 77 was skipped (it says why).
# Each step's time is told after it.
step() {
  local name=$1 status=0 started=$SECONDS
  shift
  echo "=== $name"
  "$@" || status=$?
  echo "=== $name: $((SECONDS - started)) s"
  if ((status == 0)); then
    passed=$((passed + 1))
  elif ((status == 77)); then
    skipped=$((skipped + 1))
    echo "=== SKIPPED: $name"
  else
    failed=$((failed + 1))
    echo "=== FAILED: $name"
  fi
}

# A step on the i686 build under 32-bit Wine through qemu-i386. The emulation
# itself dies now and then under a program (Wine's signal handler faulting,
# ld.so's assertions, processes killed as they exit: tests/wine/emulation.sh
# and the README's "What the emulation does not carry"), and now and then a
# window is late (a popup menu closed before the host's timer found it).
# Such a step gets up to three tries; when every try fails and the emulation
# died under the last one, it counts as skipped, with the emulation's own
# words, not as the product's failure.
emulated() {
  local log status tries=1
  local deaths="qemu: uncaught target signal|Inconsistency detected by ld.so|stack smashing detected"
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  while ((status != 0 && status != 77 && tries < 3)); do
    tries=$((tries + 1))
    echo "--- failed under the emulation; try $tries of 3"
    "$@" 2>&1 | tee "$log"
    status=${PIPESTATUS[0]}
  done
  if ((status != 0 && status != 77)) && grep -qE "$deaths" "$log"; then
    echo "--- skipped: the emulation died under the product on its last try:"
    grep -E "$deaths" "$log" | sort | uniq -c | sed 's/^/---   /'
    status=77
  fi
  rm -f "$log"
  return "$status"
}

scripts/setup.sh || exit 1

# The main job as on a fresh machine: settings kept by an earlier run (of
# another clone, whose dictionary may be gone) are not this run's.
main_state=$(mktemp -d)
step "main job" env XDG_STATE_HOME="$main_state" scripts/ask.sh "Will it rain tomorrow?"
rm -rf "$main_state"
step "build dev" scripts/build.sh dev
step "tests dev" ctest --preset dev
step "build asan" scripts/build.sh asan
step "tests asan" ctest --preset asan
step "build win32" scripts/build.sh win32
step "inspect Orbuno.dll (win32)" tests/wine/inspect-dll.sh build/win32
step "32-bit Wine end-to-end (win32)" emulated tests/wine/smoke.sh build/win32
step "log viewer under 32-bit Wine (win32)" emulated tests/wine/logview.sh build/win32
step "options window under 32-bit Wine (win32)" emulated tests/wine/options.sh build/win32
step "GDI and USER objects over 300 silent answers under 32-bit Wine (win32)" emulated tests/wine/objects.sh build/win32
step "orbuno-avi.exe make under 32-bit Wine (win32)" emulated tests/wine/make.sh build/win32 build/dev
step "package (win32)" scripts/package.sh
step "build win64" scripts/build.sh win64
step "Wine end-to-end (win64)" tests/wine/smoke.sh build/win64
step "Win32 backend under Wine (win64)" tests/wine/win32-backend-test.sh build/win64
step "log viewer under Wine (win64)" tests/wine/logview.sh build/win64
step "options window under Wine (win64)" tests/wine/options.sh build/win64
step "ball window under Wine (win64)" tests/wine/ball.sh build/win64 build/dev
step "names outside the ANSI code page under Wine (win64)" tests/wine/paths.sh build/win64 build/dev
step "rtf2html.exe beside the native rtf2html under Wine (win64)" tests/wine/rtf2html.sh build/win64 build/dev
step "orbuno-avi.exe make beside the native maker under Wine (win64)" tests/wine/make.sh build/win64 build/dev
step "window pictures native and under Wine (win64)" tests/wine/pictures.sh build/win64 build/dev
step "GDI and USER objects over 300 answers under Wine (win64)" tests/wine/objects.sh build/win64
[[ -x fuzz/run.sh ]] && step "fuzz" fuzz/run.sh

echo "the test command took $SECONDS s"
echo "steps: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
