#!/usr/bin/env bash
# The plug-in's start as a whole process: `orbuno-host start` (describe,
# start, settings, finish) run many times from the dev build, with the
# median and best wall time, the processor time, the peak resident memory
# and the shared libraries the process loads. Target: a median under 20 ms.
# Usage: bench/start/run.sh [RUNS]   (builds orbuno-host in build/dev first)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
runs=${1:-50}
"$root/scripts/build.sh" dev orbuno-host >/dev/null
host=$root/build/dev/bin/orbuno-host
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 - "$host" "$work/settings.txt" "$runs" <<'PY'
import os, statistics, subprocess, sys, time

host, settings, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
command = [host, "--settings", settings, "start"]

def run(env=None):
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit(f"orbuno-host start failed: {err.decode(errors='replace')}")
    return time.perf_counter() - start, usage, err

run()  # the first start writes the settings file and warms the page cache
walls, cpus = [], []
for _ in range(runs):
    wall, usage, _ = run()
    walls.append(wall)
    cpus.append(usage.ru_utime + usage.ru_stime)

# A child's peak memory counts what the process that forked it had mapped,
# so it is taken through GNU time, whose own is small.
peak = None
if os.path.exists("/usr/bin/time"):
    out = subprocess.run(["/usr/bin/time", "-f", "%M", *command], stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, check=True).stderr.split()
    peak = int(out[-1]) / 1024

_, _, trace = run(dict(os.environ, LD_DEBUG="libs"))
libraries = trace.decode(errors="replace").count("calling init:")

median = statistics.median(walls) * 1000
print(f"orbuno-host start, {runs} runs")
print(f"  wall ms: median {median:.1f}, best {min(walls) * 1000:.1f}, worst {max(walls) * 1000:.1f}")
print(f"  cpu ms:  median {statistics.median(cpus) * 1000:.1f}")
print(f"  peak resident memory: {f'{peak:.1f} MB' if peak else 'not measured (no /usr/bin/time)'}")
print(f"  shared libraries loaded: {libraries}")
print(f"  target: median under 20 ms: {'met' if median < 20 else 'MISSED'}")
PY
