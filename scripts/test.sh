#!/usr/bin/env bash
# Everything the project checks: sets the machine up, builds every preset,
# runs the unit and host tests natively and under sanitizers, inspects the
# 32-bit DLL, runs the 64-bit one under Wine, and fuzzes the converter, the
# engine and the plug-in through its host messages.
set -uo pipefail
cd "$(dirname "$0")/.."

passed=0
failed=0
step() {
  local name=$1
  shift
  echo "=== $name"
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "=== FAILED: $name"
  fi
}

scripts/setup.sh || exit 1

step "build dev" scripts/build.sh dev
step "tests dev" ctest --preset dev
step "build asan" scripts/build.sh asan
step "tests asan" ctest --preset asan
step "build win32" scripts/build.sh win32
step "inspect Orbuno.dll (win32)" tests/wine/inspect-dll.sh build/win32
step "build win64" scripts/build.sh win64
step "Wine end-to-end (win64)" tests/wine/smoke.sh build/win64
step "Win32 backend under Wine (win64)" tests/wine/win32-backend-test.sh build/win64
step "options window under Wine (win64)" tests/wine/options.sh build/win64
[[ -x fuzz/run.sh ]] && step "fuzz" fuzz/run.sh

echo "steps: $passed passed, $failed failed"
((failed == 0))
