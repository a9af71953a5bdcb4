#!/usr/bin/env bash
# Wine test of the options window through `orbuno-host ui`, on the real
# windows of the build under Wine (32-bit or 64-bit, as the build is): opens
# it (host message 6), takes a picture of each of its three pages, changes the
# pause, the answer display and a dictionary's check mark, presses OK and
# checks the stored settings; then answers the file and font dialogs and
# chooses from the popup menu.
# Usage: tests/wine/options.sh [BUILD_DIR [SHOTS_DIR]]
#   (defaults: build/win64, BUILD_DIR/options-shots)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
shots=$(realpath -m "${2:-$build/options-shots}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
require_files "$wine_arch" "$host" "$build/bin/Orbuno.dll"

prepare_prefix
trap stop_wine EXIT

state=$build/wine-options
rm -rf "$state"
mkdir -p "$state" "$shots"
settings=(--settings "$(windows_path "$state/settings")")
form=TOptionsForm
failures=0

expect() {  # expect DESCRIPTION PATTERN TEXT
  if grep -qE -- "$2" <<<"$3"; then
    echo "ok: $1"
  else
    echo "FAIL: $1 (no line matches $2)"
    failures=$((failures + 1))
  fi
}

# A fresh start uses one dictionary; the folder holds a second one.
run_wine "$host" "${settings[@]}" start >/dev/null
expect "a fresh start uses one dictionary" '^dictionaries=.*Standard\.ini\\r\\n$' "$(run_wine "$host" "${settings[@]}" settings)"
status=0
listing=$(run_wine "$host" "${settings[@]}" ui "message 6" "set $form.pcOptions=2" "dump $form" "click $form.btnCancel") ||
  status=$?
unchecked=$(sed -n 's/^lvDicts\[\([0-9]*\)\] checked=0 .*/\1/p' <<<"$listing" | head -1)
if [[ -z $unchecked ]]; then
  echo "FAIL: no unchecked dictionary row in the list (orbuno-host ui exited with $status)"
  echo "$listing"
  exit 1
fi

status=0
output=$(run_wine "$host" "${settings[@]}" ui "message 6" \
  "shot $form $(windows_path "$shots/options-answers.jpg")" \
  "set $form.sePause=1500" "set $form.rgAnsType=1" "set $form.rgAnsType=0" \
  "set $form.pcOptions=1" "shot $form $(windows_path "$shots/options-contact.jpg")" \
  "set $form.pcOptions=2" "shot $form $(windows_path "$shots/options-dictionaries.jpg")" \
  "row $form.lvDicts $unchecked check" "dump $form" "click $form.btnOk" "dump $form") || status=$?
if [[ $status -ne 0 ]]; then
  echo "FAIL: orbuno-host ui exited with $status"
  echo "$output"
  failures=$((failures + 1))
fi
expect "the pause shows what was typed" '^sePause spinedit enabled=1 visible=1 value=1500$' "$output"
expect "the row's check mark is shown" "^lvDicts\\[$unchecked\\] checked=1 caption=Cheeky path=" "$output"
expect "OK hides the window" "^$form form enabled=1 visible=0" "$output"
for page in answers contact dictionaries; do
  picture=$shots/options-$page.jpg
  if [[ -s $picture ]] && [[ $(identify -format '%k' "$picture" 2>/dev/null || echo 1) -gt 8 ]]; then
    echo "ok: a picture of the $page page ($picture)"
  else
    echo "FAIL: no picture of the $page page at $picture"
    failures=$((failures + 1))
  fi
done

stored=$(run_wine "$host" "${settings[@]}" settings)
expect "the pause is stored" '^pause=1500$' "$stored"
expect "the fading window stays the answer display" '^animated=0$' "$stored"
expect "both dictionaries are in use" '^dictionaries=.*Standard\.ini\\r\\n.*Cheeky\.ini\\r\\n$|^dictionaries=.*Cheeky\.ini\\r\\n.*Standard\.ini\\r\\n$' "$stored"

# The modal parts: the file and font dialogs answered, one cancelled, and
# the popup menu's items; nothing of it is taken over (Cancel).
picked=$(windows_path "$state/picked.log")
modal=$(run_wine "$host" "${settings[@]}" ui "message 6" "set $form.cbLogFile=1" "dialog $picked" \
  "click $form.btnLogDialog" "dump $form" "set $form.pcOptions=1" "dialog font:Arial,14,1,0x0000FF" \
  "click $form.btnFont" "set $form.pcOptions=2" "dialog cancel" "click $form.bbAdd" "click $form.btnCancel" \
  "menu 4" "dump TAboutForm") || status=$?
if ((status != 0)); then
  echo "FAIL: orbuno-host ui (the modal parts) exited with $status"
  echo "$modal"
  failures=$((failures + 1))
fi
expect "the file dialog's answer reaches the log path" "^edLogFile edit enabled=1 visible=1 text=${picked//\\/\\\\}\$" "$modal"
expect "the popup menu opens the about window" '^TAboutForm form enabled=1 visible=1' "$modal"

if ((failures)); then
  echo "FAIL: Wine options test: $failures failures"
  exit 1
fi
echo "PASS: Wine options test ($host)"
