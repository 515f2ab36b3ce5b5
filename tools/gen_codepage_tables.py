#!/usr/bin/env python3
"""Generates the code-page conversion tables: the built-in single-byte tables and
the four code-table files.

    python3 tools/gen_codepage_tables.py            write the tables
    python3 tools/gen_codepage_tables.py --check    regenerate into a temporary folder
                                                    and compare with the committed files
    python3 tools/gen_codepage_tables.py --out DIR  write into DIR/tables and DIR/codetables

Source: Python's standard codecs cp1250, cp1251, cp1252, cp1253 (Windows Central
European, Cyrillic, Western European, Greek) and cp950, cp936, cp932, cp949 (the
Windows double-byte code pages of BIG5, GB, Shift-JIS and KSC).

Written:
  kernel/codecvt/tables/cp125N_table.inc   the records of code page 125N, as pairs of
                                           16-bit values (code, UTF-16 unit)
  data/codetables/big5.bin gb.bin sjis.bin ksc.bin
                                           the records of code pages 950, 936, 932, 949
  data/codetables/README                   what the files are

A record is a code (a single byte, or lead byte * 256 + trail byte) and the UTF-16
unit of its character, both 16-bit little-endian; the records are sorted by code and
end with the record 0xFFFF, 0x0000. A table holds exactly the codes that its code
page defines as one character of the Basic Multilingual Plane, with two exceptions,
codes that the codecs give but glibc's and the Windows code pages do not treat as
characters:
  - cp950: the area 0xC6A1..0xC8FE, where the codec puts kana and Cyrillic that
    Windows code page 950 leaves to the user-defined characters;
  - cp932: the single bytes 0x80, 0xA0, 0xFD, 0xFE, 0xFF, which the codec passes
    through as a control character and private-use placeholders.
"""

import argparse
import filecmp
import os
import struct
import sys
import tempfile

SCRIPT = "tools/gen_codepage_tables.py"
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE_DIR = os.path.join(TOP, "kernel", "codecvt", "tables")
DATA_DIR = os.path.join(TOP, "data", "codetables")

TERMINATOR = (0xFFFF, 0x0000)

# code page -> (codec, number of codes it defines)
SINGLE_BYTE = {1250: ("cp1250", 251), 1251: ("cp1251", 255), 1252: ("cp1252", 251),
               1253: ("cp1253", 239)}

# file -> (codec, the codes left out)
DOUBLE_BYTE = {
    "big5.bin": ("cp950", lambda code: 0xC6A1 <= code <= 0xC8FE),
    "gb.bin": ("cp936", lambda code: False),
    "sjis.bin": ("cp932", lambda code: code in (0x80, 0xA0, 0xFD, 0xFE, 0xFF)),
    "ksc.bin": ("cp949", lambda code: False),
}

# rows every generation must give: (table, code, unit or None for no record)
TELLING_ROWS = [
    (1250, 0x8A, 0x0160), (1250, 0x81, None),
    (1251, 0xC0, 0x0410), (1251, 0x98, None),
    (1252, 0x80, 0x20AC), (1252, 0x81, None), (1252, 0xE9, 0x00E9),
    (1253, 0xC1, 0x0391), (1253, 0xD2, None),
    ("big5.bin", 0xA4A4, 0x4E2D), ("big5.bin", 0xA440, 0x4E00), ("big5.bin", 0x41, 0x0041),
    ("big5.bin", 0xC6A1, None), ("big5.bin", 0xF9FE, 0x2593),
    ("gb.bin", 0xD6D0, 0x4E2D), ("gb.bin", 0xB0A1, 0x554A), ("gb.bin", 0x8140, 0x4E02),
    ("sjis.bin", 0x82A0, 0x3042), ("sjis.bin", 0x889F, 0x4E9C), ("sjis.bin", 0xB1, 0xFF71),
    ("sjis.bin", 0xA0, None),
    ("ksc.bin", 0xB0A1, 0xAC00), ("ksc.bin", 0xECE9, 0x4E00), ("ksc.bin", 0x8141, 0xAC02),
]


def fail(msg):
    sys.exit("gen_codepage_tables: " + msg)


def char_of(data, codec):
    """The one BMP character that the bytes stand for, or None."""
    try:
        s = data.decode(codec)
    except UnicodeDecodeError:
        return None
    if len(s) != 1 or ord(s) > 0xFFFF:
        return None
    return ord(s)


def single_byte_records(codec):
    records = []
    for b in range(0x100):
        unit = char_of(bytes([b]), codec)
        if unit is not None:
            records.append((b, unit))
    return records


def double_byte_records(codec, left_out):
    records = []
    for b in range(0x100):
        unit = char_of(bytes([b]), codec)
        if unit is not None and not left_out(b):
            records.append((b, unit))
    for lead in range(0x81, 0x100):
        for trail in range(0x100):
            code = (lead << 8) | trail
            if code == TERMINATOR[0]:
                continue
            unit = char_of(bytes([lead, trail]), codec)
            if unit is not None and not left_out(code):
                records.append((code, unit))
    return records


def check(name, records, expected=None):
    codes = [c for c, _ in records]
    if codes != sorted(set(codes)):
        fail("%s: codes not strictly ascending" % name)
    if TERMINATOR[0] in codes:
        fail("%s: holds the terminating code" % name)
    if expected is not None and len(records) != expected:
        fail("%s: %d records, %d expected" % (name, len(records), expected))
    if len(records) + 1 > 65536:
        fail("%s: too many records" % name)


def file_bytes(records):
    return b"".join(struct.pack("<HH", c, u) for c, u in records + [TERMINATOR])


def inc_text(code_page, codec, records):
    lines = ["/* machine-generated by %s; do not edit." % SCRIPT,
             " * Code page %d: %d records (code, UTF-16 unit), then the terminating record."
             % (code_page, len(records)),
             " * From: Python's %s codec. */" % codec]
    pairs = ["0x%04X, 0x%04X," % r for r in records + [TERMINATOR]]
    for i in range(0, len(pairs), 6):
        lines.append(" ".join(pairs[i:i + 6]))
    return "\n".join(lines) + "\n"


README = """\
Code-table files of libocrkernel: machine-generated by {script}; do not edit.

  big5.bin  code page 950 (BIG5)       {big5} characters
  gb.bin    code page 936 (GB)         {gb} characters
  sjis.bin  code page 932 (Shift-JIS)  {sjis} characters
  ksc.bin   code page 949 (KSC)        {ksc} characters

Each file is an array of 4-byte records: the code (a single byte, or lead byte *
256 + trail byte) and the UTF-16 unit of its character, both unsigned 16-bit
little-endian, one per character, sorted by code, and after them the record
0xFFFF, 0x0000 that ends the table. The library looks these files up in the
folder named with set_code_converte_path.

From Python's codecs cp950, cp936, cp932, cp949, without the codes that are not
characters of the code pages as Windows and glibc serve them: in big5.bin the area
0xC6A1..0xC8FE, in sjis.bin the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF.
"""


def generate(table_dir, data_dir):
    tables = {}
    for cp, (codec, expected) in SINGLE_BYTE.items():
        records = single_byte_records(codec)
        check(codec, records, expected)
        tables[cp] = records
    for name, (codec, left_out) in DOUBLE_BYTE.items():
        records = double_byte_records(codec, left_out)
        check(name, records)
        tables[name] = records
    for table, code, unit in TELLING_ROWS:
        got = dict(tables[table]).get(code)
        if got != unit:
            fail("%s: code %04X gives %s, %s expected" % (table, code, got, unit))

    os.makedirs(table_dir, exist_ok=True)
    os.makedirs(data_dir, exist_ok=True)
    written = []
    for cp, (codec, _) in SINGLE_BYTE.items():
        path = os.path.join(table_dir, "cp%d_table.inc" % cp)
        with open(path, "w", encoding="ascii", newline="\n") as f:
            f.write(inc_text(cp, codec, tables[cp]))
        written.append(path)
    counts = {}
    for name in DOUBLE_BYTE:
        path = os.path.join(data_dir, name)
        with open(path, "wb") as f:
            f.write(file_bytes(tables[name]))
        written.append(path)
        counts[name.split(".")[0]] = len(tables[name])
    path = os.path.join(data_dir, "README")
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(README.format(script=SCRIPT, **counts))
    written.append(path)
    return tables, written


def main():
    ap = argparse.ArgumentParser(description="Generates the code-page conversion tables.")
    ap.add_argument("--check", action="store_true",
                    help="regenerate into a temporary folder and compare with the committed files")
    ap.add_argument("--out", help="write DIR/tables and DIR/codetables instead")
    args = ap.parse_args()
    if not args.check:
        if args.out:
            tables, _ = generate(os.path.join(args.out, "tables"), os.path.join(args.out, "codetables"))
        else:
            tables, _ = generate(TABLE_DIR, DATA_DIR)
        print("gen_codepage_tables: " + ", ".join("%s %d" % (k, len(v)) for k, v in tables.items()))
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        _, written = generate(os.path.join(tmp, "tables"), os.path.join(tmp, "codetables"))
        bad = []
        for path in written:
            rel = os.path.relpath(path, tmp)
            committed = os.path.join(TABLE_DIR if rel.startswith("tables") else DATA_DIR,
                                     os.path.basename(path))
            if not os.path.exists(committed) or not filecmp.cmp(path, committed, shallow=False):
                bad.append(os.path.relpath(committed, TOP))
        stray = sorted(set(os.listdir(DATA_DIR)) - {os.path.basename(p) for p in written
                                                    if os.path.dirname(p).endswith("codetables")}) \
            if os.path.isdir(DATA_DIR) else []
        for name in bad:
            print("gen_codepage_tables: %s differs from a fresh generation" % name)
        for name in stray:
            print("gen_codepage_tables: data/codetables/%s is not generated" % name)
        if bad or stray:
            return 1
    print("gen_codepage_tables: %d files match" % len(written))
    return 0


if __name__ == "__main__":
    sys.exit(main())
