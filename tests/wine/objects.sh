#!/usr/bin/env bash
# The GDI and USER objects of the build under Wine (32-bit or 64-bit, as the
# build is) stay bounded over a long run: one `orbuno-host ui` process gives
# answers in rounds, thought and typed, fading and animated (the ball's clip
# played to its end and closed), with the options window opened, changed and
# closed, the log viewer opened, exported and closed and the about window
# opened and closed in each round. The backends' live objects are printed
# after every so many rounds; none may be more at a later count than at the
# first.
# Rounds of 50 answers (48 thought), counts after each hundred, 300 answers.
# Every ball plays the clip's sound through Wine's ALSA driver (the i386
# build under 32-bit Wine as well as the x86-64 one) into ALSA's file plugin,
# which starts its file anew at each opening: the sound of the last ball
# must have reached the device whole.
# Usage: tests/wine/objects.sh [BUILD_DIR]   (default: build/win64)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
ensure_display "$0" "$@"

host=$build/bin/orbuno-host.exe
require_files "$wine_arch" "$host" "$build/bin/Orbuno.dll" "$build/bin/Orbuno.avi"
prepare_prefix
trap stop_wine EXIT

state=$build/wine-objects
rm -rf "$state"
mkdir -p "$state/home"
thoughts=48 rounds=2 counted=3
played=$state/played.raw
record_sound "$state/home" "$played"
export HOME=$state/home WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winepulse.drv=d"
per_count=$((rounds * (thoughts + 2)))
answers_wanted=$((counted * per_count))
settings=(--settings "$(windows_path "$state/settings")")
log_path=$(windows_path "$state/Orbuno.log" | sed 's/\\/\\\\/g')  # escaped in the settings file
run_wine "$host" "${settings[@]}" settings set initialised=1 ask_in_window=0 pause=0 animated=0 write_log=1 \
  "log_file=$log_path" >/dev/null

form=TOptionsForm
# A round: the thought answers shown fading; one typed into the question
# window and shown by the ball, after the options window switched both; one
# more fading after it switched them back. Then the log viewer exports and
# the about window opens and closes. (Under Wine a ball's pass, an options
# visit or an export takes a second or more, a fading answer next to
# nothing.)
round=(
  "repeat $thoughts 1" hotkey
  "message 6" "set $form.rgAskType=1" "set $form.rgAnsType=1" "set $form.pcOptions=2" "click $form.btnOk"
  hotkey "set TQuestionForm.meQuestion=Will it hold?" "click TQuestionForm.btFireup" "ball 20000"
  "message 6" "set $form.rgAskType=0" "set $form.rgAnsType=0" "click $form.btnOk"
  hotkey
  "menu 1" "dialog $(windows_path "$state/export.html")" "click TLogForm.bb2Html" "click TLogForm.btnOk"
  "menu 4" "click TAboutForm.btnOk"
)
counting=("repeat $rounds ${#round[@]}" "${round[@]}" counts)
started=$SECONDS
status=0
wine_timeout=${WINE_TIMEOUT:-600}  # the whole run is one process
output=$(run_wine "$host" "${settings[@]}" ui "repeat $counted ${#counting[@]}" "${counting[@]}") || status=$?
echo "the run took $((SECONDS - started)) s"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
((status == 0)) || fail "orbuno-host ui exited with $status: $(grep -v '^The Orbuno: ' <<<"$output" | tail -5)"
answers=$(grep -c '^The Orbuno: ' <<<"$output")
((answers == answers_wanted)) && echo "ok: $answers answers" || fail "$answers answers, not $answers_wanted"
[[ -s $state/export.html ]] && echo "ok: the log was exported" || fail "no export at $state/export.html"
typed=$(grep -c 'Will it hold? - ' "$state/Orbuno.log")
((typed == counted * rounds)) && echo "ok: the $typed typed questions are logged" ||
  fail "$typed typed questions logged, not $((counted * rounds))"

mapfile -t counts < <(sed -n 's/^counts //p' <<<"$output")
for ((i = 0; i < ${#counts[@]}; i++)); do echo "  after $(((i + 1) * per_count)): ${counts[i]}"; done
if ((${#counts[@]} != counted)); then
  fail "${#counts[@]} count lines, not $counted"
else
  # name=number pairs of the first count, against those of the later ones.
  declare -A first
  for pair in ${counts[0]}; do first[${pair%%=*}]=${pair#*=}; done
  for ((later = 1; later < counted; later++)); do
    for pair in ${counts[later]}; do
      name=${pair%%=*} value=${pair#*=}
      if ((value > ${first[$name]:-0})); then
        fail "$name grew from ${first[$name]:-0} to $value after $(((later + 1) * per_count)) answers"
      fi
    done
  done
  [[ ${counts[0]} == *" window="* ]] || fail "no window count in: ${counts[0]}"
fi

if [[ -f $played ]]; then
  python3 "$here/ball_check.py" sound "$played" "$build/bin/Orbuno.avi" || failures=$((failures + 1))
else
  fail "the ALSA device received no sound ($played)"
fi

((failures == 0)) && echo "PASS: GDI and USER objects stay bounded under Wine" || echo "FAILED: $failures"
((failures == 0))
