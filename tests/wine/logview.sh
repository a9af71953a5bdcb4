#!/usr/bin/env bash
# The log viewer under Wine (32-bit or 64-bit, as the build is) through `orbuno-host ui`: the log opens in the
# real window, and its export goes through the system rich-edit control's own
# RTF and the converter: every log line's text comes through, the stamp red
# and bold, the question green and the answer azure, in a UTF-16 file; its
# dump lists the view's lines and coloured runs as the headless one does.
# The about window shows its title, author and caption. A log too large for
# the view is told in a box in the user's language, letter for letter.
# Pictures of both windows go to SHOTS_DIR.
# Usage: tests/wine/logview.sh [BUILD_DIR [SHOTS_DIR]]
#   (defaults: build/win64, BUILD_DIR/logview-shots)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
shots=$(realpath -m "${2:-$build/logview-shots}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
require_files "$wine_arch" "$host"
prepare_prefix
trap stop_wine EXIT

state=$build/wine-logview
rm -rf "$state"
mkdir -p "$state" "$shots"
settings=(--settings "$(windows_path "$state/settings")")
# Backslashes of the Windows path are escaped in the settings file.
log_path=$(windows_path "$state/Orbuno.log" | sed 's/\\/\\\\/g')
run_wine "$host" "${settings[@]}" settings set initialised=1 write_log=1 "log_file=$log_path" >/dev/null
printf '(13.12.2026 10:00:00) Will it rain? - Yes.\r\n(13.12.2026 10:01:00) It is certain.\r\n' >"$state/Orbuno.log"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

listing=$(run_wine "$host" "${settings[@]}" ui "menu 1" "dump TLogForm" "shot TLogForm $(windows_path "$shots/log-viewer.jpg")")
# The same lines and runs as the headless view lists: positions count CR LF as two.
expected_runs='reLog[0] line=(13.12.2026 10:00:00) Will it rain? - Yes.
reLog[1] line=(13.12.2026 10:01:00) It is certain.
reLog.run 0 21 color=0x000000FF bold=1
reLog.run 21 14 color=0x00008000 bold=0
reLog.run 35 9 color=0x00FF7F00 bold=0
reLog.run 44 21 color=0x000000FF bold=1
reLog.run 65 17 color=0x00FF7F00 bold=0'
if [[ $(grep -E '^reLog(\[|\.run )' <<<"$listing") == "$expected_runs" ]]; then
  echo "ok: the view's lines and coloured runs"
else
  fail "the view's lines and runs:"; grep '^reLog' <<<"$listing" | sed 's/^/  | /'
fi
if grep -q '^TLogForm form enabled=1 visible=1 text=The Orbuno - History$' <<<"$listing"; then
  echo "ok: menu 1 shows the log viewer"
else
  fail "the log viewer did not open:"; sed 's/^/  | /' <<<"$listing"
fi

run_wine "$host" "${settings[@]}" ui "menu 1" "dialog $(windows_path "$state/out.html")" "click TLogForm.bb2Html" >/dev/null
if [[ ! -f $state/out.html ]]; then
  fail "no export written"
else
  if [[ $(head -c 2 "$state/out.html" | od -An -tx1 | tr -d ' ') == fffe ]]; then echo "ok: UTF-16 with its byte-order mark"; else fail "no byte-order mark"; fi
  html=$(iconv -f UTF-16 -t UTF-8 "$state/out.html")
  expect() {
    if grep -qF -- "$1" <<<"$html"; then echo "ok: $2"; else fail "$2: no '$1' in $html"; fi
  }
  expect 'color: #FF0000; font-family: Verdana;;"><b>(13.12.2026 10:00:00)</b>' "the stamp red and bold"
  expect 'color: #008000; font-family: Verdana;;"> Will it rain?</font>' "the question green"
  expect 'color: #007FFF; font-family: Verdana;;"> - Yes.</font>' "the answer azure"
  expect '<b>(13.12.2026 10:01:00)</b>' "the second line's stamp"
  expect '> It is certain.</font>' "the second line's answer"
fi

about=$(run_wine "$host" "${settings[@]}" ui "menu 4" "dump TAboutForm" "shot TAboutForm $(windows_path "$shots/about.jpg")")
for line in '^TAboutForm form enabled=1 visible=1 text=About The Orbuno$' '^lblTitle label .* text=The Orbuno v0.5$' \
  '^lblAuthor label .* text=Quellmark$' '^btnOk button .* text=OK$' '^meThanks memo .* text=- '; do
  if grep -qE -- "$line" <<<"$about"; then echo "ok: about window: $line"; else fail "about window: no $line in:"; sed 's/^/  | /' <<<"$about"; fi
done
for picture in "$shots/log-viewer.jpg" "$shots/about.jpg"; do
  [[ -s $picture ]] && echo "ok: picture $(basename "$picture")" || fail "no picture $picture"
done

# A log too large for the view is refused in a box in the user's language,
# whole: the translation reaches the box without going through the ANSI code
# page (1252 under the C locale, which has no Cyrillic letters).
big=$state/big.log
truncate -s 4294967295 "$big"  # one byte past what the view holds
big_settings=(--settings "$(windows_path "$state/big-settings")")
run_wine "$host" "${big_settings[@]}" settings set initialised=1 write_log=1 \
  "log_file=$(windows_path "$big" | sed 's/\\/\\\\/g')" >/dev/null
told=$(LC_ALL=C.UTF-8 run_wine "$host" "${big_settings[@]}" --lang RUSSIAN ui "menu 1")
box="[The Orbuno] Файл журнала $(windows_path "$big") слишком велик, чтобы его показать."
if grep -qxF -- "$box" <<<"$told"; then
  echo "ok: a log too large is told in Russian, whole"
else
  fail "no box '$box' in:"; sed 's/^/  | /' <<<"$told"
fi
rm -f "$big"

((failures == 0)) && echo "PASS: log viewer under Wine" || echo "FAILED: $failures"
((failures == 0))
