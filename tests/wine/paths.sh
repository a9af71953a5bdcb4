#!/usr/bin/env bash
# Names outside the ANSI code page under Wine (wine64). Wine runs with an
# English locale, whose ANSI code page (1252) has no Cyrillic letters, so a
# path that goes through an ANSI call anywhere loses its letters ("?").
#  1. orbuno-avi.exe `info` and `frame` on a clip in a Cyrillic folder agree
#     with the native orbuno-avi, and the frame is written into that folder.
#  2. A clip missing from that folder is told by its whole name, on a pipe
#     as UTF-8 and on a console (a terminal) as the console shows it.
#  3. The plug-in installed in a Cyrillic folder, with its settings in a new
#     Cyrillic folder beside it, answers an animated ask: the icon and the
#     clip open, the answer comes from the dictionary in that folder, and the
#     ball's picture is saved there and shows the clip's last frame.
#  4. orbuno-dict.exe names a target it cannot write in UTF-8 ("Café").
#  5. Each Windows tool's file errors name a Cyrillic file whole, as the
#     native tool's do (in UTF-8): run in the folder on the same relative
#     names, both say the same lines, up to the reason where that is the
#     system's own words; the plug-in's message box too. rtf2html.exe's
#     on a console as well.
# Usage: tests/wine/paths.sh [BUILD_DIR] [NATIVE_BUILD_DIR]   (defaults: build/win64, build/dev)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
native=$(realpath -m "${2:-build/dev}")
# Unix names are UTF-8; the Windows side gets the English code pages.
export LC_ALL=C.UTF-8
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
avi=$build/bin/orbuno-avi.exe
native_avi=$native/bin/orbuno-avi
require_files win64 "$host" "$avi" "$build/bin/Orbuno.dll" "$build/bin/Orbuno.avi"
require_files dev "$native_avi"
require_files win64 "$build/bin/orbuno-dict.exe" "$build/bin/rtf2html.exe"
require_files dev "$native/bin/orbuno-dict" "$native/bin/rtf2html" "$native/bin/orbuno-host"

prepare_prefix
trap stop_wine EXIT

state=$build/wine-paths
rm -rf "$state"
folder="$state/Папка Шара"
mkdir -p "$folder" "$state/home"
failures=0
# shellcheck source=host-checks.sh
source "$here/host-checks.sh"

# 1. The tool on a clip in the folder.
cp "$build/bin/Orbuno.avi" "$folder/Шар.avi"
clip=$folder/Шар.avi
native_info=$("$native_avi" info "$clip")
if wine_info=$(run_wine "$avi" info "$(windows_path "$clip")") && [[ $wine_info == "$native_info" ]]; then
  echo "ok: orbuno-avi.exe info reads $(basename "$clip") in $(basename "$folder")"
else
  echo "FAIL: orbuno-avi.exe info on $(basename "$clip") in $(basename "$folder"):"
  diff <(echo "$native_info") <(echo "$wine_info") | sed 's/^/  | /'
  failures=$((failures + 1))
fi
frames=$(sed -n 's/^frames=//p' <<<"$native_info")
last=$((frames - 1))
"$native_avi" frame "$clip" "$last" "$state/last-frame.png"
if run_wine "$avi" frame "$(windows_path "$clip")" "$last" "$(windows_path "$folder/Кадр.png")" >/dev/null &&
  [[ -f $folder/Кадр.png ]]; then
  python3 "$here/ball_check.py" same "$state/last-frame.png" "$folder/Кадр.png" 0 || failures=$((failures + 1))
else
  echo "FAIL: orbuno-avi.exe frame did not write Кадр.png in $(basename "$folder")"
  failures=$((failures + 1))
fi

# 2. The whole name in the message, through a pipe and on a console.
missing=$(windows_path "$folder/Нет такого.avi")
status=0
output=$(run_wine "$avi" info "$missing") || status=$?
if ((status == 1)); then
  expect_line "orbuno-avi: ${missing//\\/\\\\}: cannot be played: .*"
else
  echo "FAIL: orbuno-avi.exe info on a missing clip exited with $status: $output"
  failures=$((failures + 1))
fi
# What a program run under Wine shows on a terminal, which Wine makes its
# console (given by `script`): the terminal is wide enough for a line, and
# line ends are dropped.
on_console() {
  timeout --kill-after=10 "$wine_timeout" script -qec \
    "stty cols 1000; $(printf '%q ' "$wine_loader" "$@")" /dev/null </dev/null 2>&1 | tr -d '\r\n' || true
}
# Whether the console shows the line $1 when the program and arguments after it run.
expect_on_console() {
  local line=$1 console
  shift
  console=$(on_console "$@")
  if [[ $console == *"$line"* ]]; then
    echo "ok: the console shows $line"
  else
    echo "FAIL: the console shows no line '$line': $console"
    failures=$((failures + 1))
  fi
}
expect_on_console "orbuno-avi: $missing: cannot be played: " "$avi" info "$missing"

# 3. The plug-in installed in the folder.
cp -r "$build/bin/Orbuno.dll" "$build/bin/Translations.ini" "$build/bin/orbuno.ico" "$build/bin/images" \
  "$build/bin/dict" "$folder/"
cp "$build/bin/Orbuno.avi" "$folder/Orbuno.avi"
answer="Ответ из папки «Папка Шара»"
printf '; one answer\n[ENGLISH]\nCount=1\nStr1=%s\n' "$answer" >"$folder/dict/Standard.ini"
# No sound device: ALSA's null device (Wine's ALSA driver, not PulseAudio).
printf 'pcm.!default { type null }\n' >"$state/home/.asoundrc"
settings=$folder/Профиль/настройки.txt
host_args=(--plugin "$(windows_path "$folder")" --settings "$(windows_path "$settings")")
shot=$folder/Шар.png
run_host start || true
run_host settings set animated=1 || true
if HOME=$state/home WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d" \
  run_host --screenshot "$(windows_path "$shot")" ask "Will it rain tomorrow?"; then
  expect_exact_line "The Orbuno: $answer" "$output"
fi
if [[ -f $shot ]]; then
  python3 "$here/ball_check.py" picture "$shot" "$state/last-frame.png" || failures=$((failures + 1))
else
  echo "FAIL: no picture of the ball in $(basename "$folder")"
  failures=$((failures + 1))
fi

# 4. orbuno-dict.exe tells a target it cannot write in UTF-8, though the
#    system names it in the ANSI code page ("é" is one byte there).
dict_target=$(windows_path "$state/Café/out.ini")
status=0
output=$(run_wine "$build/bin/orbuno-dict.exe" make "$dict_target" "ENGLISH=$(windows_path "$state/none.txt")" 2>&1) ||
  status=$?
if ((status == 1)); then
  expect_line "orbuno-dict: Cannot create file \"${dict_target//\\/\\\\}\": .*"
else
  echo "FAIL: orbuno-dict.exe make into a missing folder exited with $status: $output"
  failures=$((failures + 1))
fi

# 5. Each tool's errors, beside the native tool's, in the folder: a row is
#    how the lines compare ("whole", or "reason": up to the last `": ` of
#    each, where the system words the reason), the tool, and its arguments
#    (host: its command, after --plugin and --settings).
cd "$folder"
mkdir Кадры Настройки
printf '{\\rtf1 text\\par}' >Вход.rtf
printf 'Да\n' >Ответы.txt
rows=(
  "reason|orbuno-avi|frame|Шар.avi|0|Нет/Кадр.png"
  "whole|orbuno-avi|frame|Шар.avi|0|Шар.avi"
  "whole|orbuno-avi|frame|Шар.avi|0|Кадры"
  "reason|orbuno-dict|make|Нет/Словарь.ini|ENGLISH=Ответы.txt"
  "reason|orbuno-dict|make|Словарь.ini|ENGLISH=Нет.txt"
  "whole|orbuno-dict|make|Ответы.txt|ENGLISH=Ответы.txt"
  "whole|rtf2html|-o|Нет/Страница.html|Вход.rtf"
  "whole|rtf2html|-o|Вход.rtf|Вход.rtf"
  "whole|rtf2html|Нет.rtf"
  "whole|orbuno-host|Настройки|settings|set|animated=1"
  "reason|orbuno-host|Журнал.txt|start"
)
# The plug-in's message box: a log it cannot make, named in its settings.
if ! HOME=$state/home "$native/bin/orbuno-host" --plugin "$native/bin" --settings Журнал.txt \
  settings set write_log=1 "log_file=Нет/Журнал.log"; then
  echo "FAIL: the native orbuno-host did not set the log in Журнал.txt"
  failures=$((failures + 1))
fi
for row in "${rows[@]}"; do
  IFS='|' read -ra fields <<<"$row"
  compare=${fields[0]} tool=${fields[1]} args=("${fields[@]:2}")
  native_run=("$native/bin/$tool") wine_run=("$build/bin/$tool.exe")
  if [[ $tool == orbuno-host ]]; then
    native_run+=(--plugin "$native/bin" --settings "${args[0]}")
    wine_run+=(--plugin "$(windows_path "$build/bin")" --settings "${args[0]}")
    args=("${args[@]:1}")
  fi
  native_status=0 wine_status=0
  native_lines=$(HOME=$state/home "${native_run[@]}" "${args[@]}" 2>&1) || native_status=$?
  wine_lines=$(HOME=$state/home run_wine "${wine_run[@]}" "${args[@]}") || wine_status=$?
  if [[ $compare == reason ]]; then
    native_lines=$(sed -E 's/^(.*": ).*$/\1/' <<<"$native_lines")
    wine_lines=$(sed -E 's/^(.*": ).*$/\1/' <<<"$wine_lines")
  fi
  if ((wine_status == native_status)) && [[ $wine_lines == "$native_lines" && $wine_lines == *[А-я]* ]]; then
    echo "ok: $tool.exe ${args[*]}: as the native tool says (exit $wine_status)"
  else
    echo "FAIL: $tool.exe ${args[*]} exited with $wine_status (natively $native_status); the lines against the native ones:"
    diff <(echo "$native_lines") <(echo "$wine_lines") | sed 's/^/  | /' || true
    failures=$((failures + 1))
  fi
done
expect_on_console "rtf2html: cannot open Нет.rtf" "$build/bin/rtf2html.exe" Нет.rtf
cd - >/dev/null

if ((failures)); then
  echo "FAIL: names outside the ANSI code page under Wine: $failures check(s) failed"
  exit 1
fi
echo "PASS: names outside the ANSI code page under Wine ($build)"
