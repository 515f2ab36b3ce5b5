#!/usr/bin/env python3
"""Generates the constant tables of the character-code subsystem.

    python3 tools/gen_codecvt_tables.py            write kernel/codecvt/tables/*.inc
    python3 tools/gen_codecvt_tables.py --check    regenerate into a temporary folder
                                                   and compare with the committed files
    python3 tools/gen_codecvt_tables.py --out DIR  write into DIR instead

Sources (Python's standard library and three Debian packages):
  - the codecs cp950 (BIG5, without the reserved area 0xC6A1..0xC8FE), gb2312 (GB) and
    big5hkscs (the Hong Kong characters of the BIG5 user-defined areas);
  - OpenCC's character dictionaries STCharacters and TSCharacters (libopencc-data/
    libopencc1.1), read as text through the opencc_dict tool (package opencc);
  - Unihan (unicode-data): Unihan_Variants for the traditional/simplified and glyph
    variants OpenCC lacks, Unihan_DictionaryLikeData and Unihan_IRGSources for the
    ranking of the Hong Kong characters.

Tables written:
  hongkong_code_table.inc    800 BIG5 codes, entry i being class index 13081 + i
  big5_to_gb_table.inc       14000 GB codes, one slot per BIG5 code with lead 0xA1..0xF9
  gb_to_big5_table.inc       8178 main entries (one per GB cell) and the list pool
  transcode_exceptions.inc   BIG5 codes whose GB form does not offer them back

The generator asserts the fixed rows and the shapes of every table before it writes.
"""

import argparse
import bz2
import collections
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile
import unicodedata

SCRIPT = "tools/gen_codecvt_tables.py"
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE_DIR = os.path.join(TOP, "kernel", "codecvt", "tables")
UNICODE_DIR = "/usr/share/unicode"
OPENCC_DIR = "/usr/share/opencc"

GB_DEFAULT = 0xA1F2    # the GB code given for a BIG5 code without a GB form
BIG5_DEFAULT = 0xA1B7  # the BIG5 code given for a GB code without a BIG5 form

BIG5_TRAILS = list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF))
GB_TRAILS = list(range(0xA1, 0xFF))


def fail(msg):
    sys.exit("gen_codecvt_tables: " + msg)


class TableError(Exception):
    pass


def require(cond, what="shape"):
    if not cond:
        raise TableError(what)


# ---- sources -------------------------------------------------------------------

def open_unihan(name):
    for path, opener in ((os.path.join(UNICODE_DIR, name + ".txt.bz2"), bz2.open),
                         (os.path.join(UNICODE_DIR, name + ".txt"), open)):
        if os.path.exists(path):
            return opener(path, "rt", encoding="utf-8")
    fail("%s not found under %s (install unicode-data)" % (name, UNICODE_DIR))


def read_unihan(name, keys):
    """{char: {key: raw value}} for the given Unihan keys."""
    props = collections.defaultdict(dict)
    with open_unihan(name) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, key, value = line.rstrip("\n").split("\t", 2)
            if key in keys:
                props[chr(int(cp[2:], 16))][key] = value
    return props


def unihan_chars(value):
    """The characters of a variant field ("U+5E79<kHKGlyph U+69A6" -> ["幹", "榦"])."""
    return [chr(int(item.split("<")[0][2:], 16)) for item in value.split()]


def read_opencc(name, workdir):
    """{char: [forms in order]} from an OpenCC character dictionary."""
    src = os.path.join(OPENCC_DIR, name + ".ocd2")
    if not os.path.exists(src):
        fail("%s not found (install libopencc-data and opencc)" % src)
    if shutil.which("opencc_dict") is None:
        fail("opencc_dict not found (install opencc)")
    out = os.path.join(workdir, name + ".txt")
    subprocess.run(["opencc_dict", "-i", src, "-o", out, "-f", "ocd2", "-t", "text"],
                   check=True, stdout=subprocess.DEVNULL)
    table = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            key, forms = line.rstrip("\n").split("\t")
            table[key] = forms.split(" ")
    return table


# ---- codes ----------------------------------------------------------------------

def decode(code, codec):
    try:
        return bytes([code >> 8, code & 0xFF]).decode(codec)
    except UnicodeDecodeError:
        return None


def encode(ch, codec):
    """The double-byte code of ch in the codec, or None."""
    try:
        b = ch.encode(codec)
    except UnicodeEncodeError:
        return None
    return (b[0] << 8) | b[1] if len(b) == 2 else None


def first_code(chars, codec):
    for ch in chars:
        code = encode(ch, codec)
        if code:
            return code
    return None


def compatibility_form(ch):
    """The ordinary form of a presentation form: vertical and small punctuation
    (U+FE30.., U+FE50..) become the full-width or CJK punctuation they stand for."""
    n = unicodedata.normalize("NFKC", ch)
    if len(n) != 1 or n == ch:
        return None
    if 0x21 <= ord(n) <= 0x7E:
        n = chr(ord(n) + 0xFEE0)
    return n


def in_big5_reserved(code):
    """The area after the frequent hanzi (0xC6A1..0xC8FE), which BIG5 leaves to its
    extensions: Windows code page 950 gives it no characters, so neither do we."""
    return 0xC6A1 <= code <= 0xC8FE


def big5_char(code):
    return None if in_big5_reserved(code) else decode(code, "cp950")


def big5_code(ch):
    code = encode(ch, "cp950")
    return None if code is None or in_big5_reserved(code) else code


def big5_slot(code):
    lead, trail = code >> 8, code & 0xFF
    t = trail - 0x40 if trail <= 0x7F else trail - 0x62
    return (lead - 0xA1) * 157 + t


def gb_cell(code):
    return ((code >> 8) - 0xA1) * 94 + (code & 0xFF) - 0xA1


# ---- BIG5 -> GB --------------------------------------------------------------------

def build_big5_to_gb(ts, variants):
    """One GB code per BIG5 code of leads 0xA1..0xF9, 0 when there is none.

    For each BIG5 character, the first of these that GB 2312 holds: its simplified
    forms in OpenCC's order (the character itself when OpenCC keeps it), the character
    itself, Unihan's simplified variants, the simplified forms of its Unihan glyph
    (Z) variants, and for presentation forms the punctuation they stand for."""
    table = [0] * 14000
    for lead in range(0xA1, 0xFA):
        for trail in BIG5_TRAILS:
            code = (lead << 8) | trail
            ch = big5_char(code)
            if ch is None:
                continue
            v = variants.get(ch, {})
            steps = [
                ts.get(ch, [ch]),
                [ch],
                unihan_chars(v.get("kSimplifiedVariant", "")),
                [s for z in unihan_chars(v.get("kZVariant", "")) for s in ts.get(z, [z])],
                [c for c in [compatibility_form(ch)] if c],
            ]
            for chars in steps:
                gb = first_code(chars, "gb2312")
                if gb:
                    table[big5_slot(code)] = gb
                    break
    return table


# ---- GB -> BIG5 --------------------------------------------------------------------

MAX_LIST = 7


def build_gb_to_big5(st, variants, big5_to_gb):
    """The alternatives of each GB code, default first.

    A GB character offers its traditional forms in OpenCC's order (the character
    itself when OpenCC keeps it), then every further BIG5 code that big5_to_gb turns
    into it, in code order; when none of these is a BIG5 character, Unihan's
    traditional variants and glyph (Z) variants. Lists longer than seven codes keep
    their first seven; the BIG5 codes lost so are the exceptions."""
    back = collections.defaultdict(list)
    for lead in range(0xA1, 0xFA):
        for trail in BIG5_TRAILS:
            code = (lead << 8) | trail
            gb = big5_to_gb[big5_slot(code)]
            if gb and big5_char(code) is not None:
                back[gb].append(code)

    alternatives = {}
    exceptions = []
    for lead in range(0xA1, 0xF8):
        for trail in GB_TRAILS:
            code = (lead << 8) | trail
            ch = decode(code, "gb2312")
            if ch is None:
                continue
            codes = []

            def offer(chars):
                for c in chars:
                    b = big5_code(c)
                    if b and b not in codes:
                        codes.append(b)

            offer(st.get(ch, [ch]))
            for b in back.get(code, []):
                if b not in codes:
                    codes.append(b)
            if not codes:
                v = variants.get(ch, {})
                offer(unihan_chars(v.get("kTraditionalVariant", "")))
                offer(unihan_chars(v.get("kZVariant", "")))
            if len(codes) > MAX_LIST:
                exceptions.extend(b for b in codes[MAX_LIST:] if b in back.get(code, []))
                codes = codes[:MAX_LIST]
            if codes:
                alternatives[code] = codes

    main = [0] * 8178
    pool = []
    for code in sorted(alternatives):
        codes = alternatives[code]
        if len(codes) == 1:
            main[gb_cell(code)] = codes[0]
        else:
            main[gb_cell(code)] = 8178 + len(pool)
            pool.extend(codes + [0])
    return main + pool, sorted(exceptions)


# ---- Hong Kong classes -------------------------------------------------------------

HK_SIZE = 800
HK_RESERVED_HEAD = 15          # entries 13081..13095 hold no class
HK_FIXED_FIRST = "\u5f0d\u519a"  # 弍 冚: the recognizer's first two Hong Kong classes
HK_FIXED_LAST = "\U0002a64a"      # 𪙊: its last (13879); 13880 holds none
HK_ASSIGNED = 722
HK_TWICE = 8


def build_hongkong(ranking):
    """The BIG5 codes of the recognizer's Hong Kong classes, entry i for index 13081 + i.

    The classes lie in entries 15..798. Between the fixed first two and the fixed
    last one come the Hong Kong characters of the user-defined areas in rank order
    (Cantonese characters in Cheung and Bauer's order, then the International
    Ideographs Core in code order, then the rest in code order); 62 of those entries
    are retired classes (0), spread evenly; the eight best-ranked characters have a
    second class (a second glyph form) in the last entries before the fixed last one."""
    uda = {}
    for lead in list(range(0x89, 0xA1)) + list(range(0xFA, 0xFF)):
        for trail in BIG5_TRAILS:
            code = (lead << 8) | trail
            ch = decode(code, "big5hkscs")
            if ch is not None and len(ch) == 1:
                uda[ch] = code
    fixed = list(HK_FIXED_FIRST) + [HK_FIXED_LAST]
    for ch in fixed:
        if ch not in uda:
            fail("fixed Hong Kong class U+%04X is not in the user-defined areas" % ord(ch))

    first, last = HK_RESERVED_HEAD + len(HK_FIXED_FIRST), HK_SIZE - 2
    span = last - first                                   # 781 entries between
    retired_count = span - (HK_ASSIGNED - len(fixed))
    retired = {first + (k + 1) * span // (retired_count + 1) for k in range(retired_count)}
    distinct = span - retired_count - HK_TWICE

    ranked = [ch for ch in sorted(uda, key=lambda c: ranking(c, uda[c])) if ch not in fixed]
    classes = ranked[:distinct] + ranked[:HK_TWICE]

    table = [0] * HK_SIZE
    for i, ch in enumerate(HK_FIXED_FIRST):
        table[HK_RESERVED_HEAD + i] = uda[ch]
    table[last] = uda[HK_FIXED_LAST]
    slots = [p for p in range(first, last) if p not in retired]
    for pos, ch in zip(slots, classes):
        table[pos] = uda[ch]
    return table


def hk_ranking(dictlike, irg):
    def rank(ch, code):
        cb = dictlike.get(ch, {}).get("kCheungBauer")
        if cb:
            return (0, cb.split(";")[0], code)
        if "kIICore" in irg.get(ch, {}):
            return (1, "", code)
        return (2, "", code)
    return rank


# ---- checks ---------------------------------------------------------------------

def check_big5_to_gb(t):
    require(len(t) == 14000)
    require(all(v == 0 for v in t[13973:]), "the last 27 slots are reachable by no code")
    for big5, gb in ((0xA4A4, 0xD6D0), (0xB0EA, 0xB9FA), (0xADD3, 0xB8F6)):
        require(t[big5_slot(big5)] == gb, "big5_to_gb row %04X" % big5)
    require(all(v == 0 or 0xA1A1 <= v <= 0xF7FE for v in t))


def gb_alternatives(t, gb):
    v = t[gb_cell(gb)]
    if v == 0 or v >= 0xA100:
        return [v] if v else []
    out = []
    while t[v]:
        out.append(t[v])
        v += 1
    return out


def check_gb_to_big5(t):
    require(8178 < len(t) < 0xA100)
    require(t[-1] == 0)
    rows = {0xB9FA: [0xB0EA], 0xB8C9: [0xB746, 0xB0AE, 0xA47A, 0xBA6D],
            0xB7A2: [0xB56F, 0xBE76], 0xBAF3: [0xABE1, 0xA65A]}
    for gb, want in rows.items():
        require(gb_alternatives(t, gb) == want, "gb_to_big5 row %04X" % gb)
    require(t[gb_cell(0xB9FA)] == 0xB0EA, "国 has one form, held in the main entry")
    for v in t[:8178]:
        if 0 < v < 0xA100:
            require(8178 <= v < len(t) and (v == 8178 or t[v - 1] == 0))
            n = 0
            while t[v + n]:
                require(t[v + n] >= 0xA100)
                n += 1
            require(2 <= n <= MAX_LIST)


def check_hongkong(t):
    require(len(t) == HK_SIZE)
    require(all(v == 0 for v in t[:HK_RESERVED_HEAD]) and t[-1] == 0)
    assigned = [v for v in t if v]
    require(len(assigned) == HK_ASSIGNED)
    counts = collections.Counter(assigned)
    require(sorted(counts.values()).count(2) == HK_TWICE and max(counts.values()) == 2)
    require(t[13096 - 13081] == 0xFC46 and t[13097 - 13081] == 0x9E52 and t[13879 - 13081] == 0x9FEC)
    for v in assigned:
        lead, trail = v >> 8, v & 0xFF
        require(0x89 <= lead <= 0xA0 or 0xFA <= lead <= 0xFE)
        require(trail in BIG5_TRAILS)


# ---- output --------------------------------------------------------------------------

def banner(what, source):
    return ("/* machine-generated by %s; do not edit.\n * %s\n * From: %s */\n"
            % (SCRIPT, what, source))


def values(vals, per_line=12):
    lines = []
    for i in range(0, len(vals), per_line):
        lines.append(" ".join("0x%04X," % v for v in vals[i:i + per_line]))
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w", encoding="ascii", newline="\n") as f:
        f.write(text)


def made_here(path):
    """Whether a table file carries this generator's banner (the folder also holds
    the tables of other generators)."""
    with open(path, encoding="ascii", errors="replace") as f:
        return f.readline().startswith("/* machine-generated by %s;" % SCRIPT)


def generate(outdir):
    with tempfile.TemporaryDirectory() as work:
        st = read_opencc("STCharacters", work)
        ts = read_opencc("TSCharacters", work)
    variants = read_unihan("Unihan_Variants",
                           {"kSimplifiedVariant", "kTraditionalVariant", "kZVariant"})
    dictlike = read_unihan("Unihan_DictionaryLikeData", {"kCheungBauer"})
    irg = read_unihan("Unihan_IRGSources", {"kIICore"})

    b2g = build_big5_to_gb(ts, variants)
    g2b, exceptions = build_gb_to_big5(st, variants, b2g)
    hk = build_hongkong(hk_ranking(dictlike, irg))
    try:
        check_big5_to_gb(b2g)
        check_gb_to_big5(g2b)
        check_hongkong(hk)
    except TableError as e:
        fail("table check failed: %s" % e)

    os.makedirs(outdir, exist_ok=True)
    write(os.path.join(outdir, "hongkong_code_table.inc"),
          banner("hongkong_code_table: 800 BIG5 codes, entry i for class index 13081 + i "
                 "(0: no class).", "big5hkscs; Unihan kCheungBauer, kIICore") + values(hk, 8))
    write(os.path.join(outdir, "big5_to_gb_table.inc"),
          banner("big5_to_gb_table: 14000 GB codes, slot (lead - 0xA1) * 157 + t of a BIG5 "
                 "code (0: no GB form).",
                 "cp950, gb2312; OpenCC TSCharacters; Unihan kSimplifiedVariant, kZVariant")
          + values(b2g))
    write(os.path.join(outdir, "gb_to_big5_table.inc"),
          banner("gb_to_big5_table: 8178 main entries (0: none; 0xA100 and above: the one "
                 "BIG5 code;\n * below: the position of a zero-terminated list, default "
                 "first), then the list pool.",
                 "cp950, gb2312; OpenCC STCharacters; the inverse of big5_to_gb_table; "
                 "Unihan kTraditionalVariant, kZVariant") + values(g2b))
    write(os.path.join(outdir, "transcode_exceptions.inc"),
          banner("BIG5 codes whose GB form does not list them among its alternatives "
                 "(zero-terminated).", "gb_to_big5_table") + values(exceptions + [0]))
    return b2g, g2b, hk, exceptions


def main():
    ap = argparse.ArgumentParser(description="Generates kernel/codecvt/tables/*.inc.")
    ap.add_argument("--check", action="store_true",
                    help="regenerate into a temporary folder and compare with the committed files")
    ap.add_argument("--out", default=TABLE_DIR, help="output folder")
    args = ap.parse_args()
    if not args.check:
        b2g, g2b, hk, exc = generate(args.out)
        lists = collections.Counter(len(gb_alternatives(g2b, (l << 8) | t))
                                    for l in range(0xA1, 0xF8) for t in GB_TRAILS)
        print("big5_to_gb: %d filled; gb_to_big5: %d entries, list lengths %s; "
              "hongkong: %d assigned; exceptions: %d"
              % (sum(1 for v in b2g if v), len(g2b), dict(sorted(lists.items())),
                 sum(1 for v in hk if v), len(exc)))
        return 0
    with tempfile.TemporaryDirectory() as tmp:
        generate(tmp)
        names = sorted(os.listdir(tmp))
        committed = sorted(n for n in os.listdir(args.out) if n.endswith(".inc")
                           and made_here(os.path.join(args.out, n))) \
            if os.path.isdir(args.out) else []
        _, mismatch, errors = filecmp.cmpfiles(tmp, args.out, names, shallow=False)
        stray = [n for n in committed if n not in names]
        if mismatch or errors or stray:
            for n in mismatch + errors:
                print("gen_codecvt_tables: %s differs from a fresh generation" % n)
            for n in stray:
                print("gen_codecvt_tables: %s is not generated" % n)
            return 1
    print("gen_codecvt_tables: %d tables match" % len(names))
    return 0


if __name__ == "__main__":
    sys.exit(main())
