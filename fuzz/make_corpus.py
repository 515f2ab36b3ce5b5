#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets: fuzz/corpus/<target>/seed-*.

The seeds come from the sample pages of data/samples/ (their images and ground
truth), the code-table files of data/codetables/ and the cases of the test
suites, each laid out in its target's input format (see the comment at the top
of each fuzz/*_fuzz.cpp). They are kept small: a few dozen inputs of a few
hundred bytes. Inputs that fuzzing found worth keeping (the input of a fault, or
of a case a check had wrong) stay beside them as found-* and are never written
here.

    python3 fuzz/make_corpus.py           # rewrite every seed-* file
"""
import os
import struct
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CORPUS = os.path.join(TOP, "fuzz", "corpus")
SAMPLES = os.path.join(TOP, "data", "samples")
TABLES = os.path.join(TOP, "data", "codetables")


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def i16(v):
    return struct.pack("<h", v)


def z(s):
    """A text field ended by a zero byte."""
    return (s.encode("latin-1") if isinstance(s, str) else s) + b"\0"


# ---- the sample pages ------------------------------------------------------------


def ground_truth(name):
    """The lines of a sample page: (text, [(char, ink box)])."""
    lines = []
    with open(os.path.join(SAMPLES, name + ".txt"), encoding="utf-8") as f:
        for row in f:
            row = row.rstrip("\n")
            if row.startswith("line "):
                lines.append((row.split(" | ", 1)[1], []))
            elif row.startswith("c ") and lines:
                parts = row.split(" ")
                ink = None if parts[2] == "-" else tuple(int(v) for v in parts[2:6])
                lines[-1][1].append((row[-1], ink))
    return lines


def pbm(name):
    """A raw PBM page: (width, height, bytes per row, rows)."""
    with open(os.path.join(SAMPLES, name + ".pbm"), "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    at += 1
    width, height = int(fields[1]), int(fields[2])
    bpr = (width + 7) // 8
    return width, height, bpr, [data[at + y * bpr: at + (y + 1) * bpr] for y in range(height)]


def crop(page, left, top, bytes_per_row, rows):
    """rows x (8 * bytes_per_row) pixels of a page from (left, top), as rows of bytes."""
    width, height, _, image = page
    out = bytearray()
    for y in range(top, top + rows):
        for b in range(bytes_per_row):
            v = 0
            for bit in range(8):
                x = left + 8 * b + bit
                if 0 <= x < width and 0 <= y < height and image[y][x // 8] & (0x80 >> (x % 8)):
                    v |= 0x80 >> bit
            out.append(v)
    return bytes(out)


def neighbour_pairs(name, max_width, max_height, limit):
    """Pairs of neighbouring characters of a page whose ink fits in the given size."""
    pairs = []
    for _, chars in ground_truth(name):
        inked = [(c, ink) for c, ink in chars if ink]
        for (c1, a), (c2, b) in zip(inked, inked[1:]):
            left, top = min(a[0], b[0]), min(a[1], b[1])
            right, bottom = max(a[2], b[2]), max(a[3], b[3])
            if right - left + 3 <= max_width and bottom - top + 3 <= max_height and a[2] < b[0]:
                pairs.append((a, b))
                break
        if len(pairs) >= limit:
            break
    return pairs


def pair_crops(pages, max_width, max_height, margin):
    """Crops of the sample pages round pairs of neighbouring characters, margin
    pixels on each side: (a, b, left, top, bytes per row, rows, bits) with the two
    ink boxes a and b in page coordinates."""
    for name, n in pages:
        page = pbm(name)
        for a, b in neighbour_pairs(name, max_width, max_height, n):
            left, top = min(a[0], b[0]) - margin, min(a[1], b[1]) - margin
            bpr = (max(a[2], b[2]) - left + 1 + margin + 7) // 8
            rows = max(a[3], b[3]) - top + 1 + margin
            yield a, b, left, top, bpr, rows, crop(page, left, top, bpr, rows)


# ---- one target each -------------------------------------------------------------


def profile_seeds():
    settings = (b"Folder = before any header\n[Paths]\n   Folder =  C:\\data   \nfolder = second\n"
                b";Comment = semi\n#hash=x\nBare\nEmpty =\n\tTabs\t=\t value with  inner  spaces \t\r\n"
                b"Windows = crlf\r\n[ Paths ]\nSpaced = yes\n[Other]\nFolder = other\n[paths]\n"
                b"Late = yes\n[Unclosed\nHidden = no\n[PATHS]\nAgain = reopened\n")
    yield z("paths") + z("FOLDER") + z("none") + bytes([127]) + settings
    yield z("Paths") + z("folder") + z("none") + bytes([3]) + settings
    yield z(" Paths ") + z("Spaced") + z("") + bytes([10]) + settings
    yield z("PATHS") + z("Again") + z("default") + bytes([0]) + settings
    yield z("Paths") + z(";Comment") + z("d") + bytes([40]) + settings
    yield z("Paths") + z("") + z("d") + bytes([40]) + settings
    yield z("S") + z("k") + z("a longer default") + bytes([5]) + b"[S]\nk = " + b"v" * 300 + b"\n"
    yield z("S") + z("k") + z("d") + bytes([200]) + b"[S]\n" + b"x" * 127 + b"k = tail\n"
    yield z("S") + z("k") + z("d") + bytes([9]) + b"[S]\nk = ab\0cd\n[S\0]\nk = w\n"
    yield z("S") + z("k") + z("d") + bytes([1]) + b"[S]\nk = v"
    yield z("Engine") + z("CodeSet") + z("0") + bytes([16]) + b"[Engine]\r\nCodeSet=2\r\nTables=.\\tables\\\r\n"


def table_records(table_name, codes):
    """The records of a code-table file for the given codes, and its terminator."""
    with open(os.path.join(TABLES, table_name), "rb") as f:
        data = f.read()
    units = {}
    for at in range(0, len(data) - 3, 4):
        code, unit = struct.unpack_from("<HH", data, at)
        if code == 0xFFFF:
            break
        units[code] = unit
    picked = sorted(c for c in set(codes) if c in units)
    return b"".join(struct.pack("<HH", c, units[c]) for c in picked) + struct.pack("<HH", 0xFFFF, 0)


def codes_of(text, codec):
    out = []
    raw = text.encode(codec, errors="ignore")
    i = 0
    while i < len(raw):
        if raw[i] >= 0x81 and i + 1 < len(raw):
            out.append(raw[i] << 8 | raw[i + 1])
            i += 2
        else:
            out.append(raw[i])
            i += 1
    return out, raw


def code_table_seeds():
    pages = [("card_tc", "big5.bin", 3, "cp950", 0), ("page_sc", "gb.bin", 1, "cp936", 1),
             ("page_ja", "sjis.bin", 0, "cp932", 2), ("page_ko", "ksc.bin", 2, "cp949", 3)]
    for name, table, choice, codec, index_set in pages:
        lines = [t for t, _ in ground_truth(name)]
        for n, text in enumerate(lines[:2]):
            codes, raw = codes_of(text, codec)
            records = table_records(table, codes)
            cap = 255 if n == 0 else 7
            yield bytes([choice, index_set]) + u16(len(records)) + records + bytes([cap]) + raw
        # a table cut short, with no terminator, and its text with a zero byte inside
        codes, raw = codes_of(lines[2], codec)
        records = table_records(table, codes)[:-4]
        yield bytes([choice, index_set]) + u16(len(records)) + records + bytes([255]) + raw[:10] + b"\0" + raw[10:]
    # built-in tables
    english = [t for t, _ in ground_truth("page_en")]
    for k in range(4):
        yield bytes([4 + k, 4]) + u16(0) + bytes([255]) + english[k].encode("latin-1") + bytes(range(0x80, 0x100))
    # a file shorter than one record
    yield bytes([3, 0]) + u16(3) + b"\xff\xff\x00" + bytes([255]) + b"abc"


def code_strings_seeds():
    big5 = ground_truth("card_tc")[0][0].encode("cp950") + b"A" + ground_truth("card_tc")[2][0].encode("cp950")
    gb = ground_truth("page_sc")[0][0].encode("gb2312") + b"A"
    sjis = ground_truth("page_ja")[0][0].encode("cp932")
    ksc = "서울특별시".encode("cp949")
    # the first two bytes pick display and index set: 0 BIG5, 1 GB, 2 SJIS, 3 KSC,
    # 4 English, 5 Unicode; the third the function
    for sets, text in [((1, 0), big5), ((0, 1), gb), ((0, 1), gb + b"\xb9"), ((0, 0), big5), ((0, 2), sjis),
                       ((2, 2), sjis), ((5, 3), ksc), ((1, 0), bytes(range(0x7F, 0x100)))]:
        yield bytes(sets) + bytes([0]) + text + b"\0"
    # the append: characters already on the line, the tag, the pool limit
    for sets, text, limit in [((0, 0), big5, 0), ((1, 0), big5, 4), ((0, 1), gb + b"\xb9", 0), ((2, 2), sjis, 0),
                              ((5, 0), big5[:8], 0), ((4, 4), b"Tel 02-2345", 3)]:
        yield bytes(sets) + bytes([1]) + text + b"\0" + bytes([2]) + u16(0x0A01) + bytes([limit])
    # the filter, with class indexes to probe
    for sets, text in [((0, 0), big5), ((0, 1), gb), ((2, 2), sjis + b"\x88"), ((0, 3), ksc), ((0, 4), b"ab")]:
        yield bytes(sets) + bytes([2]) + text + b"\0" + i16(5402) + i16(100) + i16(14999)


def components_seeds():
    for a, b, left, top, bpr, rows, bits in pair_crops([("card_tc", 2), ("page_en", 2), ("page_ko", 1)], 60, 44, 2):
        # the whole page; a region around the second character; failures
        yield bytes([0, bpr - 1, rows - 1]) + bits + bytes([0, 0, 0, 0])
        rl, rt = (b[0] - left) // 2, (b[1] - top) // 2
        yield bytes([0, bpr - 1, rows - 1]) + bits + bytes([1, rl, rt, rl + 3, rt + 3, 2, 0, 0])
        for fault, nth in ((1, 1), (2, 1), (4, 3), (5, 1)):
            yield bytes([0, bpr - 1, rows - 1]) + bits + bytes([0, 0, fault, nth])
        # the searches over the crop as a matrix, with a short buffer and a mask
        w, h = min(8 * bpr, 24), min(rows, 24)
        matrix = bytes(1 if (bits[y * bpr + x // 8] & (0x80 >> (x % 8))) else 0
                       for y in range(1, h - 1) for x in range(1, w - 1))
        seeds_xy = next(((x, y) for y in range(1, h - 1) for x in range(1, w - 1)
                         if matrix[(y - 1) * (w - 2) + x - 1]), (1, 1))
        for op, cap, mask, start in ((2, 64, 0, 0), (2, 5, 0, 0), (3, 64, 1, 0xFB), (3, 10, 1, 3)):
            yield (bytes([op, w - 3, h - 3]) + matrix + bytes([seeds_xy[0] - 1, seeds_xy[1] - 1, cap, mask, start]))


def profiles_seeds():
    for a, b, left, top, bpr, rows, bits in pair_crops([("card_tc", 1), ("page_en", 1), ("page_ja", 1)], 60, 46, 1):
        region = bytes([1, 0, min(8 * bpr - 1, 127), rows - 1])
        for choice in (0, 1, 2, 3, 4, 5, 6, 8, 12, 28, 0x40 | 1, 0x24):
            for fault in ((0, 0), (1, 1), (3, 2)) if choice in (1, 5) else ((0, 0),):
                yield bytes([choice, bpr - 1, rows - 1]) + bits + region + i16(40) + bytes(fault)
        # refused regions: 9 pixels wide, past the row, above the page
        for bad in ([0, 0, 8, rows - 1], [0, 0, 8 * bpr, rows - 1], [0, 0xFF, 20, rows - 1]):
            yield bytes([1, bpr - 1, rows - 1]) + bits + bytes(bad) + i16(40) + bytes([0, 0])


def scaling_seeds():
    crops = list(pair_crops([("card_tc", 1), ("page_en", 2), ("page_ja", 1)], 60, 44, 2))
    for a, b, left, top, bpr, rows, bits in crops:
        # extraction: the whole crop, a region off its byte grid, failures; scales 2, 3, 4, 1.5, 0.5
        whole = bytes([0, 0, 8 * bpr - 1, rows - 1])
        for region, scale, fault in ((whole, 63, (0, 0)), (bytes([13, 2, 8 * bpr - 2, rows - 3]), 95, (0, 0)),
                                     (whole, 127, (0, 0)), (whole, 47, (0, 0)), (whole, 15, (0, 0)),
                                     (bytes([0xF3, 0xFE, 30, rows + 4]), 63, (0, 0)),
                                     (whole, 63, (1, 2)), (whole, 63, (4, 3))):
            yield bytes([0, bpr - 1, rows - 1]) + bits + region + bytes([scale]) + bytes(fault)
        # smoothing: the crop as bytes, into 2x, 3x and a mismatched size
        w, h = min(8 * bpr, 24), min(rows, 24)
        src = bytes(1 if (bits[y * bpr + x // 8] & (0x80 >> (x % 8))) else 0 for y in range(h) for x in range(w))
        for dw, dh in ((2 * w, 2 * h), (3 * w, 3 * h), (w + 7, 2 * h + 1)):
            yield bytes([1, w, h, min(dw, 120), min(dh, 120)]) + src
        # transfer: the crop's rows into a special bank
        yield bytes([2]) + u16(bpr) + bytes([rows, 3, 0]) + bits
    yield bytes([2]) + u16(0xFFF0) + bytes([2, 0, 0])      # 32764 bytes per row
    yield bytes([2]) + u16(0xFFF1) + bytes([2, 0, 0])      # 32765: refused
    yield bytes([2]) + u16(4) + bytes([3, 16, 0]) + bytes(12)  # no such bank
    yield bytes([2]) + u16(4) + bytes([3, 2, 1]) + bytes(12)   # the heap fails


def page_flow_seeds():
    # a corner of each page's text, 128 x 96 pixels, under its code set
    for name, codeset in (("card_tc", 0), ("page_sc", 1), ("page_ja", 2), ("page_ko", 3), ("page_en", 4)):
        page = pbm(name)
        line = next(chars for _, chars in ground_truth(name) if any(ink for _, ink in chars))
        ink = next(ink for _, ink in line if ink)
        bits = crop(page, ink[0] - 4, ink[1] - 4, 16, 96)
        for fault, nth in ((0, 0), (1, 3), (4, 20)):
            yield bytes([15, 95, 0, codeset, 2, fault, nth]) + bits
    yield bytes([3, 20, 5, 0, 0, 0, 0]) + bytes(range(84))


def alignment_seeds():
    maps = [("ab", "ab"), ("0l", "Ol"), ("gmai1", "gmail"), ("h0tmai1", "hotmail"),
            ("Harbour Street Reading Room", "Harbour Str33t Readlng R00m"), ("a" * 129, "a")]
    for s, t in maps:
        yield bytes([0]) + z(s) + z(t)
    yield bytes([1]) + z("123") + z("nnn")
    yield bytes([1]) + z(b"\xb1\x61") + z(b"\xa4\xa4")
    fle = [("12345", "nnn-nnnn", "?"), ("I23", "nnn", "?"), ("5W1A lAA", "AAnA nAA", "?"),
           ("(O2) 2345-67B9", "(nn) nnnn-nnnn", "?"), ("Ta1pei", "Aaaaaa", "_"),
           (b"\xb1\x61\xc3\xe5", b"\xa4\xa4\xa4\xa4", "?"), (b"\xb1", b"\xa4\xa4", "\0"), ("12", "nnnn", "\0")]
    for s, p, fill in fle:
        yield bytes([2]) + z(s) + z(p) + fill.encode("latin-1")
    lists = [("appla", ["apple", "apply"]),
             ("yah00", ["gmail", "yahoo", "hotmail", "outlook", "msn", "hinet", "com", "net", "org"]),
             ("Dlrector", ["Manager", "Director", "Engineer", "President", "Sales"]),
             ("x", ["", "a", "b"])]
    for s, words in lists:
        yield bytes([3]) + z(s) + bytes([len(words)]) + b"\0\0".join(w.encode() for w in words)


def similarity_seeds():
    english = [t for t, _ in ground_truth("page_en")]
    yield bytes([0]) + z("abc") + z("abd")
    yield bytes([0]) + z("abc") + z("ab")
    yield bytes([0]) + z(english[1]) + z(english[2])
    long_a = " ".join(english[1:5])
    long_b = " ".join(english[2:6])
    yield bytes([0]) + z(long_a) + z(long_b)
    yield bytes([2]) + z(long_a) + z(long_b)
    # query, record size, first, last, offset, the records
    names = [b"Chen", b"Cheng", b"Chan", b"Chen Wei", b"Chung"]
    table = b"".join(b"\x01\x02" + n.ljust(14, b"\0") for n in names)
    yield bytes([1]) + z("Xchen") + bytes([16, 0, 4, 1]) + table
    yield bytes([1]) + z("XChen") + bytes([16, 1, 4, 1]) + table
    yield bytes([3]) + z("X" + long_a) + bytes([16, 0, 4, 1]) + table


def boundaries_seeds():
    pages = [("card_tc", 3), ("page_en", 3), ("page_ja", 2), ("page_ko", 2)]
    for a, b, left, top, bpr, rows, bits in pair_crops(pages, 62, 46, 1):
        box = lambda k: (k[0] - left, k[2] - left, k[1] - top, k[3] - top)
        ba, bb = box(a), box(b)
        joined = (ba[0], bb[1], min(ba[2], bb[2]), max(ba[3], bb[3]))
        cut = (ba[1] + bb[0]) // 2
        for fault in (0, 1, 5):
            seed = bytes([bpr - 1, rows - 1]) + bits + bytes([0]) + i16(cut) + bytes([fault, 1, 3 - 1])
            for flags, bx in ((0, joined), (0, ba), (1, bb)):
                seed += bytes([flags]) + b"".join(i16(v) for v in bx) + bytes([3])
            yield seed
        # the same cut down a column of the image
        seed = bytes([bpr - 1, rows - 1]) + bits + bytes([1]) + i16(rows // 2) + bytes([0, 0, 2 - 1])
        for flags, bx in ((0, (ba[0], bb[1], 0, rows - 1)), (1, bb)):
            seed += bytes([flags]) + b"".join(i16(v) for v in bx) + bytes([0])
        yield seed


def file_encoding_seeds():
    text = open(os.path.join(SAMPLES, "card_tc.txt"), "rb").read()[:300]
    yield bytes([0]) + text
    yield bytes([1]) + text
    yield bytes([2]) + text
    yield bytes([0]) + bytes(range(256))
    yield bytes([0])


TARGETS = {
    "profile_fuzz": profile_seeds,
    "code_table_fuzz": code_table_seeds,
    "code_strings_fuzz": code_strings_seeds,
    "components_fuzz": components_seeds,
    "profiles_fuzz": profiles_seeds,
    "scaling_fuzz": scaling_seeds,
    "page_flow_fuzz": page_flow_seeds,
    "alignment_fuzz": alignment_seeds,
    "similarity_fuzz": similarity_seeds,
    "boundaries_fuzz": boundaries_seeds,
    "file_encoding_fuzz": file_encoding_seeds,
}


def main():
    for target, seeds in TARGETS.items():
        folder = os.path.join(CORPUS, target)
        os.makedirs(folder, exist_ok=True)
        for old in os.listdir(folder):
            if old.startswith("seed-"):
                os.remove(os.path.join(folder, old))
        count = 0
        for count, seed in enumerate(seeds(), 1):
            with open(os.path.join(folder, "seed-%02d" % count), "wb") as f:
                f.write(seed)
        print("%-20s %d seeds" % (target, count))
    return 0


if __name__ == "__main__":
    sys.exit(main())
