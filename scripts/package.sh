#!/usr/bin/env bash
# Builds the plug-in for the 32-bit messenger and packs it as a plug-in
# folder: build/Orbuno-0.5-win32.zip holds Orbuno/ with Orbuno.dll (i686)
# and everything that ships beside it; beside that folder the read-me in
# English and Russian (README.txt, README-ru.txt) and tools/ with the
# makers and the converter (orbuno-avi.exe, orbuno-dict.exe, rtf2html.exe)
# and, in tools/licences/, the licences of the FFmpeg and dav1d inside
# orbuno-avi.exe with their versions, source packages and configure lines.
# Then checks what the archive holds. The library is stripped; its debug
# information stays in build/win32/bin/Orbuno.dll.debug, out of the
# archive; the tools are stripped as they are packed. Installs what it needs
# first, as the README's two commands do.
# Usage: scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/setup.sh windows

version=0.5
build=build/win32
archive=build/Orbuno-$version-win32.zip

scripts/build.sh win32 Orbuno orbuno-avi orbuno-dict rtf2html >/dev/null
bin=$build/bin
ffmpeg=$(scripts/ffmpeg-mingw.sh i686)
tools=$(mktemp -d)
trap 'rm -rf "$tools"' EXIT
for tool in orbuno-avi orbuno-dict rtf2html; do
  i686-w64-mingw32-strip -o "$tools/$tool.exe" "$bin/$tool.exe"
done

python3 - "$bin" "$archive" "$tools" "$ffmpeg/share/licences" docs/package <<'PY'
import os, sys, zipfile

bin_dir, archive, tools_dir, licences_dir, readme_dir = sys.argv[1:6]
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

entries = []
for full, rel in files:
    with open(full, "rb") as f:
        entries.append(("Orbuno/" + rel.replace(os.sep, "/"), f.read()))
# The read-me as Notepad opens it: UTF-8 with its mark, Windows line ends.
for name in ["README.txt", "README-ru.txt"]:
    with open(os.path.join(readme_dir, name), encoding="utf-8") as f:
        entries.append((name, ("\ufeff" + f.read()).replace("\n", "\r\n").encode("utf-8")))
for name in ["orbuno-avi.exe", "orbuno-dict.exe", "rtf2html.exe"]:
    with open(os.path.join(tools_dir, name), "rb") as f:
        entries.append(("tools/" + name, f.read()))
for name in sorted(os.listdir(licences_dir)):
    with open(os.path.join(licences_dir, name), "rb") as f:
        entries.append(("tools/licences/" + name, f.read()))
with open(os.path.join(licences_dir, "..", "BUILD.txt"), "rb") as f:
    entries.append(("tools/licences/BUILD.txt", f.read()))

tmp = archive + ".tmp"
with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in entries:
        info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        z.writestr(info, data, compresslevel=9)
os.replace(tmp, archive)
PY

# What the archive holds: the library for i386 and the files beside it.
python3 - "$archive" <<'PY'
import os, sys, zipfile, struct

archive = sys.argv[1]
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    bad = z.testzip()
    if bad:
        sys.exit(f"package: {bad} is damaged")
    programs = ["Orbuno/Orbuno.dll", "tools/orbuno-avi.exe", "tools/orbuno-dict.exe", "tools/rtf2html.exe"]
    for need in programs + ["Orbuno/Translations.ini", "Orbuno/orbuno.ico", "Orbuno/dict/Standard.ini",
                            "Orbuno/images/orbuno20.png", "README.txt", "README-ru.txt",
                            "tools/licences/FFmpeg-COPYING.LGPLv2.1", "tools/licences/dav1d-COPYING",
                            "tools/licences/BUILD.txt"]:
        if need not in names:
            sys.exit(f"package: {need} is not in {archive}")
    debug = [n for n in names if n.endswith(".debug")]
    if debug:
        sys.exit(f"package: debug information in the archive: {debug}")
    outside = [n for n in names if not n.startswith(("Orbuno/", "tools/")) and n not in ("README.txt", "README-ru.txt")]
    if outside:
        sys.exit(f"package: entries outside the plug-in folder, the tools and the read-me: {outside}")
    for name in programs:
        image = z.read(name)
        pe = struct.unpack_from("<I", image, 0x3C)[0]
        if image[:2] != b"MZ" or image[pe:pe + 4] != b"PE\0\0" or struct.unpack_from("<H", image, pe + 4)[0] != 0x14C:
            sys.exit(f"package: {name} is not a PE image for i386")
        # A stripped image has no symbols.
        if struct.unpack_from("<I", image, pe + 16)[0]:
            sys.exit(f"package: {name} is not stripped")
    print(f"{archive}: {len(names)} files, {os.path.getsize(archive)} bytes")
    for info in z.infolist():
        print(f"  {info.filename} ({info.file_size} bytes)")
PY
