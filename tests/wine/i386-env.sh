# Sourced by the 32-bit Wine script: makes sure this machine runs i386 Linux
# programs (Debian's wine32 is one), natively or through qemu-i386 registered
# with the kernel's binfmt_misc. Registers qemu-i386 when it can (as root).
# When the machine cannot run them, says why and exits with 77 (skipped).

# The i386 ELF header pattern of Debian's qemu-user-binfmt; the kernel reads
# the \x escapes itself. F: the interpreter is opened now, so it works in
# every mount namespace.
i386_binfmt=':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386:F'
binfmt=/proc/sys/fs/binfmt_misc

skip_i386() {
  echo "SKIP: $* (32-bit end-to-end test not run)"
  exit 77
}

# $1: an i386 program that prints its version with --version.
ensure_i386() {
  local probe=$1
  "$probe" --version >/dev/null 2>&1 && return 0
  [[ -x /usr/bin/qemu-i386 ]] || skip_i386 "this machine cannot run 32-bit programs and qemu-i386 (qemu-user) is not installed"
  if [[ ! -e $binfmt/register ]]; then
    mount -t binfmt_misc binfmt_misc "$binfmt" 2>/dev/null || true
    [[ -e $binfmt/register ]] || skip_i386 "binfmt_misc is not available here"
  fi
  if [[ ! -e $binfmt/qemu-i386 ]]; then
    if ! printf '%s' "$i386_binfmt" >"$binfmt/register" 2>/dev/null; then
      skip_i386 "qemu-i386 is not registered with binfmt_misc and cannot be (run as root)"
    fi
    echo "Registered qemu-i386 with binfmt_misc"
  fi
  [[ $(head -n1 "$binfmt/qemu-i386" 2>/dev/null) == enabled ]] || skip_i386 "the qemu-i386 binfmt entry is disabled"
  if ! "$probe" --version >/dev/null 2>&1; then
    echo "FAIL: $probe does not run, though qemu-i386 is registered" >&2
    exit 1
  fi
}
