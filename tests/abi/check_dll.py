#!/usr/bin/env python3
"""Reads a Windows DLL's export and import tables (objdump -p) and fails on any
difference from what the library must show:

    check_dll.py OBJDUMP DLL EXPORT_LIST ALLOWED_IMPORT...

The DLL exports exactly the names of EXPORT_LIST (kernel/exports.txt or
corral/exports.txt: one name per line, '#' comments), undecorated, each once, and
imports from no DLL but the ALLOWED ones (compared without regard to case)."""
import re
import subprocess
import sys


def read_list(path):
    names = []
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                names.append(line)
    return names


def tables(objdump, dll):
    out = subprocess.run([objdump, "-p", dll], check=True, capture_output=True,
                         text=True).stdout
    exports, imports, dll_name = [], [], None
    in_names = False
    for line in out.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_names = True
            continue
        if in_names:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)\s*$", line)
            if m:
                exports.append(m.group(1))
                continue
            in_names = False
        m = re.match(r"\s*DLL Name:\s*(\S+)", line)
        if m:
            imports.append(m.group(1))
        m = re.match(r"Name\s+\S+\s+(\S+\.dll)\s*$", line)
        if m:
            dll_name = m.group(1)
    return exports, imports, dll_name


def main():
    objdump, dll, list_path = sys.argv[1:4]
    allowed = {a.lower() for a in sys.argv[4:]}
    want = read_list(list_path)
    exports, imports, dll_name = tables(objdump, dll)
    faults = []
    if len(set(want)) != len(want):
        faults.append(f"{list_path} names a function twice")
    for name in sorted(set(exports) - set(want)):
        faults.append(f"exported but not listed: {name}")
    for name in sorted(set(want) - set(exports)):
        faults.append(f"listed but not exported: {name}")
    if len(exports) != len(set(exports)):
        faults.append("a name is exported twice")
    for name in exports:
        if "@" in name or name.startswith("_"):
            faults.append(f"decorated export: {name}")
    for name in imports:
        if name.lower() not in allowed:
            faults.append(f"imports from {name}, which is not allowed")
    if not imports:
        faults.append("no import table found")
    for f in faults:
        print(f"{dll}: {f}")
    if faults:
        return 1
    print(f"{dll} ({dll_name}): {len(exports)} exports as listed; imports {', '.join(imports)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
