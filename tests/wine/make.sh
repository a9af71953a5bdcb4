#!/usr/bin/env bash
# orbuno-avi.exe make under Wine beside the native orbuno-avi make, on inputs
# FFmpeg's encoders write here (orbuno_make_inputs --kinds): H.264 with AAC
# in MP4, 10-bit HEVC in MP4 turned by a rotation flag, VP9 with Opus in
# WebM, AV1 with AAC in Matroska (where the native FFmpeg has libaom), an
# animated GIF and a still PNG, and short videos with each sound codec of
# phones and cameras (orbuno_make_inputs --sounds: AMR-NB and AMR-WB in
# 3GP, ALAC, IMA and Microsoft ADPCM, μ-law, A-law); the MP4 sits in a
# Cyrillic folder and the clip goes into it. The build (the product's i686 one; the x86-64 preset
# has no make) makes a clip of each. Each run prints the native summary (but
# the clip's name and size); each clip has the native clip's frame count,
# frame period and sound bytes, is the native clip byte for byte or has its
# first, middle and last pictures (both clips decoded by the native tool)
# within 2 levels a colour of the native clip's, and Windows' own decoders
# take it (info). The times of both makers are told. A missing input, a
# video cut short, an MP4 cut before its index, a usage error, the input as
# its own target and a sound the maker reads on neither system (Windows
# Media Audio) give the native exit status and messages; make --help says the program needs
# Windows 7.
# Usage: tests/wine/make.sh [BUILD_DIR] [NATIVE_BUILD_DIR]   (defaults: build/win32, build/dev)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win32}")
native=$(realpath -m "${2:-build/dev}")
export LC_ALL=C.UTF-8
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"

avi=$build/bin/orbuno-avi.exe
native_avi=$native/bin/orbuno-avi
inputs_tool=$native/bin/orbuno_make_inputs
require_files "$(basename "$build")" "$avi"
for program in "$native_avi" "$inputs_tool"; do
  if [[ ! -x $program ]]; then
    echo "FAIL: $program does not exist (build the dev preset first)"
    exit 1
  fi
done
prepare_prefix
trap stop_wine EXIT
if ! help=$(run_wine "$avi" make --help); then
  echo "FAIL: $avi has no make command (scripts/build.sh builds it over FFmpeg for MinGW)"
  exit 1
fi

state=$build/wine-make
rm -rf "$state"
folder="$state/Видео Шара"
mkdir -p "$state/inputs" "$state/sounds" "$folder"
"$inputs_tool" --kinds "$state/inputs"
"$inputs_tool" --sounds "$state/sounds"
mv "$state/inputs/h264-aac.mp4" "$folder/клип.mp4"
mv "$state/sounds/wma.avi" "$state/wma.avi"
inputs=("$folder/клип.mp4" "$state/inputs"/* "$state/sounds"/*)
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Seconds since the time given (an EPOCHREALTIME).
elapsed() { python3 -c "import sys; print(f'{float(sys.argv[2]) - float(sys.argv[1]):.2f}')" "$1" "$EPOCHREALTIME"; }
# What a run said: its summary but the clip's name and size, and its
# messages (what else a run printed is Wine's, or the emulation's).
said() { grep -E '^orbuno-avi: |^[a-z_]+=' | grep -Ev '^(file|bytes)='; }

# The FFmpeg inside imports calls of Windows 7; the help says so after what
# the native maker's help says (lines the emulation writes as it dies may
# come around it).
windows_note=$'\n\norbuno-avi.exe needs Windows 7 or later (the FFmpeg inside it does); the clips\nit makes play on every Windows the plug-in runs on.'
if [[ $help == *"$("$native_avi" make --help)$windows_note"* ]]; then
  echo "ok: make --help is the native maker's, and says the program needs Windows 7"
else
  fail "make --help is not the native maker's help with the note on Windows 7:"$'\n'"$help"
fi

for input in "${inputs[@]}"; do
  name=$(basename "$input")
  native_clip=$state/$name-native.avi
  wine_clip=$(dirname "$input")/$name-wine.avi
  started=$EPOCHREALTIME
  native_summary=$("$native_avi" make "$input" "$native_clip")
  native_time=$(elapsed "$started")
  started=$EPOCHREALTIME
  if ! wine_summary=$(run_wine "$avi" make "$(windows_path "$input")" "$(windows_path "$wine_clip")"); then
    fail "orbuno-avi.exe make $name: $wine_summary"
    continue
  fi
  echo "note: $name made in $(elapsed "$started") s under Wine, $native_time s natively"
  # The summaries agree but for the clip's name and size.
  if ! diff <(said <<<"$native_summary") <(said <<<"$wine_summary") >/dev/null; then
    fail "orbuno-avi.exe make $name prints another summary:"
    diff <(echo "$native_summary") <(echo "$wine_summary") | sed 's/^/  | /'
  fi
  if [[ ! -f $wine_clip ]]; then
    fail "orbuno-avi.exe make $name wrote no clip"
    continue
  fi
  native_facts=$(python3 "$here/ball_check.py" facts "$native_clip")
  wine_facts=$(python3 "$here/ball_check.py" facts "$wine_clip")
  if [[ $wine_facts == "$native_facts" ]]; then
    echo "ok: $name: the clip has the native clip's $(tr '\n' ' ' <<<"$wine_facts")"
  else
    fail "$name: the clip's frames, period or sound differ from the native clip's:"
    diff <(echo "$native_facts") <(echo "$wine_facts") | sed 's/^/  | /'
    continue
  fi
  # Windows' own decoders take the clip, as the plug-in's player does (the
  # clips of the sound codecs differ from the others in their sound's
  # samples only, which the facts above compared).
  if [[ $input != "$state/sounds/"* ]] && ! info=$(run_wine "$avi" info "$(windows_path "$wine_clip")"); then
    fail "$name: orbuno-avi.exe info cannot play the clip: $info"
  fi
  if cmp -s "$native_clip" "$wine_clip"; then
    echo "ok: $name: the clip is the native clip, byte for byte"
    continue
  fi
  frames=$(sed -n 's/^frames=//p' <<<"$native_facts")
  for n in 0 $((frames / 2)) $((frames - 1)); do
    "$native_avi" frame "$native_clip" "$n" "$state/$name-$n-native.png"
    "$native_avi" frame "$wine_clip" "$n" "$state/$name-$n-wine.png"
    python3 "$here/ball_check.py" same "$state/$name-$n-native.png" "$state/$name-$n-wine.png" 2 ||
      failures=$((failures + 1))
  done
done

# Bad input and usage errors: the same exit status, summary and messages as
# natively (with each system's paths).
webm=$state/inputs/vp9-opus.webm
head -c $(($(stat -c %s "$webm") * 6 / 10)) "$webm" >"$state/cut.webm"
# The MP4's index comes last, as a phone writes it: cut, it has none.
mp4=$folder/клип.mp4
head -c $(($(stat -c %s "$mp4") / 2)) "$mp4" >"$state/no-index.mp4"
cases=("a missing input|$state/нет.mp4|$state/missing.avi"
  "a video cut short|$state/cut.webm|$state/cut.avi"
  "an MP4 cut before its index|$state/no-index.mp4|$state/no-index.avi"
  "one file alone|$state/cut.webm|"
  "its input as its target|$state/cut.webm|$state/cut.webm"
  "a sound no listed decoder reads|$state/wma.avi|$state/wma-made.avi")
for entry in "${cases[@]}"; do
  IFS='|' read -r what input output <<<"$entry"
  files=("$input" ${output:+"$output"})
  windows_files=()
  for file in "${files[@]}"; do windows_files+=("$(windows_path "$file")"); done
  native_status=0 wine_status=0
  native_output=$("$native_avi" make "${files[@]}" 2>&1) || native_status=$?
  wine_output=$(run_wine "$avi" make "${windows_files[@]}") || wine_status=$?
  for i in "${!files[@]}"; do wine_output=${wine_output//"${windows_files[i]}"/"${files[i]}"}; done
  if ((wine_status == native_status)) && diff <(said <<<"$native_output") <(said <<<"$wine_output") >/dev/null; then
    echo "ok: $what: exit status $wine_status, $(said <<<"$wine_output" | head -n 1)"
  else
    fail "$what: exit status $wine_status (natively $native_status), or other words:"
    diff <(said <<<"$native_output") <(said <<<"$wine_output") | sed 's/^/  | /' || true
  fi
done
# The target's check names it in UTF-8, though the system names it in the
# ANSI code page ("é" is one byte there); the reason is the system's own.
target=$(windows_path "$state/Café/cut.avi")
wine_status=0
wine_output=$(run_wine "$avi" make "$(windows_path "$webm")" "$target") || wine_status=$?
if ((wine_status == 1)) && [[ $wine_output == *"orbuno-avi: Cannot "*" file \"$target\": "* ]]; then
  echo "ok: a target in a missing folder is named in UTF-8"
else
  fail "a target in a missing folder: exit status $wine_status, or not named in UTF-8:"
  sed 's/^/  | /' <<<"$wine_output"
fi

if ((failures)); then
  echo "FAIL: orbuno-avi.exe make under Wine: $failures check(s) failed"
  exit 1
fi
echo "PASS: orbuno-avi.exe make under Wine agrees with the native maker ($build)"
