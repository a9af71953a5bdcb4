#!/usr/bin/env bash
# Inspects the Orbuno.dll built for the 32-bit host:
#  - a PE32 image for i386;
#  - CreateInfiumPLUGIN exported under that exact name (no "@8", no leading
#    underscore), with the stdcall convention: the function returns with
#    "ret $0x8", removing its two 4-byte arguments;
#  - system DLLs only in the import list: the C++ runtime is linked in, the
#    C runtime is the system's msvcrt.dll;
#  - each imported call listed in dll-imports.txt, with a Windows no newer
#    than XP SP3, and a header that asks for no newer Windows than XP; the
#    same for orbuno-dict.exe and rtf2html.exe, which run where it does;
#  - its resources: the options window's pictures and the VERSIONINFO;
#  - address space layout randomisation and no execution of data (the
#    DYNAMIC_BASE and NX_COMPAT flags, with the relocations the first needs);
#  - stripped: no debug sections and no symbol table, but a debug link to
#    Orbuno.dll.debug beside it, whose checksum it matches and which holds
#    the debug information and the symbols.
# Usage: tests/wine/inspect-dll.sh [BUILD_DIR]   (default: build/win32)
set -euo pipefail

build=${1:-build/win32}
dll=$build/bin/Orbuno.dll
objdump=${OBJDUMP:-i686-w64-mingw32-objdump}
export_name=CreateInfiumPLUGIN
# Case-insensitive; api-ms-win-* are the system's API sets.
allowed_imports='^(kernel32|user32|gdi32|shell32|ole32|oleaut32|comctl32|comdlg32|winmm|msvfw32|avifil32|windowscodecs|gdiplus|msimg32|msvcrt|advapi32|api-ms-win-.*)\.dll$'

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

if [[ ! -f $dll ]]; then
  echo "FAIL: $dll does not exist (build the win32 preset first)"
  exit 1
fi
if ! headers=$("$objdump" -p "$dll" 2>&1); then
  echo "FAIL: $dll is not a PE32 image for i386: $headers"
  exit 1
fi

format=$(sed -n 's/.*file format //p' <<<"$headers" | head -n1)
if [[ $format == pei-i386 ]]; then ok "PE32 for i386"; else fail "file format is '$format', not pei-i386"; fi

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' <<<"$headers")
if grep -qx "$export_name" <<<"$exports"; then
  ok "exports $export_name"
else
  fail "no export named exactly $export_name (exports: $(echo $exports))"
fi
decorated=$(grep -E "^_?$export_name(@[0-9]+)?$" <<<"$exports" | grep -vx "$export_name" || true)
[[ -z $decorated ]] || fail "decorated export names: $(echo $decorated)"

# The exported code, past a jump that only forwards it (a tail call to a
# function of the same convention), must return removing 8 bytes of arguments.
first_return() {
  local start=$1 hops listing first
  for hops in 1 2 3 4; do
    listing=$("$objdump" -d --no-show-raw-insn --start-address="$start" --stop-address=$((start + 4096)) "$dll" |
      grep -E '^[[:space:]]*[0-9a-f]+:[[:space:]]')
    first=$(head -n1 <<<"$listing")
    if [[ $first =~ [[:space:]]jmp[[:space:]]+(0x)?([0-9a-f]+)([[:space:]]|$) ]]; then
      start=0x${BASH_REMATCH[2]}
      continue
    fi
    grep -m1 -E '[[:space:]]ret[lw]?([[:space:]]|$)' <<<"$listing" || true
    return
  done
}
image_base=$(awk '$1 == "ImageBase" { print $2 }' <<<"$headers")
export_index=$(sed -nE '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*([0-9]+)\] '"$export_name"'$/\1/p' <<<"$headers")
export_rva=$(sed -nE 's/^[[:space:]]*\[[[:space:]]*'"${export_index:-x}"'\] \+base\[[[:space:]]*[0-9]+\] ([0-9a-fA-F]+) Export RVA$/\1/p' <<<"$headers")
if [[ -n $export_rva && -n $image_base ]]; then
  ret=$(first_return "$(printf '0x%x' $((0x$image_base + 0x$export_rva)))")
  if [[ $ret =~ ret[lw]?[[:space:]]+\$0x8$ ]]; then
    ok "$export_name returns with ret \$0x8 (stdcall)"
  else
    fail "$export_name does not return with ret \$0x8: ${ret:-no return found}"
  fi
else
  fail "cannot locate the code of $export_name"
fi

# What an image imports: system DLLs only (the C++ runtime linked in), each
# call listed in dll-imports.txt (the calls the plug-in and the tools that
# run where it does may use, with the oldest Windows that has each: a new
# import fails here until it is added there on purpose), and a header that
# asks for no newer Windows than XP.
oldest_windows='^(NT4|2000|XP|XP SP1|XP SP2|XP SP3)$'
listed=$(grep -v '^#' "$(dirname "$0")/dll-imports.txt")
# "DLL FUNCTION" for each call an image imports, from its objdump -p.
imported_calls() {
  awk '/DLL Name:/ { dll = tolower($3); next } dll && /^\t[0-9a-f]+\t/ { print dll, $NF }' <<<"$1" | sort -u
}
check_imports() {
  local image=$1 headers=$2 imports foreign calls unlisted subsystem
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
  foreign=$(grep -viE "$allowed_imports" <<<"$imports" || true)
  if [[ -z $foreign ]]; then
    ok "$image imports system DLLs only: $(echo $imports)"
  else
    fail "$image imports non-system DLLs: $(echo $foreign)"
  fi
  calls=$(imported_calls "$headers")
  unlisted=$(comm -23 <(echo "$calls") <(awk '{ print $1, $2 }' <<<"$listed" | sort -u))
  if [[ -z $calls ]]; then
    fail "$image: no imported calls found"
  elif [[ -n $unlisted ]]; then
    fail "$image imports calls not in dll-imports.txt: $(echo $unlisted)"
  else
    ok "$image imports only calls of dll-imports.txt ($(wc -l <<<"$calls"))"
  fi
  subsystem=$(awk '$1 == "MajorSubsystemVersion" { major = $2 } $1 == "MinorSubsystemVersion" { minor = $2 } END { print major "." minor }' <<<"$headers")
  if awk -v v="$subsystem" 'BEGIN { split(v, p, "."); exit !(p[1] < 5 || (p[1] == 5 && p[2] <= 1)) }'; then
    ok "$image: its header asks for Windows $subsystem, no newer than XP (5.1)"
  else
    fail "$image: its header asks for Windows $subsystem, newer than XP (5.1)"
  fi
}
newer=$(awk '{ $1 = $2 = ""; sub(/^  /, ""); print }' <<<"$listed" | grep -vE "$oldest_windows" | sort -u || true)
[[ -z $newer ]] && ok "every listed call is on Windows XP SP3" || fail "dll-imports.txt lists calls of newer Windows: $(echo $newer)"
check_imports Orbuno.dll "$headers"
# What Windows XP as it comes needs of the DLL, which Wine cannot show: the
# common controls' classes registered by the plug-in itself (Wine registers
# them all whenever comctl32 loads), and PNG pictures decoded with GDI+,
# which XP has, rather than the Imaging Component, which it has only with
# later add-ons.
dll_calls=$(imported_calls "$headers")
for call in "comctl32.dll InitCommonControlsEx" "gdiplus.dll GdipCreateBitmapFromStream"; do
  if grep -qxF "$call" <<<"$dll_calls"; then
    ok "imports $call"
  else
    fail "does not import $call"
  fi
done
# The tools the read-me says run where the plug-in does.
for tool in orbuno-dict.exe rtf2html.exe; do
  if tool_headers=$("$objdump" -p "$build/bin/$tool" 2>&1); then
    check_imports "$tool" "$tool_headers"
  else
    fail "$build/bin/$tool: $tool_headers"
  fi
done

# Resources: the options window's pictures and the version, as UTF-16 names.
resource_texts=$(strings -n 3 -el "$dll")
for name in RELOAD ADD DELETE CLEAR VS_VERSION_INFO FileVersion ProductName "The Orbuno" Quellmark; do
  if grep -qxF "$name" <<<"$resource_texts"; then
    ok "carries the resource text $name"
  else
    fail "no resource text $name"
  fi
done

characteristics=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$headers")
for flag in DYNAMIC_BASE:0x40 NX_COMPAT:0x100; do
  if (((0x${characteristics:-0} & ${flag#*:}) != 0)); then ok "${flag%%:*}"; else fail "no ${flag%%:*} in DllCharacteristics ${characteristics:-?}"; fi
done
sections=$("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ { print $2 }')
if grep -qx .reloc <<<"$sections"; then ok "carries its relocations"; else fail "no .reloc section"; fi

# Stripped, with the debug information in a file of its own.
debug_sections=$(grep '^\.debug' <<<"$sections" || true)
[[ -z $debug_sections ]] && ok "no debug sections" || fail "debug sections: $(echo $debug_sections)"
symbols=$("$objdump" -t "$dll" | grep -c '^\[' || true)
((symbols == 0)) && ok "no symbol table" || fail "a symbol table of $symbols entries"
link=$("$objdump" -s -j .gnu_debuglink "$dll" 2>/dev/null | sed -n 's/^ [0-9a-f]\{4,\} \(\([0-9a-f]\{1,8\} \)\{1,4\}\).*/\1/p' | tr -d ' \n' || true)
if verdict=$(python3 - "$link" "$build/bin" 2>&1 <<'PY'
import os, struct, sys, zlib
data, folder = bytes.fromhex(sys.argv[1]), sys.argv[2]
name = data.split(b"\0", 1)[0].decode()
if not name:
    sys.exit("no debug link")
crc = struct.unpack_from("<I", data, (len(name) + 4) // 4 * 4)[0]
path = os.path.join(folder, name)
if not os.path.isfile(path):
    sys.exit(f"the debug link names {name}, which is not beside it")
with open(path, "rb") as f:
    if zlib.crc32(f.read()) != crc:
        sys.exit(f"the checksum of {name} is not the one the debug link holds")
print(name)
PY
); then
  ok "debug link to $verdict"
  debug=$build/bin/$verdict
  if [[ $("$objdump" -h "$debug") == *" .debug_info "* && $("$objdump" -t "$debug") == *CreateInfiumPLUGIN* ]]; then
    ok "$verdict holds the debug information and the symbols"
  else
    fail "$verdict lacks the debug information or the symbols"
  fi
else
  fail "${verdict:-no usable debug link}"
fi

if ((failures)); then
  echo "FAIL: $dll: $failures check(s) failed"
  exit 1
fi
echo "PASS: $dll"
