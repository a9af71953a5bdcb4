#!/usr/bin/env bash
# Native pictures of the windows read like those Windows shows: `ui shot` of
# the options window's three pages, the about window, the log viewer and the
# question window, taken by the dev build's orbuno-host on the headless
# window system and by the Windows build's under Wine, from the same settings
# and log. Each pair must be of one size (the client area) with text where
# Windows has it (window_check.py).
# Usage: tests/wine/pictures.sh [BUILD_DIR [DEV_DIR]]   (defaults: build/win64, build/dev)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
dev=$(realpath -m "${2:-build/dev}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
native=$dev/bin/orbuno-host
require_files "$wine_arch" "$host" "$build/bin/Orbuno.dll"
require_files dev "$native"
prepare_prefix
trap stop_wine EXIT

state=$build/wine-pictures
rm -rf "$state"
mkdir -p "$state/native" "$state/wine"
printf '(13.12.2026 10:00:00) Will it rain? - Yes.\r\n(13.12.2026 10:01:00) It is certain.\r\n' >"$state/Orbuno.log"
common=(initialised=1 ask_in_window=1 pause=0 animated=0 write_log=1)
"$native" --settings "$state/native/settings" settings set "${common[@]}" "log_file=$state/Orbuno.log"
run_wine "$host" --settings "$(windows_path "$state/wine/settings")" settings set "${common[@]}" \
  "log_file=$(windows_path "$state/Orbuno.log" | sed 's/\\/\\\\/g')" >/dev/null

# The same steps on both sides; the pictures go to the side's folder.
steps() {  # steps FOLDER: sets ui_steps
  local form=TOptionsForm
  ui_steps=("message 6" "shot $form $1/options-answers.png" "set $form.pcOptions=1" "shot $form $1/options-contact.png"
    "set $form.pcOptions=2" "row $form.lvDicts 0 select" "shot $form $1/options-dictionaries.png"
    "click $form.btnCancel" "menu 4" "shot TAboutForm $1/about.png" "menu 1" "shot TLogForm $1/log-viewer.png"
    "menu 0" "shot TQuestionForm $1/question.png")
}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
steps "$state/native"
"$native" --settings "$state/native/settings" ui "${ui_steps[@]}" >/dev/null || fail "native orbuno-host ui failed"
steps "$(windows_path "$state/wine")"
run_wine "$host" --settings "$(windows_path "$state/wine/settings")" ui "${ui_steps[@]}" >/dev/null ||
  fail "orbuno-host ui under Wine failed"

for picture in options-answers options-contact options-dictionaries about log-viewer question; do
  python3 "$here/window_check.py" "$state/native/$picture.png" "$state/wine/$picture.png" || failures=$((failures + 1))
done
((failures == 0)) && echo "PASS: native pictures of the windows read like Windows' ($state)" || echo "FAILED: $failures"
((failures == 0))
