# Sourced by the Wine scripts: finds Wine and keeps a prefix, made once and
# reused. Needs `build` set to the build folder. The Wine follows the machine
# the build's programs are for (read from the PE header of BUILD/bin/Orbuno.dll
# or orbuno-host.exe; `wine_arch` set beforehand overrides it):
#  - win64 (x86-64): wine64, one prefix per build folder;
#  - win32 (i386): Debian's wine32 (run through qemu-i386 where the machine
#    cannot run 32-bit programs itself; see i386-env.sh), one prefix in the
#    user's cache, keyed by Wine's version, since making it takes minutes.
# Every Wine call runs under a timeout (WINE_TIMEOUT seconds, default 120,
# 300 for win32, which may run under emulation).

# The machine a PE image is for, as the Wine that runs it: win32 or win64.
pe_arch() {
  local offset signature machine
  offset=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ')
  [[ $offset =~ ^[0-9]+$ ]] || return 1
  signature=$(od -An -tx1 -j"$offset" -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx1 -j$((offset + 4)) -N2 "$1" | tr -d ' ')
  [[ $signature == 50450000 ]] || return 1
  case $machine in
    4c01) echo win32 ;;
    6486) echo win64 ;;
    *) return 1 ;;
  esac
}

# The Wine for the build's programs; both must be for the same machine.
build_arch() {
  local image arch found=""
  for image in "$build/bin/Orbuno.dll" "$build/bin/orbuno-host.exe"; do
    [[ -f $image ]] || continue
    if ! arch=$(pe_arch "$image"); then
      echo "FAIL: $image is not a Windows program for i386 or x86-64" >&2
      return 1
    fi
    if [[ -n $found && $arch != "$found" ]]; then
      echo "FAIL: $build/bin holds programs for both $found and $arch" >&2
      return 1
    fi
    found=$arch
  done
  if [[ -z $found ]]; then
    echo "FAIL: neither Orbuno.dll nor orbuno-host.exe is in $build/bin (build it first)" >&2
    return 1
  fi
  echo "$found"
}

if [[ -z ${wine_arch:-} ]]; then
  wine_arch=$(build_arch) || exit 1
fi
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
  ulimit -c 0  # programs that crash under emulation leave no core files
  # shellcheck source=i386-env.sh
  source "$(dirname "${BASH_SOURCE[0]}")/i386-env.sh"
  ensure_i386 "$wine_loader"
  wine_timeout=${WINE_TIMEOUT:-300}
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
  wine_timeout=${WINE_TIMEOUT:-120}
fi
# The server is native even for the 32-bit Wine: the script beside the
# loader picks wineserver64 when it is there.
wineserver=$(dirname "$wine_loader")/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)

export WINELOADER=$wine_loader
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko installer prompts
# Wine's own complaints when a thread loses its server connection ("wine
# client error:6c: write: Bad file descriptor", "... partial wakeup read 0").
# Under emulation they also come out in front of a line the program writes at
# the same moment; that line is kept without them.
wine_noise='wine client error:[0-9a-f]+: '
filter_wine_noise() {
  sed -E -e "/^($wine_noise)+([a-z]+: [A-Z][A-Za-z ]*|partial [a-z ]+ -?[0-9]+)?\$/d" -e "s/^($wine_noise)+//"
}

# Runs a Windows program; its output has Unix line ends and no Wine noise.
# The output goes through a file, not a pipe: Wine's own services started by
# the program keep its output open, and under emulation they can outlive it.
run_wine() {
  local status=0 captured
  captured=$(mktemp)
  timeout --kill-after=10 "$wine_timeout" "$wine_loader" "$@" >"$captured" 2>&1 || status=$?
  tr -d '\r' <"$captured" | filter_wine_noise
  rm -f "$captured"
  return "$status"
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
    echo "Making the Wine prefix $WINEPREFIX (a minute under emulation; kept for later runs)"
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

# Wine's ALSA driver (not its PulseAudio one) plays on ALSA's default
# device, which a home of the run's own sets up to write what it receives
# to a file (anew at each opening) and hand it on to the null device.
#   record_sound HOME FILE
record_sound() {
  mkdir -p "$1"
  cat >"$1/.asoundrc" <<ASOUND
pcm.!default {
  type file
  slave.pcm "null"
  file "$2"
  format "raw"
}
ASOUND
}

# Stops this prefix's Wine processes (and its server) when the script ends.
stop_wine() { "$wineserver" -k >/dev/null 2>&1 || true; }

# Runs the calling script again inside a virtual X display of its own. The
# server picks a free display itself (-displayfd), so scripts that start at
# the same moment (the test command's lanes) never take the same one.
ensure_display() {
  [[ -z ${ORBUNO_XVFB:-} ]] || return 0
  local folder number server status=0
  folder=$(mktemp -d)
  mkfifo "$folder/display"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" >"$folder/xvfb.log" 2>&1 &
  server=$!
  if ! read -r -t 60 number <"$folder/display"; then
    echo "FAIL: Xvfb did not start: $(tail -n 3 "$folder/xvfb.log")" >&2
    kill "$server" 2>/dev/null || true
    rm -rf "$folder"
    exit 1
  fi
  ORBUNO_XVFB=1 DISPLAY=:$number bash "$@" || status=$?
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -rf "$folder"
  exit "$status"
}
