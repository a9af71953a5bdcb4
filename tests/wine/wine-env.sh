# Sourced by the Wine scripts: finds Wine and keeps a prefix, made once and
# reused. Needs `build` set to the build folder. `wine_arch` chooses the Wine:
#  - win64 (default): wine64, one prefix per build folder;
#  - win32: Debian's wine32 (i386, run through qemu-i386 where the machine
#    cannot run 32-bit programs itself; see i386-env.sh), one prefix in the
#    user's cache, keyed by Wine's version, since making it takes minutes.
# Every Wine call runs under a timeout (WINE_TIMEOUT seconds, default 120).

wine_arch=${wine_arch:-win64}
if [[ $wine_arch == win32 ]]; then
  wine_loader=/usr/lib/wine/wine
  if [[ ! -x $wine_loader ]]; then
    echo "FAIL: wine32 is not installed (scripts/setup.sh installs wine32:i386)" >&2
    exit 1
  fi
  wine_version=$(dpkg-query -W -f='${Version}' wine32:i386 2>/dev/null || echo unknown)
  cache=${XDG_CACHE_HOME:-${HOME:+$HOME/.cache}}
  cache=${ORBUNO_CACHE_DIR:-${cache:-$build}/orbuno}
  # Bump the recipe number when prepare_prefix changes what it makes.
  export WINEPREFIX=$cache/wine32-prefix-${wine_version//[^A-Za-z0-9.]/_}-r1
  export WINEARCH=win32
else
  wine_loader=$(command -v wine64 || true)
  for candidate in /usr/lib/wine/wine64 /usr/lib/x86_64-linux-gnu/wine/wine64 /usr/bin/wine64; do
    [[ -n $wine_loader ]] && break
    [[ -x $candidate ]] && wine_loader=$candidate
  done
  if [[ -z $wine_loader ]]; then
    echo "FAIL: wine64 is not installed (apt-get install wine64)" >&2
    exit 1
  fi
  export WINEPREFIX=$build/wineprefix
  export WINEARCH=win64
fi
# The server is native even for the 32-bit Wine: the script beside the
# loader picks wineserver64 when it is there.
wineserver=$(dirname "$wine_loader")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

export WINELOADER=$wine_loader
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
wine_timeout=${WINE_TIMEOUT:-120}

# Runs a Windows program; its output has Unix line ends.
run_wine() {
  timeout --kill-after=10 "$wine_timeout" "$wine_loader" "$@" 2>&1 | tr -d '\r'
  return "${PIPESTATUS[0]}"
}

# Fails the test unless every file after the first argument exists; the first
# argument names the preset that builds them.
require_files() {
  local preset=$1 file
  shift
  for file in "$@"; do
    if [[ ! -f $file ]]; then
      echo "FAIL: $file does not exist (build the $preset preset first)"
      exit 1
    fi
  done
}

# A Unix path as Wine's Z: drive sees it.
windows_path() {
  local path
  path=$(realpath -m "$1")
  echo "Z:${path//\//\\}"
}

# Makes the prefix on first use; a prefix whose set-up did not finish is made
# anew. Runs that share a prefix wait for each other while one makes it.
prepare_prefix() {
  [[ -f $WINEPREFIX/.orbuno-ready ]] && return 0
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec {prefix_lock}>"$WINEPREFIX.lock"
  flock "$prefix_lock"
  if [[ ! -f $WINEPREFIX/.orbuno-ready ]]; then
    if [[ $wine_arch == win32 ]]; then
      # Prefixes of other Wine versions are stale.
      find "$(dirname "$WINEPREFIX")" -maxdepth 1 -name 'wine32-prefix-*' ! -name "$(basename "$WINEPREFIX")*" \
        -exec rm -rf {} + 2>/dev/null || true
    fi
    rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    echo "Making the Wine prefix $WINEPREFIX (minutes under emulation; kept for later runs)"
    timeout --kill-after=10 "${WINE_PREFIX_TIMEOUT:-1200}" "$wine_loader" wineboot -i >/dev/null 2>&1 || true
    timeout 300 "$wineserver" -w || true
    # A set-up cut short leaves the registry but not the system's DLLs.
    if [[ ! -f $WINEPREFIX/drive_c/windows/system32/kernel32.dll ]]; then
      echo "FAIL: wineboot could not make the prefix $WINEPREFIX" >&2
      exit 1
    fi
    touch "$WINEPREFIX/.orbuno-ready"
  fi
  flock -u "$prefix_lock"
}

# Stops this prefix's Wine processes (and its server) when the script ends.
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }

# Runs the calling script again inside a virtual X display of its own.
ensure_display() {
  if [[ -z ${ORBUNO_XVFB:-} ]]; then
    ORBUNO_XVFB=1 exec xvfb-run -a -s "-screen 0 1024x768x24" bash "$@"
  fi
}
