# Sourced by the 32-bit Wine script: makes sure this machine runs i386 Linux
# programs (Debian's wine32 is one), natively or through the qemu-i386 of
# Debian's bookworm-backports registered with the kernel's binfmt_misc
# (scripts/qemu-i386.sh, which fetches and registers it when it can, as
# root). When the machine cannot run them, says why and exits with 77
# (skipped).

# $1: an i386 program that prints its version with --version.
ensure_i386() {
  local status=0
  "$(dirname "${BASH_SOURCE[0]}")/../../scripts/qemu-i386.sh" "$1" || status=$?
  if ((status == 77)); then
    echo "SKIP: this machine cannot run 32-bit programs (32-bit end-to-end test not run)"
    exit 77
  fi
  ((status == 0)) || exit 1
}
