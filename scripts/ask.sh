#!/usr/bin/env bash
# The main job: installs what it needs, builds orbuno-host with the plug-in
# (the main preset: nothing else, no debug information), and asks the
# plug-in a question through orbuno-host, the messenger's stand-in.
#   scripts/ask.sh "Will it rain tomorrow?" [orbuno-host options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh main
# The first build takes a minute or so; say so rather than sit silent.
[[ -x build/main/bin/orbuno-host ]] || echo "ask: building orbuno-host in build/main (a minute or so the first time)" >&2
log=$(scripts/build.sh main orbuno-host 2>&1) || { printf '%s\n' "$log" >&2; exit 1; }
question=${1:-"Will it rain tomorrow?"}
shift || true
exec build/main/bin/orbuno-host "$@" ask "$question"
