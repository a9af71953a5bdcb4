#!/usr/bin/env bash
# Installs the Debian packages a job needs, and nothing when all of them are
# there already. The lists in .ci/packages/ are grouped by what needs them:
# main (orbuno-host and the plug-in, scripts/ask.sh), tests (tests,
# benchmarks, sanitizers, fuzzing), windows (the MinGW builds and the
# package), wine and wine32 (the Windows builds under Wine). With wine32 it
# also makes the machine run 32-bit programs (scripts/qemu-i386.sh: natively,
# or through the qemu-i386 of Debian's bookworm-backports).
#   scripts/setup.sh [GROUP...]     (no group: every list)
set -euo pipefail
cd "$(dirname "$0")/.."

lists=()
for group in "$@"; do
  [[ -f .ci/packages/$group.txt ]] || { echo "setup: no package list .ci/packages/$group.txt" >&2; exit 2; }
  lists+=(".ci/packages/$group.txt")
done
((${#lists[@]})) || lists=(.ci/packages/*.txt)

# Once the packages are there: 32-bit programs for the wine32 group. Where
# the machine cannot run them, the 32-bit steps say why and are skipped.
i386_programs() {
  [[ " ${lists[*]} " == *" .ci/packages/wine32.txt "* ]] || return 0
  local status=0
  scripts/qemu-i386.sh || status=$?
  ((status == 0 || status == 77))
}

mapfile -t wanted < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)

# What is installed, as NAME:ARCHITECTURE (ARCHITECTURE "all" for packages
# that fit every one). A package without a qualifier is wanted for the
# machine's own architecture: once another architecture is added, the same
# name may be installed for both, each with its own status.
native=$(dpkg --print-architecture)
declare -A installed=()
while read -r name arch status; do
  [[ $status == "install ok installed" ]] && installed[$name:$arch]=1
done < <(dpkg-query -W -f='${Package} ${Architecture} ${Status}\n' "${wanted[@]}" 2>/dev/null || true)

missing=()
for package in "${wanted[@]}"; do
  name=${package%%:*}
  arch=$native
  [[ $package == *:* ]] && arch=${package#*:}
  [[ -n ${installed[$name:$arch]:-} || -n ${installed[$name:all]:-} ]] || missing+=("$package")
done
if ((${#missing[@]} == 0)); then
  i386_programs
  exit
fi

echo "setup: installing ${missing[*]}"
sudo=""
[[ $(id -u) -eq 0 ]] || sudo="sudo"
# Packages named NAME:i386 (32-bit Wine) need that architecture added first.
if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update -qq
# dpkg without a sync after each file it unpacks: on a fresh machine the
# main job's two hundred packages unpack in half the time. Only a crash
# during the installation could leave a package to be installed again.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
  -o Dpkg::Options::=--force-unsafe-io "${missing[@]}" >/dev/null
i386_programs
