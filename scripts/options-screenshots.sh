#!/usr/bin/env bash
# Makes the pictures of the options window in docs/images/ (one per page),
# from the real windows of the win64 build under Wine, as the Wine options
# test drives them. Usage: scripts/options-screenshots.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh win64 Orbuno orbuno-host
tests/wine/options.sh build/win64 docs/images
