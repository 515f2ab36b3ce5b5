#!/usr/bin/env python3
"""The layout benchmark of tools/bench.sh: the page tool and Tesseract's layout
analysis on every sample page, scored by tools/score_layout.py, each with its
time per page, on one core.

usage: layout_bench.py --ocrpage PROGRAM [--pages DIR] [--repeat N] [--peer-repeat N]

Ours is `PROGRAM --json --codeset SET IMAGE`; the peer is Debian's tesseract-ocr,
`tesseract IMAGE stdout --psm 3 -l LANGS hocr` in one process per page
(OMP_THREAD_LIMIT=1), with eng and, where installed, the language of the page's
code set (chi_tra for big5, chi_sim for gb, jpn for sjis, kor for ksc). Its lines are the
boxes of the hOCR's ocr_line, ocr_header, ocr_caption and ocr_textfloat elements
(ocrx_textfloat too), 'v' where the line's textangle is 90 or 270; its graphics
are the ocr_separator (rules) and ocr_photo / ocr_image (pictures) boxes. hOCR
boxes end one past the last pixel; they are made inclusive.

Both run pinned with taskset to one core: OCRK_BENCH_CPU when this process may
run there, else the highest it may run on. A page's time is the median wall
time of whole runs (process start, reading the image, output): --repeat runs of
ours (default 5), --peer-repeat of the peer (default 3).

The pages are every page of data/samples/ and the pages the renderer makes at
build time (the pages made like real ones, the further cards, the documents and
scans), rendered afresh into --pages DIR (default build/bench/pages).
Prints both score tables and a row per page; with OCRK_BENCH_TABLE set, appends
the rows in the format of bench/ratio_reporter.h (the scores in the labels:
r recall, p precision, s lines spanning two, g true graphics matched of true,
f lines and graphics found). Exit status 1 when a side cannot be run or scored.

Two variants of a page may well give the same scores: the peer finds the same
seven lines on card_logo, card_logo_photo and card_logo_skew (the contact
lines of the two columns joined, the frame taken for a picture), with other
graphics each time; the f figures tell the runs apart.
"""

import argparse
import html.parser
import os
import statistics
import subprocess
import sys
import time

TOOLS = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)
import score_layout as sl  # noqa: E402

COMMITTED = ["card_tc", "page_sc", "page_ja", "page_ko", "page_en", "card_logo", "card_ja_v"]
RENDERED = ["a4_mixed", "card_logo_photo", "card_logo_skew", "card_ja_v_photo",
            "card_ja_v_skew", "page_table", "page_table_photo", "page_table_skew"]
LANGS = {"big5": "chi_tra", "gb": "chi_sim", "sjis": "jpn", "ksc": "kor"}
LINE_CLASSES = {"ocr_line", "ocr_header", "ocr_caption", "ocr_textfloat", "ocrx_textfloat"}
GRAPHIC_CLASSES = {"ocr_separator": "rule", "ocr_photo": "picture", "ocr_image": "picture"}


class Hocr(html.parser.HTMLParser):
    """The line and graphic boxes of Tesseract's hOCR."""

    def __init__(self):
        super().__init__()
        self.lines, self.graphics = [], []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        cls, title = a.get("class", ""), a.get("title", "")
        if cls not in LINE_CLASSES and cls not in GRAPHIC_CLASSES:
            return
        props = dict((p.strip().split(" ", 1) + [""])[:2] for p in title.split(";") if p.strip())
        l, t, r, b = (int(v) for v in props["bbox"].split())
        box = (l, t, r - 1, b - 1)
        if cls in LINE_CLASSES:
            angle = props.get("textangle", "0").strip()
            self.lines.append(("v" if angle in ("90", "270") else "h", box))
        else:
            self.graphics.append((GRAPHIC_CLASSES[cls], box))


def parse_hocr(text):
    """The lines ('h' or 'v', box) and graphics (kind, box) of an hOCR text."""
    p = Hocr()
    p.feed(text)
    return p.lines, p.graphics


def bench_cpu():
    """The core to pin to: OCRK_BENCH_CPU when allowed, else the highest allowed."""
    allowed = sorted(os.sched_getaffinity(0))
    want = os.environ.get("OCRK_BENCH_CPU", "")
    return int(want) if want.isdigit() and int(want) in allowed else allowed[-1]


def timed(cmd, runs, env=None):
    """The output of the last run and the median wall time of runs, in us."""
    times, out = [], ""
    for _ in range(runs):
        t = time.perf_counter()
        done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env=env)
        times.append((time.perf_counter() - t) * 1e6)
        if done.returncode != 0:
            raise sl.ScoreError(f"{' '.join(cmd)} exited with {done.returncode}: "
                                f"{done.stderr.strip()[-300:]}")
        out = done.stdout
    return out, statistics.median(times)


def tesseract_langs():
    """The languages whose data the installed Tesseract has."""
    done = subprocess.run(["tesseract", "--list-langs"], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    return set(done.stdout.split()[1:]) if done.returncode == 0 else set()


def rendered():
    """The pages the renderer makes that are not committed: the ones made like
    real pages, the further cards and the documents and scans, as the renderer
    names them (it needs Debian's python3 with PIL); RENDERED when it cannot
    say."""
    said = subprocess.run(["/usr/bin/python3", "-c",
                           "import sys; sys.path.insert(0, sys.argv[1]); import render_samples as r; "
                           "print(' '.join(n for n in r.REAL + r.CARDS + r.DOCS))", TOOLS],
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    names = said.stdout.split() if said.returncode == 0 else []
    return ["a4_mixed"] + [n for n in names if n not in COMMITTED] if names else RENDERED


def truths(pages_dir):
    """The ground truths of every page, the rendered ones made afresh."""
    os.makedirs(pages_dir, exist_ok=True)
    names = rendered()
    args = [a for n in names for a in ("--page", n)]
    subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "render_samples.py"),
                    "--out", pages_dir] + args, check=True)
    return ([os.path.join(TOP, "data", "samples", n + ".txt") for n in COMMITTED]
            + [os.path.join(pages_dir, n + ".txt") for n in names])


def label(who, s):
    """A side's label in the benchmark table, with its scores."""
    return (f"{who} r{s['recall']:.2f} p{s['precision']:.2f} s{s['spanning']} "
            f"g{s['graphics']}/{s['true_graphics']} f{s['found']}/{s['found_graphics']}")


def main(argv):
    """Runs both sides on every page; answers the exit status."""
    ap = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1].strip()[len("usage: "):],
                                 description=__doc__.split("\n\n", 2)[2],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ocrpage", required=True)
    ap.add_argument("--pages", default=os.path.join(TOP, "build", "bench", "pages"))
    ap.add_argument("--repeat", type=int, default=5)
    ap.add_argument("--peer-repeat", type=int, default=3)
    args = ap.parse_args(argv)
    cpu = bench_cpu()
    pin = ["taskset", "-c", str(cpu)]
    installed = tesseract_langs()
    if "eng" not in installed:
        print("layout_bench.py: tesseract with its eng data is not installed "
              "(tesseract-ocr, see tools/packages.txt)", file=sys.stderr)
        return 1
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    ours, peer, rows = [], [], []
    try:
        for path in truths(args.pages):
            truth = sl.read_truth(path)
            cmd = pin + [args.ocrpage, "--json", "--codeset", truth.codeset, truth.image]
            text, us = timed(cmd, args.repeat)
            ours.append(sl.score(truth, *sl.parse_ocrpage(text)))
            langs = "eng" + ("+" + LANGS[truth.codeset]
                             if LANGS.get(truth.codeset) in installed else "")
            cmd = pin + ["tesseract", truth.image, "stdout", "--psm", "3", "-l", langs, "hocr"]
            text, peer_us = timed(cmd, args.peer_repeat, env)
            peer.append(sl.score(truth, *parse_hocr(text)))
            rows.append((f"layout {truth.name}", label("ocrpage", ours[-1]), us,
                         label("tesseract", peer[-1]), peer_us))
    except (sl.ScoreError, OSError, subprocess.CalledProcessError) as e:
        print(f"layout_bench.py: {e}", file=sys.stderr)
        return 1
    print(f"pinned to core {cpu}; times are medians of {args.repeat} runs (ours) and "
          f"{args.peer_repeat} (tesseract)\n")
    print(sl.table(ours, "ours"))
    print()
    print(sl.table(peer, "tesseract"))
    print()
    for what, a, us, b, peer_us in rows:
        print(f"{what:30} {a:38} {us / 1e3:9.1f} ms  {b:40} {peer_us / 1e3:9.1f} ms  "
              f"{peer_us / us:6.1f}x")
    table = os.environ.get("OCRK_BENCH_TABLE")
    if table:
        with open(table, "a", encoding="utf-8") as f:
            for what, a, us, b, peer_us in rows:
                f.write(f"{what}\t{a}\t{us:.3f}\t{b}\t{peer_us:.3f}\t{peer_us / us:.4f}\tpages\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
