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
# `script` gives the program a terminal, which Wine makes its console; the
# terminal is wide enough for the line, and line ends are dropped anyway.
console=$(timeout --kill-after=10 "$wine_timeout" script -qec \
  "stty cols 1000; $(printf '%q ' "$wine_loader" "$avi" info "$missing")" /dev/null </dev/null 2>&1 | tr -d '\r\n' || true)
if [[ $console == *"orbuno-avi: $missing: cannot be played: "* ]]; then
  echo "ok: the console shows the whole name"
else
  echo "FAIL: the console shows no line naming $missing: $console"
  failures=$((failures + 1))
fi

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

if ((failures)); then
  echo "FAIL: names outside the ANSI code page under Wine: $failures check(s) failed"
  exit 1
fi
echo "PASS: names outside the ANSI code page under Wine ($build)"
