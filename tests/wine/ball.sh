#!/usr/bin/env bash
# The ball window under Wine: orbuno-host.exe with Orbuno.dll in a virtual X
# display, in animated mode (the i686 build under 32-bit Wine or the x86-64
# one under wine64, as wine-env.sh finds them).
#  1. `ask` plays the clip with its sound and prints the answer; the picture
#     of the ball (BUILD_DIR/ball-window.png) shows the clip's last frame
#     everywhere inside the round window but in the answer's rectangle, and
#     the answer in white there (the frame comes from the native orbuno-avi).
#  2. The sound goes through Wine's ALSA driver to ALSA's file plugin (a home
#     of the run's own holds the ALSA set-up): the device received the clip's
#     audio from the sample at frame 0 to the sample at the frame count.
#  3. orbuno-avi.exe `info` and `frame` agree with the native orbuno-avi on
#     the shipped clip and on clips of the other kinds Windows decodes.
#  4. Clips that the native `orbuno-avi make` wrote (Microsoft Video 1 and
#     8-bit bottom-up) read alike in both tools, and one of them, installed
#     as the ball of a copy of the plug-in, plays in an animated ask with its
#     sound reaching the ALSA device.
#  5. Over a junk clip the host tells why the ball gave no answer (exit 1);
#     without a clip the fading answer comes and nothing is told.
# Usage: tests/wine/ball.sh [BUILD_DIR] [NATIVE_BUILD_DIR]   (defaults: build/win64, build/dev)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
native=$(realpath -m "${2:-build/dev}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
clip=$build/bin/Orbuno.avi
native_avi=$native/bin/orbuno-avi
require_files "$wine_arch" "$host" "$build/bin/Orbuno.dll" "$build/bin/orbuno-avi.exe" "$clip"
if [[ ! -x $native_avi || ! -x $native/bin/orbuno_test_clips ]]; then
  echo "FAIL: $native_avi or orbuno_test_clips does not exist (build the dev preset first)"
  exit 1
fi

prepare_prefix
trap stop_wine EXIT

state=$build/wine-ball
rm -rf "$state"
mkdir -p "$state/home"
host_args=(--settings "$(windows_path "$state/settings")")

failures=0
# shellcheck source=host-checks.sh
source "$here/host-checks.sh"

played=$state/played.raw
record_sound "$state/home" "$played"

shot=$build/ball-window.png
rm -f "$shot"
run_host start || true
run_host settings set animated=1 || true
if HOME=$state/home WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d" \
  run_host --screenshot "$(windows_path "$shot")" ask "Will it rain tomorrow?"; then
  expect_line "The Orbuno: .*"
fi

clip_frames=$("$native_avi" info "$clip" | sed -n 's/^frames=//p')
"$native_avi" frame "$clip" $((clip_frames - 1)) "$state/last-frame.png"
if [[ ! -f $shot ]]; then
  echo "FAIL: no picture of the ball ($shot)"
  failures=$((failures + 1))
else
  python3 "$here/ball_check.py" picture "$shot" "$state/last-frame.png" || failures=$((failures + 1))
fi
if [[ ! -f $played ]]; then
  echo "FAIL: the ALSA device received no sound ($played)"
  failures=$((failures + 1))
else
  python3 "$here/ball_check.py" sound "$played" "$clip" || failures=$((failures + 1))
fi

# orbuno-avi.exe reads clips as the native orbuno-avi does: the same `info`
# lines and the same frames, for the shipped clip and a clip of each kind
# Windows decodes itself (made with FFmpeg's encoders). Uncompressed frames
# agree exactly, those stored top-down (as FFmpeg writes them) from the
# first to the last; Microsoft Video 1 (16-bit colours) and Cinepak (YUV)
# come out of the two decoders with colours rounded a step apart. A clip
# whose pictures are larger than its headers declare is read at the
# declared size by both.
clips=$state/clips
mkdir -p "$clips"
cp "$clip" "$clips/Orbuno.avi"
"$native/bin/orbuno_test_clips" "$clips"
"$native_avi" make "$clips/bgr24.avi" "$clips/made.avi" >/dev/null
"$native_avi" make "$clips/bgr24.avi" "$clips/made-rgb8.avi" --codec rgb8 >/dev/null
avi=$build/bin/orbuno-avi.exe
for entry in "Orbuno.avi 0" "bgr24.avi 0" "topdown.avi 0 first" "msvideo1.avi 1" "cinepak.avi 1" \
  "msvideo1-larger.avi 1 first" "made.avi 1 first" "made-rgb8.avi 0 first"; do
  read -r name tolerance first <<<"$entry"
  file=$clips/$name
  native_info=$("$native_avi" info "$file")
  if wine_info=$(run_wine "$avi" info "$(windows_path "$file")") && [[ $wine_info == "$native_info" ]]; then
    echo "ok: orbuno-avi.exe info $name agrees ($(wc -l <<<"$wine_info") lines)"
  else
    echo "FAIL: orbuno-avi.exe info $name disagrees with the native tool:"
    diff <(echo "$native_info") <(echo "$wine_info") | sed 's/^/  | /'
    failures=$((failures + 1))
    continue
  fi
  frames=$(sed -n 's/^frames=//p' <<<"$native_info")
  for n in ${first:+0} $((frames / 2 + 1)) $((frames - 1)); do
    native_png=$clips/${name%.avi}-$n-native.png wine_png=$clips/${name%.avi}-$n-wine.png
    "$native_avi" frame "$file" "$n" "$native_png"
    if ! run_wine "$avi" frame "$(windows_path "$file")" "$n" "$(windows_path "$wine_png")" >/dev/null; then
      echo "FAIL: orbuno-avi.exe frame $name $n failed"
      failures=$((failures + 1))
    else
      python3 "$here/ball_check.py" same "$native_png" "$wine_png" "$tolerance" || failures=$((failures + 1))
    fi
  done
done
status=0
output=$(run_wine "$avi" frame "$(windows_path "$clips/Orbuno.avi")" "$clip_frames" "$(windows_path "$clips/past.png")") ||
  status=$?
if ((status == 1)) && [[ ! -e $clips/past.png ]]; then
  echo "ok: orbuno-avi.exe has no frame past the last"
else
  echo "FAIL: orbuno-avi.exe frame past the last exited with $status: $output"
  failures=$((failures + 1))
fi

# The made clip as the ball of a copy of the plug-in.
made_plugin=$state/made-plugin
mkdir -p "$made_plugin"
cp -r "$build/bin/Orbuno.dll" "$build/bin/Translations.ini" "$build/bin/orbuno.ico" "$build/bin/images" \
  "$build/bin/dict" "$made_plugin/"
cp "$clips/made.avi" "$made_plugin/Orbuno.avi"
made_shot=$state/made-ball-window.png
rm -f "$played"
if HOME=$state/home WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d" \
  run_host --plugin "$(windows_path "$made_plugin")" --screenshot "$(windows_path "$made_shot")" ask "A clip of my own?"; then
  expect_line "The Orbuno: .*"
fi
made_frames=$("$native_avi" info "$clips/made.avi" | sed -n 's/^frames=//p')
"$native_avi" frame "$clips/made.avi" $((made_frames - 1)) "$state/made-last-frame.png"
if [[ -f $made_shot && -f $played ]]; then
  python3 "$here/ball_check.py" picture "$made_shot" "$state/made-last-frame.png" || failures=$((failures + 1))
  python3 "$here/ball_check.py" sound "$played" "$clips/made.avi" || failures=$((failures + 1))
else
  echo "FAIL: the made clip's ask left no picture ($made_shot) or no sound ($played)"
  failures=$((failures + 1))
fi

# Over a clip the ball cannot play the ball stays blank and the host tells
# why, with exit status 1; without a clip the plug-in answers in a fading
# window after its pause, and nothing is told.
printf 'not a clip' >"$made_plugin/Orbuno.avi"
if output=$(run_wine "$host" "${host_args[@]}" --plugin "$(windows_path "$made_plugin")" ask "Well?"); then
  echo "FAIL: an ask over a junk clip exited 0"
  failures=$((failures + 1))
fi
expect_line 'orbuno-host: .*\\Orbuno\.avi: cannot be played: the file cannot be opened.*'
rm "$made_plugin/Orbuno.avi"
run_host settings set pause=300 || true
if run_host --plugin "$(windows_path "$made_plugin")" ask "Well?"; then
  expect_line "The Orbuno: .*"
  if grep -q "cannot be played" <<<"$output"; then
    echo "FAIL: a reason told over a fading answer"
    failures=$((failures + 1))
  fi
fi

if ((failures)); then
  echo "FAIL: the ball under Wine: $failures check(s) failed"
  exit 1
fi
echo "PASS: the ball under Wine ($host)"
