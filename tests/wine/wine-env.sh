# Sourced by the Wine scripts: finds wine64 and keeps one prefix per build
# folder, made once and reused. Needs `build` set to the build folder.
# Every Wine call runs under a timeout (WINE_TIMEOUT seconds, default 120).

wine64=$(command -v wine64 || true)
for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 /usr/bin/wine64; do
  [[ -n $wine64 ]] && break
  [[ -x $candidate ]] && wine64=$candidate
done
if [[ -z $wine64 ]]; then
  echo "FAIL: wine64 is not installed (apt-get install wine64)" >&2
  exit 1
fi
wineserver=$(dirname "$wine64")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

export WINEPREFIX=$build/wineprefix
export WINEARCH=win64
export WINELOADER=$wine64
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
wine_timeout=${WINE_TIMEOUT:-120}

# Runs a Windows program; its output has Unix line ends.
run_wine() {
  timeout --kill-after=10 "$wine_timeout" "$wine64" "$@" 2>&1 | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# A Unix path as Wine's Z: drive sees it.
windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

# Makes the prefix on first use; a prefix whose set-up did not finish is made anew.
prepare_prefix() {
  [[ -f $WINEPREFIX/.orbuno-ready ]] && return 0
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  echo "Making the Wine prefix $WINEPREFIX"
  timeout --kill-after=10 300 "$wine64" wineboot -i >/dev/null 2>&1 || true
  timeout 60 "$wineserver" -w || true
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "FAIL: wineboot could not make the prefix $WINEPREFIX" >&2
    exit 1
  fi
  touch "$WINEPREFIX/.orbuno-ready"
}

# Stops this prefix's Wine processes (and its server) when the script ends.
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }

# Runs the calling script again inside a virtual X display of its own.
ensure_display() {
  if [[ -z ${ORBUNO_XVFB:-} ]]; then
    ORBUNO_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$@"
  fi
}
