#!/usr/bin/env python3
"""Scores the lines and graphics the page tool finds against the ground truth of
the sample pages (tools/render_samples.py), one row per page.

usage: score_layout.py --ocrpage PROGRAM TRUTH.txt...
       score_layout.py --json FILE TRUTH.txt

TRUTH.txt is a page's ground truth; the page's image is the file it names (the
renderer's pages: NAME.pbm beside NAME.txt; the pages made like real ones name
their image). With --ocrpage the program runs once per page, as
`PROGRAM --json --codeset SET IMAGE`; with --json the page tool's output for one
page is read from FILE. The first page of the JSON is scored: its "line_list"
(each with "box" [left, top, right, bottom], inclusive, and "direction") and its
"graphics" (each with "kind" and "box").

How a page is scored:
  match     a found line matches a true line when their boxes overlap by at
            least MATCH_OVERLAP of their union; each line matches at most once,
            the pairs that overlap most first
  recall    true lines matched / true lines
  precision found lines matched / found lines
  spanning  found lines that hold two or more true lines, where a box holds a
            true line when at least half of the line's characters lie at least
            half inside the box (a line without characters: half of its box).
            Counting characters keeps a skewed page fair: the bounds of a turned
            line reach over the ends of its neighbours, but only over a few of
            their characters; and for a found line matched to a true one, the
            true lines that the true line's own box (grown by SLACK) holds do
            not count, since no line drawn as a box could leave them out
  graphics  true graphics (frames, rules, logos, tables) that a found graphic
            matches as lines do, whatever kind it is given
  direction matched lines whose direction differs from the truth (shown only)

The table gives these per page; the exit status is 1 when any page is under
MIN_RECALL or MIN_PRECISION, has more than MAX_SPANNING lines spanning two, or
misses a graphic; 2 when a page could not be scored (the tool failed, or its
output is not what is described above).
"""

import argparse
import json
import os
import subprocess
import sys

MIN_RECALL = 0.95
MIN_PRECISION = 0.95
MAX_SPANNING = 0
MATCH_OVERLAP = 0.5      # intersection over union for a match
SLACK = 8                # pixels the box of a line turned back may grow by
HOLD = 0.5               # the part of a character, and of a line's characters, a box holds

# the code set of the renderer's pages, whose ground truth does not say it
CODESETS = {"card_tc": "big5", "page_sc": "gb", "page_ja": "sjis", "page_ko": "ksc",
            "page_en": "english", "a4_mixed": "big5"}


class ScoreError(Exception):
    """A page that cannot be scored."""


class Truth:
    """A page's ground truth: lines as (direction, box, [character boxes]) and
    graphics as (kind, box)."""

    def __init__(self, name, image, codeset):
        self.name, self.image, self.codeset = name, image, codeset
        self.lines, self.graphics = [], []


def read_truth(path):
    """Reads either ground-truth format of tools/render_samples.py."""
    folder = os.path.dirname(path)
    truth = None
    with open(path, encoding="utf-8") as f:
        for row in f:
            cells = row.split()
            if not cells or cells[0].startswith("#"):
                continue
            kind = cells[0]
            if kind == "page":          # the renderer's pages: NAME.pbm, ink boxes
                truth = Truth(cells[1], os.path.join(folder, cells[1] + ".pbm"),
                              CODESETS.get(cells[1], "big5"))
            elif kind == "truth":       # the pages made like real ones
                truth = Truth(cells[1], os.path.join(folder, cells[2]), cells[6])
            elif kind == "line" and truth is not None:
                if cells[1] in ("h", "v"):     # line DIRECTION BOX ...
                    truth.lines.append((cells[1], box_of(cells[2:6]), []))
                else:                          # line FONT BASELINE CELL-BOX INK-BOX ...
                    truth.lines.append(("h", box_of(cells[7:11]), []))
            elif kind == "c" and truth is not None and truth.lines and cells[2] != "-":
                truth.lines[-1][2].append(box_of(cells[2:6]))
            elif kind == "graphic" and truth is not None:
                truth.graphics.append((cells[1], box_of(cells[2:6])))
    if truth is None:
        raise ScoreError(f"{path} is not a ground truth of tools/render_samples.py")
    return truth


def box_of(cells):
    """Four cells of numbers as a box."""
    return tuple(int(v) for v in cells)


def area(b):
    """The pixels of an inclusive box (0 when it is empty)."""
    return max(0, b[2] - b[0] + 1) * max(0, b[3] - b[1] + 1)


def meet(a, b):
    """The pixels two inclusive boxes share."""
    return area((max(a[0], b[0]), max(a[1], b[1]), min(a[2], b[2]), min(a[3], b[3])))


def overlap(a, b):
    """Intersection over union of two inclusive boxes."""
    common = meet(a, b)
    return common / (area(a) + area(b) - common) if common else 0.0


def match(true_boxes, found_boxes):
    """One-to-one pairs (true index, found index) overlapping by at least
    MATCH_OVERLAP, the largest overlaps taken first."""
    pairs = sorted(((overlap(t, f), i, j) for i, t in enumerate(true_boxes)
                    for j, f in enumerate(found_boxes)), reverse=True)
    used_t, used_f, out = set(), set(), []
    for o, i, j in pairs:
        if o < MATCH_OVERLAP:
            break
        if i not in used_t and j not in used_f:
            used_t.add(i)
            used_f.add(j)
            out.append((i, j))
    return sorted(out)


def grown(box, by):
    """The box grown by `by` pixels on every side."""
    return (box[0] - by, box[1] - by, box[2] + by, box[3] + by)


def holds(box, line):
    """Whether box holds the true line (direction, box, characters)."""
    chars = line[2] or [line[1]]
    inside = sum(1 for c in chars if meet(box, c) >= HOLD * area(c))
    return inside >= HOLD * len(chars)


def score(truth, found_lines, found_graphics):
    """The figures of one page: found_lines are (direction or None, box),
    found_graphics (kind, box)."""
    pairs = match([t[1] for t in truth.lines], [f[1] for f in found_lines])
    true_of = {j: i for i, j in pairs}
    spanning = 0
    for j, (_, b) in enumerate(found_lines):
        held = {k for k, t in enumerate(truth.lines) if holds(b, t)}
        if j in true_of:
            # what the true line's own box (grown by SLACK) holds is no fault
            # of the found one: on a turned page the bounds of a long line hold a
            # short neighbour
            own = grown(truth.lines[true_of[j]][1], SLACK)
            held -= {k for k, t in enumerate(truth.lines) if holds(own, t)}
            held.add(true_of[j])
        spanning += len(held) >= 2
    graphics = match([g[1] for g in truth.graphics], [g[1] for g in found_graphics])
    wrong = sum(1 for i, j in pairs
                if found_lines[j][0] is not None and found_lines[j][0] != truth.lines[i][0])
    n_true, n_found = len(truth.lines), len(found_lines)
    s = dict(page=truth.name, true=n_true, found=n_found, matched=len(pairs),
             recall=len(pairs) / n_true if n_true else 1.0,
             precision=len(pairs) / n_found if n_found else float(not n_true),
             spanning=spanning, graphics=len(graphics), true_graphics=len(truth.graphics),
             found_graphics=len(found_graphics), direction_wrong=wrong)
    s["passed"] = (s["recall"] >= MIN_RECALL and s["precision"] >= MIN_PRECISION
                   and spanning <= MAX_SPANNING and s["graphics"] == s["true_graphics"])
    return s


def parse_ocrpage(text):
    """The lines and graphics of the first page of the page tool's JSON."""
    try:
        page = json.loads(text)["pages"][0]
        lines = [(ln.get("direction"), tuple(ln["box"])) for ln in page["line_list"]]
        graphics = [(g["kind"], tuple(g["box"])) for g in page.get("graphics", [])]
    except (ValueError, KeyError, IndexError, TypeError) as e:
        raise ScoreError(f"the page tool's JSON has no pages[0] line_list of boxes ({e!r})")
    if any(len(b) != 4 for _, b in lines + graphics):
        raise ScoreError("a box of the page tool's JSON is not [left, top, right, bottom]")
    return lines, graphics


def run_ocrpage(program, truth, prefix=()):
    """Runs the page tool on the page; answers its JSON text."""
    cmd = list(prefix) + [program, "--json", "--codeset", truth.codeset, truth.image]
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise ScoreError(f"{' '.join(cmd)} exited with {done.returncode}: "
                         f"{done.stderr.strip()}")
    return done.stdout


def table(scores, title="ours"):
    """The scores as a text table, one row per page."""
    head = ("page", "true", "found", "matched", "recall", "precision", "spanning",
            "graphics", "direction", title)
    rows = [(s["page"], str(s["true"]), str(s["found"]), str(s["matched"]),
             f"{s['recall']:.3f}", f"{s['precision']:.3f}", str(s["spanning"]),
             f"{s['graphics']}/{s['true_graphics']}", str(s["direction_wrong"]),
             "ok" if s["passed"] else "FAILS") for s in scores]
    widths = [max(len(r[i]) for r in rows + [head]) for i in range(len(head))]
    out = ["  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                     for i, (c, w) in enumerate(zip(r, widths))) for r in [head] + rows]
    out.insert(1, "-" * len(out[0]))
    return "\n".join(out)


def parse_arguments(argv, doc, extra=()):
    """The command line of a scorer whose usage and description are doc:
    --ocrpage PROGRAM or --json FILE, the truth files, and the extra options
    (name, argparse keywords)."""
    ap = argparse.ArgumentParser(usage=doc.split("\n\n")[1].strip()[len("usage: "):],
                                 description=doc.split("\n\n", 2)[2],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    how = ap.add_mutually_exclusive_group(required=True)
    how.add_argument("--ocrpage")
    how.add_argument("--json")
    for name, kw in extra:
        ap.add_argument(name, **kw)
    ap.add_argument("truth", nargs="+")
    args = ap.parse_args(argv)
    if args.json and len(args.truth) != 1:
        ap.error("--json scores one page")
    return args


def score_pages(args, run, parse, score_page, who, errors=(ScoreError, OSError), read=None):
    """Every truth file of args scored: the truth read (read_truth, or read),
    the tool's output (run(program, truth), or the --json file) through parse,
    then score_page(truth, *parsed). Answers the scores and the messages of the
    pages that could not be scored."""
    scores, failed = [], []
    for path in args.truth:
        try:
            truth = (read or read_truth)(path)
            if args.json:
                with open(args.json, encoding="utf-8") as f:
                    text = f.read()
            else:
                text = run(args.ocrpage, truth)
            scores.append(score_page(truth, *parse(text)))
        except errors as e:
            failed.append(f"{who}: {path}: {e}")
    return scores, failed


def main(argv):
    """Scores the pages named on the command line; answers the exit status."""
    args = parse_arguments(argv, __doc__)
    scores, failed = score_pages(args, run_ocrpage, parse_ocrpage, score, "score_layout.py")
    if scores:
        print(table(scores))
        print(f"(a page passes with recall and precision of at least {MIN_RECALL} and "
              f"{MIN_PRECISION}, at most {MAX_SPANNING} lines spanning two and every graphic "
              "found)")
    for why in failed:
        print(why, file=sys.stderr)
    if failed:
        return 2
    return 0 if all(s["passed"] for s in scores) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
