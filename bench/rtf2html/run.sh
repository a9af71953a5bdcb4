#!/usr/bin/env bash
# Converts the same rich-edit logs (20,000 coloured lines: English, about
# 2 MB, and Russian in "\uN?" escapes, about 8 MB; and 4,800 Russian
# lines, about 1.9 MB) with rtf2html,
# `unrtf --html` and `pandoc -f rtf -t html`, side by side, and prints
# their times, rtf2html's peak memory and the ratios; then runs the Google
# Benchmark figures (MB/s, growth, deep nesting, peak heap). Installs unrtf
# and pandoc with apt-get when they are missing.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/bench-rtf2html
work=$build/work
mkdir -p "$work"

missing=()
for tool in unrtf pandoc; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[[ -x /usr/bin/time ]] || missing+=(time)
if ((${#missing[@]})); then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORBUNO_TESTS=OFF >"$build/cmake.log" 2>&1 ||
  { cat "$build/cmake.log"; exit 1; }
ninja -C "$build" -j2 rtf2html bench_rtf2html >/dev/null

log=$work/log.rtf
cyrillic=$work/cyrillic.rtf
small=$work/cyrillic-4800.rtf
"$build/bin/bench_rtf2html" --write-log "$log" 20000
"$build/bin/bench_rtf2html" --write-cyrillic-log "$cyrillic" 20000
"$build/bin/bench_rtf2html" --write-cyrillic-log "$small" 4800

# Per command: the best wall time of N runs, the best processor time (user
# and system: what a machine shared with other work disturbs least) and
# the peak resident memory. rtf2html's peak is taken by GNU time, whose
# small process forks it: a child of this Python process counts Python's
# own pages, which the fork shares, as its peak (about 15 MB, more than
# rtf2html needs; the other two need more than that anyway).
python3 - "$build/bin/rtf2html" "$log" "$cyrillic" "$small" <<'PY'
import os, subprocess, sys, tempfile, time

rtf2html, logs = sys.argv[1], sys.argv[2:]

def peak_bytes(command):
    with tempfile.NamedTemporaryFile("r") as out:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", out.name] + command,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
        return int(out.read().split()[-1]) * 1024  # KiB

def measure(command, runs, exact_peak=False):
    wall, cpu, peak = float("inf"), float("inf"), 0
    for _ in range(runs):
        start = time.perf_counter()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        wall = min(wall, time.perf_counter() - start)
        if status != 0:
            sys.exit(f"{command[0]} failed")
        cpu = min(cpu, usage.ru_utime + usage.ru_stime)
        peak = max(peak, usage.ru_maxrss * 1024)  # KiB
    return wall, cpu, peak_bytes(command) if exact_peak else peak

for log in logs:
    size = os.path.getsize(log)
    ours = measure([rtf2html, log], 10, exact_peak=True)
    unrtf = measure(["unrtf", "--html", log], 3)
    pandoc = measure(["pandoc", "-f", "rtf", "-t", "html", log], 1)
    print(f"{os.path.basename(log)}: {size / 1e6:.2f} MB")
    print(f"  {'command':24} {'wall s':>8} {'cpu s':>8} {'MB/s (cpu)':>11} {'peak MB':>8}")
    for name, (wall, cpu, peak) in (("rtf2html", ours), ("unrtf --html", unrtf), ("pandoc -f rtf -t html", pandoc)):
        print(f"  {name:24} {wall:8.3f} {cpu:8.3f} {size / 1e6 / cpu:11.1f} {peak / 1e6:8.1f}")
    for name, other, target in (("unrtf", unrtf, 50), ("pandoc", pandoc, 150)):
        print(f"  rtf2html is {other[0] / ours[0]:.0f}x (wall), {other[1] / ours[1]:.0f}x (cpu) faster than {name}"
              f" (target {target}x)")
    print(f"  rtf2html peak resident memory: {ours[2] / size:.2f}x the input (whole process; target under 3x"
          " for the Cyrillic logs)")
PY

echo
"$build/bin/bench_rtf2html" --benchmark_counters_tabular=true
