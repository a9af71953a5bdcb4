#!/usr/bin/env bash
# The main job: sets the machine up, builds, and asks the plug-in a question
# through orbuno-host, the messenger's stand-in.
#   scripts/ask.sh "Will it rain tomorrow?" [orbuno-host options...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh dev orbuno-host >/dev/null
question=${1:-"Will it rain tomorrow?"}
shift || true
exec build/dev/bin/orbuno-host "$@" ask "$question"
