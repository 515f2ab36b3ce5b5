#!/usr/bin/env python3
"""Scores what the page tool reads against the ground truth of the sample pages
(tools/render_samples.py): the characters of its lines, and on a card the
fields, one row per page.

usage: score_read.py [--no-limits] [--limits KIND=F1,CER]... [--table FILE] --ocrpage PROGRAM TRUTH.txt...
       score_read.py [--no-limits] [--limits KIND=F1,CER]... [--table FILE] --json FILE TRUTH.txt

TRUTH.txt is a page's ground truth, read as tools/score_layout.py reads it (its
image, code set and line boxes), together with the text of each line (after the
'|' of its "line" row); a card (a page whose name starts with "card_") has its
fields beside it in NAME.fields, one JSON object. With --ocrpage the program runs
once per page, as `PROGRAM --json --read --codeset SET IMAGE`; with --json the
page tool's output for one page is read from FILE. The first page of the JSON is
scored: the "box" and "text" of each object of its "line_list", its "text" and
its "fields".

Texts are compared in NFKC with all whitespace removed, by edit distance
(insertions, deletions and substitutions of one character each):
  CER       character error rate: found lines are matched to true lines by
            their boxes as tools/score_layout.py matches them; a matched pair
            costs the edit distance of its texts, a true line left unmatched
            the length of its text, a found line left unmatched the length of
            its own (all insertions); the sum over the length of the truth
  page CER  the page's whole text against the true lines joined in order, the
            boxes left aside (shown, not judged: it also counts the reading
            order)
  fields    a value is right when it equals a true value of the same field:
            names, titles, companies and addresses are one value each, phone,
            mobile, fax, email and url one per entry, each true entry matched at
            most once; phone, mobile and fax compare their digits only (of any
            script, the kanji numerals 〇 to 九 among them).
            precision = right / found values, recall = right / true values, F1
            their harmonic mean

The table gives these per page, with each value wrong (+, found but not true)
or missing (-, true but not found). The exit status is 1 when a page misses
its limits: a card F1 of at least 0.95 and a CER of at most 0.02, a photographed
card (NAME ending in _photo) 0.90 and 0.05, any other page a CER of at most
0.03 (--limits card=F1,CER, photo=F1,CER or page=-,CER sets others); 2 when a
page could not be scored (the tool failed, its output is not
what is described above, or a card has no fields file). --no-limits prints the
table without judging; --table FILE also writes the figures as JSON.
"""

import argparse
import collections
import json
import os
import subprocess
import sys
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import score_layout as sl  # noqa: E402

ScoreError = sl.ScoreError

STRING_FIELDS = ("name", "title", "company", "address")
LIST_FIELDS = ("phone", "mobile", "fax", "email", "url")
FIELDS = STRING_FIELDS + LIST_FIELDS
NUMBER_FIELDS = ("phone", "mobile", "fax")

# (least F1, most CER) by what a page is; F1 None: its fields are not scored
LIMITS = {"card": (0.95, 0.02), "photo": (0.90, 0.05), "page": (None, 0.03)}


def squeeze(text):
    """The text as it is compared: NFKC, without any whitespace."""
    return "".join(unicodedata.normalize("NFKC", text).split())


def distance(a, b):
    """The edit distance of two strings, by the bit-parallel method over the
    columns of the table: bit i of the vertical deltas says how the cell of
    row i+1 differs from the one above it, and each character of b moves every
    row one column on at once."""
    if not a or not b:
        return len(a) + len(b)
    if len(a) > len(b):
        a, b = b, a
    m = len(a)
    full, high = (1 << m) - 1, 1 << (m - 1)
    where = {}
    for i, c in enumerate(a):
        where[c] = where.get(c, 0) | (1 << i)
    up, down, d = full, 0, m       # vertical deltas +1 and -1; the last row's cell
    for c in b:
        eq = where.get(c, 0)
        xv = eq | down
        xh = ((((eq & up) + up) & full) ^ up) | eq
        right = down | (~(xh | up) & full)    # horizontal +1 and -1
        left = up & xh
        if right & high:
            d += 1
        elif left & high:
            d -= 1
        right = ((right << 1) | 1) & full     # row 0 grows by one each column
        left = (left << 1) & full
        up = left | (~(xv | right) & full)
        down = right & xv
    return d


# the kanji numerals a vertical Japanese card prints its numbers in, as digits
KANJI_DIGITS = {c: str(d) for d, c in enumerate("〇一二三四五六七八九")}


def digits(text):
    """The decimal digits of a text, of any script, as ASCII ('〇三' too)."""
    out = []
    for c in text:
        d = unicodedata.decimal(c, None)
        if d is not None:
            out.append(str(d))
        elif c in KANJI_DIGITS:
            out.append(KANJI_DIGITS[c])
    return "".join(out)


def field_key(field, value):
    """What a value of field is compared by: the digits of a number (its squeezed
    text when it has none, so that it never equals every other), else the
    squeezed text."""
    text = squeeze(value)
    if field in NUMBER_FIELDS and digits(text):
        return digits(text)
    return text


def field_values(fields, where):
    """The fields as {field: [values]}, the empty ones left out; ScoreError when
    they are not a JSON object of strings and lists of strings under the nine
    names."""
    if not isinstance(fields, dict):
        raise ScoreError(f"{where}: the fields are not a JSON object")
    out = {}
    for key, value in fields.items():
        if key in STRING_FIELDS and isinstance(value, str):
            values = [value]
        elif (key in LIST_FIELDS and isinstance(value, list)
              and all(isinstance(v, str) for v in value)):
            values = list(value)
        else:
            raise ScoreError(f"{where}: the field {key!r} is not one of {', '.join(FIELDS)} "
                             "as a string (name .. address) or a list of strings (phone .. url)")
        values = [v for v in values if v.strip()]
        if values:
            out[key] = values
    return out


def score_fields(true, found):
    """Precision, recall and F1 of found against true (both {field: [values]}),
    and what is wrong: misses is a list of (field, '+' or '-', value)."""
    right = n_true = n_found = 0
    misses = []
    for field in FIELDS:
        want = collections.Counter(field_key(field, v) for v in true.get(field, []))
        n_true += sum(want.values())
        left = collections.Counter(want)
        for v in found.get(field, []):
            n_found += 1
            k = field_key(field, v)
            if left[k] > 0:
                left[k] -= 1
                right += 1
            else:
                misses.append((field, "+", v))
        for v in true.get(field, []):
            k = field_key(field, v)
            if left[k] > 0:
                left[k] -= 1
                misses.append((field, "-", v))
    precision = right / n_found if n_found else float(not n_true)
    recall = right / n_true if n_true else 1.0
    f1 = 2 * precision * recall / (precision + recall) if precision + recall else 0.0
    return dict(right=right, true_values=n_true, found_values=n_found, precision=precision,
                recall=recall, f1=f1, misses=misses)


class ReadTruth(sl.Truth):
    """A page's ground truth with the text of each line (texts, in the order of
    lines) and, on a card, its fields ({field: [values]}; None on a page)."""


def kind_of(name):
    """What a page is for its limits: "photo", "card" or "page"."""
    if not name.startswith("card_"):
        return "page"
    return "photo" if name.endswith("_photo") else "card"


def read_truth(path):
    """The ground truth of tools/score_layout.py with the lines' texts and a
    card's fields; ScoreError when a card has no fields file."""
    base = sl.read_truth(path)
    truth = ReadTruth(base.name, base.image, base.codeset)
    truth.lines, truth.graphics = base.lines, base.graphics
    truth.texts, started = [], False
    with open(path, encoding="utf-8") as f:
        for row in f:
            cells = row.split()
            if not cells or cells[0].startswith("#"):
                continue
            if cells[0] in ("page", "truth"):
                started = True
            elif cells[0] == "line" and started:
                truth.texts.append(row.split("|", 1)[1].strip() if "|" in row else "")
    if len(truth.texts) != len(truth.lines):
        raise ScoreError(f"{path}: {len(truth.lines)} lines but {len(truth.texts)} texts")
    truth.fields = None
    if kind_of(truth.name) != "page":
        fields = os.path.splitext(path)[0] + ".fields"
        try:
            with open(fields, encoding="utf-8") as f:
                doc = json.load(f)
        except OSError as e:
            raise ScoreError(f"the card has no fields to score against ({e})")
        except ValueError as e:
            raise ScoreError(f"{fields} is not JSON ({e})")
        truth.fields = field_values(doc, fields)
    return truth


def score(truth, found_lines, page_text, found_fields, limits=LIMITS):
    """The figures of one page: found_lines are (box, text), page_text the
    page's text, found_fields the fields as the page tool's JSON gives them (not
    looked at on a page); ScoreError when the fields are not what field_values
    takes."""
    true_texts = [squeeze(t) for t in truth.texts]
    found_texts = [squeeze(t) for _, t in found_lines]
    pairs = sl.match([t[1] for t in truth.lines], [b for b, _ in found_lines])
    errors = sum(distance(true_texts[i], found_texts[j]) for i, j in pairs)
    paired_true, paired_found = {i for i, _ in pairs}, {j for _, j in pairs}
    errors += sum(len(t) for i, t in enumerate(true_texts) if i not in paired_true)
    errors += sum(len(t) for j, t in enumerate(found_texts) if j not in paired_found)
    chars = sum(len(t) for t in true_texts)
    joined = "".join(true_texts)
    kind = kind_of(truth.name)
    least_f1, most_cer = limits[kind]
    s = dict(page=truth.name, kind=kind, true_lines=len(truth.lines),
             found_lines=len(found_lines), matched=len(pairs), errors=errors, chars=chars,
             cer=errors / chars if chars else float(errors),
             page_cer=(distance(joined, squeeze(page_text)) / len(joined) if joined
                       else float(len(squeeze(page_text)))),
             fields=None)
    if truth.fields is not None:
        s["fields"] = score_fields(truth.fields, field_values(found_fields, "the fields found"))
    s["passed"] = s["cer"] <= most_cer and (least_f1 is None or s["fields"]["f1"] >= least_f1)
    return s


def parse_page(page):
    """The lines (box, text), text and fields (as the JSON gives them) of a
    page object of the page tool's JSON with --read."""
    try:
        lines = [(tuple(ln["box"]), ln.get("text", "")) for ln in page["line_list"]]
        text = page["text"]
    except (KeyError, TypeError) as e:
        raise ScoreError(f"the page tool's JSON has no line_list of boxes or no text "
                         f"(was it run with --read?) ({e!r})")
    if any(len(b) != 4 for b, _ in lines):
        raise ScoreError("a box of the page tool's JSON is not [left, top, right, bottom]")
    if not all(isinstance(t, str) for t in [text] + [t for _, t in lines]):
        raise ScoreError("a text of the page tool's JSON is not a string")
    return lines, text, page.get("fields", {})


def parse_read(text):
    """The first page of the page tool's JSON (one document with "pages", or
    JSON Lines, a page object a line), as parse_page gives it."""
    try:
        try:
            doc = json.loads(text)
        except ValueError:
            doc = json.loads(text.split("\n", 1)[0])
        page = doc["pages"][0] if "pages" in doc else doc
    except (ValueError, KeyError, IndexError, TypeError) as e:
        raise ScoreError(f"the page tool's output is not its JSON ({e!r})")
    return parse_page(page)


def run_ocrpage(program, truth, prefix=()):
    """Runs the page tool on the page, reading; answers its JSON text."""
    cmd = list(prefix) + [program, "--json", "--read", "--codeset", truth.codeset, truth.image]
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise ScoreError(f"{' '.join(cmd)} exited with {done.returncode}: "
                         f"{done.stderr.strip()[-300:]}")
    return done.stdout


def misses_text(s):
    """The wrong and missing values of a page as one cell."""
    if s["fields"] is None:
        return ""
    return "; ".join(f"{field} {sign}{json.dumps(v, ensure_ascii=False)}"
                     for field, sign, v in s["fields"]["misses"])


def table(scores, title="ours", judged=True):
    """The scores as a text table, one row per page."""
    head = ("page", "CER", "page CER", "lines", "matched", "P", "R", "F1",
            title if judged else "", "wrong (+) or missing (-)")
    rows = []
    for s in scores:
        f = s["fields"]
        rows.append((s["page"], f"{s['cer']:.4f}", f"{s['page_cer']:.4f}",
                     f"{s['found_lines']}/{s['true_lines']}", str(s["matched"]),
                     *((f"{f['precision']:.3f}", f"{f['recall']:.3f}", f"{f['f1']:.3f}") if f
                       else ("-", "-", "-")),
                     ("ok" if s["passed"] else "FAILS") if judged else "", misses_text(s)))
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    out = ["  ".join(c.ljust(w) if i in (0, len(head) - 1) else c.rjust(w)
                     for i, (c, w) in enumerate(zip(r, widths))).rstrip()
           for r in [head] + rows]
    out.insert(1, "-" * max(len(o) for o in out))
    return "\n".join(out)


def main(argv):
    """Scores the pages named on the command line; answers the exit status."""
    args = sl.parse_arguments(argv, __doc__, (("--no-limits", {"action": "store_true"}),
                                              ("--table", {}),
                                              ("--limits", {"action": "append", "default": []})))
    limits = dict(LIMITS)
    for given in args.limits:
        try:
            kind, values = given.split("=")
            f1, cer = values.split(",")
            if kind not in limits:
                raise ValueError(kind)
            limits[kind] = (None if f1 == "-" else float(f1), float(cer))
        except ValueError:
            print(f"score_read.py: --limits {given}: not KIND=F1,CER (KIND card, photo or page)",
                  file=sys.stderr)
            return 2
    scores, failed = sl.score_pages(args, run_ocrpage, parse_read,
                                    lambda *a: score(*a, limits=limits), "score_read.py",
                                    (ScoreError, OSError, ValueError), read_truth)
    judged = not args.no_limits
    if scores:
        print(table(scores, judged=judged))
        print("(limits: a card F1 >= %.2f and CER <= %.2f, a photographed card F1 >= %.2f and "
              "CER <= %.2f, a page CER <= %.2f%s)" % (*limits["card"], *limits["photo"],
                                                     limits["page"][1],
                                                     "; not judged" if not judged else ""))
    if args.table:
        try:
            with open(args.table, "w", encoding="utf-8") as f:
                json.dump(scores, f, ensure_ascii=False, indent=1)
                f.write("\n")
        except OSError as e:
            failed.append(f"score_read.py: cannot write {args.table}: {e}")
    for why in failed:
        print(why, file=sys.stderr)
    if failed:
        return 2
    return 0 if not judged or all(s["passed"] for s in scores) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
