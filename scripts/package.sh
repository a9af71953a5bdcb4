#!/usr/bin/env bash
# Builds the plug-in for the 32-bit messenger and packs it as a plug-in
# folder: build/Orbuno-0.5-win32.zip holds Orbuno/ with Orbuno.dll (i686)
# and everything that ships beside it. Then checks what the archive holds.
# The library is stripped; its debug information stays in
# build/win32/bin/Orbuno.dll.debug, out of the archive.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

version=0.5
build=build/win32
archive=build/Orbuno-$version-win32.zip

scripts/build.sh win32 Orbuno >/dev/null
bin=$build/bin

python3 - "$bin" "$archive" <<'PY'
import os, sys, zipfile

bin_dir, archive = sys.argv[1], sys.argv[2]
# What ships beside the library; the clip once it exists.
items = ["Orbuno.dll", "Translations.ini", "orbuno.ico", "images", "dict", "Orbuno.avi"]
required = {"Orbuno.dll", "Translations.ini", "orbuno.ico", "images", "dict"}

files = []
for item in items:
    path = os.path.join(bin_dir, item)
    if not os.path.exists(path):
        if item in required:
            sys.exit(f"package: {path} is missing")
        continue
    if os.path.isdir(path):
        for root, dirs, names in os.walk(path):
            dirs.sort()
            for name in sorted(names):
                full = os.path.join(root, name)
                files.append((full, os.path.relpath(full, bin_dir)))
    else:
        files.append((path, item))

tmp = archive + ".tmp"
with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
    for full, rel in files:
        info = zipfile.ZipInfo("Orbuno/" + rel.replace(os.sep, "/"), date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        with open(full, "rb") as f:
            z.writestr(info, f.read())
os.replace(tmp, archive)
PY

# What the archive holds: the library for i386 and the files beside it.
python3 - "$archive" <<'PY'
import sys, zipfile, struct

archive = sys.argv[1]
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    bad = z.testzip()
    if bad:
        sys.exit(f"package: {bad} is damaged")
    for need in ["Orbuno/Orbuno.dll", "Orbuno/Translations.ini", "Orbuno/orbuno.ico",
                 "Orbuno/dict/Standard.ini", "Orbuno/images/orbuno20.png"]:
        if need not in names:
            sys.exit(f"package: {need} is not in {archive}")
    debug = [n for n in names if n.endswith(".debug")]
    if debug:
        sys.exit(f"package: debug information in the archive: {debug}")
    outside = [n for n in names if not n.startswith("Orbuno/")]
    if outside:
        sys.exit(f"package: entries outside the plug-in folder: {outside}")
    dll = z.read("Orbuno/Orbuno.dll")
    pe = struct.unpack_from("<I", dll, 0x3C)[0]
    if dll[:2] != b"MZ" or dll[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", dll, pe + 4)[0] != 0x14C:
        sys.exit("package: Orbuno.dll is not a PE image for i386")
    print(f"{archive}: {len(names)} files")
    for info in z.infolist():
        print(f"  {info.filename} ({info.file_size} bytes)")
PY
