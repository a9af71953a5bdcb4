#!/usr/bin/env bash
# Converts the same rich-edit log (20,000 coloured lines, about 2 MB) with
# rtf2html, `unrtf --html` and `pandoc -f rtf -t html`, side by side, and
# prints their times, peak memory and the ratios; then runs the Google
# Benchmark figures (MB/s, growth, deep nesting, peak heap). Installs unrtf
# and pandoc with apt-get when they are missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/bench-rtf2html
work=$build/work
mkdir -p "$work"

missing=()
for tool in unrtf pandoc; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBUNO_TESTS=OFF >"$build/cmake.log" 2>&1 ||
  { cat "$build/cmake.log"; exit 1; }
ninja -C "$build" -j2 rtf2html bench_rtf2html >/dev/null

log=$work/log.rtf
"$build/bin/bench_rtf2html" --write-log "$log" 20000

# Best wall time of N runs and the peak resident memory of one, per command.
python3 - "$log" "$build/bin/rtf2html" <<'PY'
import os, resource, subprocess, sys, time

log, rtf2html = sys.argv[1], sys.argv[2]
size = os.path.getsize(log)

def measure(command, runs):
    best = float("inf")
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        best = min(best, time.perf_counter() - start)
    # ru_maxrss of the children is the largest of all runs so far, in KiB
    return best, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024

ours, ours_rss = measure([rtf2html, log], 10)
unrtf, _ = measure(["unrtf", "--html", log], 3)
pandoc, _ = measure(["pandoc", "-f", "rtf", "-t", "html", log], 1)
print(f"input: {size / 1e6:.2f} MB")
print(f"{'command':28} {'seconds':>9} {'MB/s':>8}")
for name, seconds in (("rtf2html", ours), ("unrtf --html", unrtf), ("pandoc -f rtf -t html", pandoc)):
    print(f"{name:28} {seconds:9.3f} {size / 1e6 / seconds:8.1f}")
print(f"rtf2html is {unrtf / ours:.0f}x faster than unrtf (target 50x)")
print(f"rtf2html is {pandoc / ours:.0f}x faster than pandoc (target 150x)")
print(f"rtf2html peak resident memory: {ours_rss / 1e6:.1f} MB = {ours_rss / size:.1f}x the input (whole process)")
PY

echo
"$build/bin/bench_rtf2html" --benchmark_counters_tabular=true
