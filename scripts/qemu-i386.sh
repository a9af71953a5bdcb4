#!/usr/bin/env bash
# Makes this machine run i386 Linux programs (Debian's 32-bit Wine is one):
# natively where the kernel runs them itself, else through the qemu-i386 of
# Debian's qemu-user from the bookworm-backports suite, registered with the
# kernel's binfmt_misc. Debian 12's own qemu-user 7.2 does not carry what the
# 32-bit Wine steps do (a multimedia timer beside wave output ends the
# process; a plain 32-bit process gets about 120 MB of address space).
#   scripts/qemu-i386.sh [PROBE]   PROBE: an i386 program that answers
#                                  --version (default: Debian's 32-bit Wine)
# The package comes through apt with an apt state of the cache's own (the
# suite's line signed by Debian's archive keyring, which apt checks); the
# machine's apt sources and installed packages stay as they are. Only
# qemu-i386 is taken out of it, into ~/.cache/orbuno/qemu-user/VERSION/.
# Registering needs root (through sudo otherwise); the registration is
# replaced when it names another interpreter. Exit status: 0 the machine
# runs i386 programs, 1 it failed, 77 it cannot here (says why).
set -euo pipefail
shopt -s inherit_errexit

probe=${1:-/usr/lib/wine/wine}
suite=bookworm-backports
binfmt=/proc/sys/fs/binfmt_misc
say() { echo "qemu-i386: $*" >&2; }
cannot() { say "$*"; exit 77; }

sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)

# The i386 ELF header pattern of Debian's qemu-user-binfmt; the kernel reads
# the \x escapes itself. F: the interpreter is opened when registered, so it
# works in every mount namespace and from any folder.
pattern='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'

registered_interpreter() {
  [[ -r $binfmt/qemu-i386 ]] && sed -n 's/^interpreter //p' "$binfmt/qemu-i386"
  return 0
}
unregister() { echo -1 | "${sudo[@]}" tee "$binfmt/qemu-i386" >/dev/null; }
[[ -x $probe ]] || { say "$probe is not installed (scripts/setup.sh wine32)"; exit 1; }

cache=${XDG_CACHE_HOME:-$HOME/.cache}/orbuno
apt_state=$cache/apt-$suite
apt=(-o Dir::State="$apt_state" -o Dir::Cache="$apt_state/cache"
  -o Dir::Etc::SourceList="$apt_state/sources.list" -o Dir::Etc::SourceParts="$apt_state/sources.list.d"
  -o Dir::State::status=/var/lib/dpkg/status -o APT::Sandbox::User="$(id -un)")

# The newest qemu-i386 fetched before, if any.
cached_qemu() {
  local found
  for found in "$cache"/qemu-user/*/qemu-i386; do
    if [[ -f ${found%/qemu-i386}/.complete ]]; then echo "$found"; fi
  done | sort -V | tail -n 1
}

fetch() {
  mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial" "$apt_state/sources.list.d"
  echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
    >"$apt_state/sources.list"
  say "fetching qemu-user from Debian's $suite"
  apt-get "${apt[@]}" -qq update >&2
  local version work
  version=$(apt-cache "${apt[@]}" show "qemu-user/$suite" | sed -n 's/^Version: //p' | head -n 1)
  [[ -n $version ]] || { say "Debian's $suite has no qemu-user"; exit 1; }
  local folder=$cache/qemu-user/${version//[^A-Za-z0-9.+~-]/_}
  if [[ ! -f $folder/.complete ]]; then
    work=$cache/qemu-user/.work
    rm -rf "$work" "$folder"
    mkdir -p "$work"
    (cd "$work" && apt-get "${apt[@]}" -qq download "qemu-user=$version" >&2)
    dpkg-deb --fsys-tarfile "$work"/qemu-user_*.deb |
      tar -x -C "$work" ./usr/bin/qemu-i386 ./usr/share/doc/qemu-user/copyright
    mkdir -p "$folder"
    mv "$work/usr/bin/qemu-i386" "$work/usr/share/doc/qemu-user/copyright" "$folder/"
    echo "$version" >"$folder/version"
    rm -rf "$work"
    touch "$folder/.complete"
  fi
  echo "$folder/qemu-i386"
}

if [[ ! -e $binfmt/register ]]; then
  "${sudo[@]}" mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
fi

# One set-up at a time.
mkdir -p "$cache"
exec 9>"$cache/.qemu-i386-lock"
flock 9

qemu=$(cached_qemu)
current=$(registered_interpreter)
if [[ -n $qemu && $current == "$qemu" && $(head -n 1 "$binfmt/qemu-i386") == enabled ]] &&
  "$probe" --version >/dev/null 2>&1; then
  exit 0
fi
# Another interpreter (Debian 12's qemu-i386, say) goes first: the kernel
# may run i386 programs itself.
if [[ -n $current ]]; then
  unregister || cannot "qemu-i386 is registered with binfmt_misc as $current and cannot be replaced (run as root)"
fi
if "$probe" --version >/dev/null 2>&1; then
  exit 0
fi
[[ -e $binfmt/register ]] || cannot "this machine cannot run 32-bit programs and binfmt_misc is not available here"
[[ -n $qemu ]] || qemu=$(fetch)
printf ':qemu-i386:M::%s:%s:%s:F' "$pattern" "$mask" "$qemu" | "${sudo[@]}" tee "$binfmt/register" >/dev/null ||
  cannot "qemu-i386 cannot be registered with binfmt_misc (run as root)"
say "registered $qemu ($(cat "${qemu%/qemu-i386}/version")) with binfmt_misc"
if ! "$probe" --version >/dev/null 2>&1; then
  say "$probe does not run, though qemu-i386 is registered"
  exit 1
fi
