#!/usr/bin/env bash
# rtf2html.exe under Wine (wine64) beside the native rtf2html:
#  1. RTF on standard input and HTML on standard output pass as bytes, as
#     the native tool reads and writes them: line ends stay as they are and
#     a Ctrl+Z byte ends nothing.
#  2. An output that is the file on standard input is refused and kept.
#  3. A run that fails after its picture is written leaves the folder as it
#     was: the picture folders it made are gone; a run that works puts page
#     and picture in place.
#  4. At a path past 260 characters (Windows' old limit, which its ANSI
#     calls keep) a run that works writes the page, the native tool's page
#     but for the delimiters in its links, and its picture; a run that fails
#     there leaves the folder as it was.
# Usage: tests/wine/rtf2html.sh [BUILD_DIR] [NATIVE_BUILD_DIR]   (defaults: build/win64, build/dev)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath -m "${1:-build/win64}")
native=$(realpath -m "${2:-build/dev}")/bin/rtf2html
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"

tool=$build/bin/rtf2html.exe
require_files "$wine_arch" "$tool"
require_files dev "$native"
prepare_prefix
trap stop_wine EXIT

state=$build/wine-rtf2html
rm -rf "$state"
mkdir -p "$state"
cd "$state"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# The tool under Wine, its standard streams as the caller gives them.
rtf2html() { timeout --kill-after=10 "$wine_timeout" "$wine_loader" "$tool" "$@"; }

# 1. Bytes in, bytes out.
printf '{\\rtf1\\ansi\r\n{\\b Bold}\r\nline\\par\r\nafter \x1a Ctrl+Z\\par\n}\r\n' >streams.rtf
"$native" <streams.rtf >native.html
if rtf2html <streams.rtf >wine.html 2>wine.err && cmp -s native.html wine.html; then
  echo "ok: standard input and output carry the bytes as the native tool's do"
else
  fail "rtf2html.exe on standard streams differs from the native tool:"
  diff <(od -c native.html) <(od -c wine.html) | head -n 20 | sed 's/^/  | /' || true
fi

# 2. The file on standard input is no output. Wine's cmd redirects it as
#    Windows does, with a file handle of its own (a handle Wine makes of a
#    Unix descriptor tells nothing of the file it reads).
cp streams.rtf input.rtf
status=0
timeout --kill-after=10 "$wine_timeout" "$wine_loader" cmd /c "$(windows_path "$tool") -o input.rtf < input.rtf" \
  >/dev/null 2>refused.err || status=$?
if ((status == 1)) && cmp -s streams.rtf input.rtf && grep -q 'it is the input' refused.err; then
  echo "ok: the file on standard input is refused as the output and kept"
else
  fail "rtf2html.exe -o input.rtf < input.rtf exited with $status; input kept: $(cmp -s streams.rtf input.rtf && echo yes || echo no)"
  sed 's/^/  | /' refused.err
fi

# 3. A failed run leaves the folder as it was; a run that works writes both.
printf '{\\rtf1{\\pict\\pngblip 00}}' >picture.rtf
printf '{\\rtf1{\\pict\\pngblip 00}\\cf x}' >broken.rtf
mkdir site
printf photo >site/rtfimg1.png
before=$(cd site && find . -printf '%y %p %s\n' | sort)
status=0
rtf2html -o 'site\out.html' --base-dir site --image-folder new/img broken.rtf 2>failed.err || status=$?
after=$(cd site && find . -printf '%y %p %s\n' | sort)
if ((status == 1)) && [[ $after == "$before" && $(<site/rtfimg1.png) == photo ]]; then
  echo "ok: a failed run leaves the folder as it was"
else
  fail "a failed run exited with $status and left:"
  diff <(echo "$before") <(echo "$after") | sed 's/^/  | /' || true
  sed 's/^/  | /' failed.err
fi
if rtf2html -o 'site\out.html' --base-dir site --image-folder img picture.rtf 2>done.err &&
  cmp -s <(printf '\0') site/img/rtfimg1.png && grep -q 'img[\\/]rtfimg1.png' site/out.html; then
  echo "ok: a run that works puts the page and its picture in place"
else
  fail "a run that works left no page or picture:"
  sed 's/^/  | /' done.err
fi

# 4. Past 260 characters. A row: the input, the picture folder, the exit
#    status, and what the run leaves: the page and its picture, or nothing.
long=$state/$(printf 'a-folder-on-a-long-path-%02d/' {1..12})
mkdir -p "$long"
rows=(
  "picture.rtf|img|0|the page and its picture"
  "broken.rtf|new/img|1|nothing"
  "picture.rtf|new/deeper/img|0|the page and its picture"
)
for row in "${rows[@]}"; do
  IFS='|' read -r input images expected outcome <<<"$row"
  rm -f "$long/page.html"
  before=$(cd "$long" && find . -printf '%y %p %s\n' | sort)
  status=0
  rtf2html -o "$(windows_path "$long/page.html")" --base-dir "$(windows_path "$long")" --image-folder "$images" \
    "$input" 2>long.err || status=$?
  after=$(cd "$long" && find . -printf '%y %p %s\n' | sort)
  if [[ $outcome != nothing ]]; then
    rm -rf native-site && mkdir native-site
    "$native" -o native-site/page.html --base-dir native-site --image-folder "$images" "$input"
    # The links name the folder with Windows' delimiter at its end.
    cmp -s <(tr '\\' / <"$long/page.html") native-site/page.html &&
      cmp -s <(printf '\0') "$long/$images/rtfimg1.png" && left=yes || left=no
  else
    [[ $after == "$before" ]] && left=yes || left=no
  fi
  if ((status == expected)) && [[ $left == yes ]]; then
    echo "ok: rtf2html.exe $input into $images past 260 characters: exit $status, leaving $outcome"
  else
    fail "rtf2html.exe $input into $images past 260 characters exited with $status (expected $expected); leaving $outcome: $left"
    diff <(echo "$before") <(echo "$after") | sed 's/^/  | /' || true
    sed 's/^/  | /' long.err
  fi
done

if ((failures)); then
  echo "FAIL: rtf2html.exe under Wine: $failures check(s) failed"
  exit 1
fi
echo "PASS: rtf2html.exe under Wine ($build)"
