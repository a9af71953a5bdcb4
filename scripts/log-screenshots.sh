#!/usr/bin/env bash
# Makes the pictures of the log viewer and the about window in docs/images/,
# from the real windows of the win64 build under Wine, as the Wine log viewer
# test drives them. Usage: scripts/log-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh win64 Orbuno orbuno-host
tests/wine/logview.sh build/win64 docs/images
