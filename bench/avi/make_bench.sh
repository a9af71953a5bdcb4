#!/usr/bin/env bash
# orbuno-avi make on ten seconds of 1080p H.264 at 30 pictures a second with
# AAC sound (libx264 at its default quality, made once by orbuno_make_inputs
# with FFmpeg's encoders and kept): three runs of the default clip (Microsoft
# Video 1, 15 a second, 400 x 400, the sound resampled), each run's wall and
# processor time and peak memory. Target: under 10 s of wall time a run.
# Usage: bench/avi/make_bench.sh [BUILD_DIR]   (default build/dev; it needs
# orbuno-avi and orbuno_make_inputs: scripts/build.sh dev orbuno-avi orbuno_make_inputs_tool)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/dev}")
avi=$build/bin/orbuno-avi
inputs=$build/bin/orbuno_make_inputs
for program in "$avi" "$inputs"; do
  [[ -x $program ]] || { echo "FAIL: $program does not exist (build the dev preset first)"; exit 1; }
done
work=$build/bench-make
mkdir -p "$work"
input=$work/hd-1080p-10s.mp4
if [[ ! -s $input ]]; then
  echo "writing $input (ten seconds of 1080p; takes a minute)"
  "$inputs" --hd "$input.part" && mv "$input.part" "$input"
fi

worst=0
for run in 1 2 3; do
  stats=$work/time.txt
  /usr/bin/time -f "%e %U %S %M" -o "$stats" "$avi" make "$input" "$work/clip.avi" >"$work/summary.txt"
  read -r wall user system peak <"$stats"
  frames=$(sed -n 's/^frames=//p' "$work/summary.txt")
  bytes=$(sed -n 's/^bytes=//p' "$work/summary.txt")
  printf 'run %d: %s s wall, %s s processor, %d MB peak; %s frames, %s bytes\n' "$run" "$wall" \
    "$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')" $((peak / 1024)) "$frames" "$bytes"
  worst=$(awk -v w="$wall" -v m="$worst" 'BEGIN { print (w > m ? w : m) }')
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if awk -v w="$worst" 'BEGIN { exit !(w < 10) }'; then
  echo "PASS: the slowest run took $worst s (target: under 10 s)"
else
  echo "FAIL: the slowest run took $worst s (target: under 10 s)"
  exit 1
fi
