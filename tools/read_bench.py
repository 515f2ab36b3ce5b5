#!/usr/bin/env python3
"""The reading benchmark of tools/bench.sh: the page tool's reader and Tesseract
alone on every sample card and page, both scored by tools/score_read.py (CER by
line boxes and, on a card, the fields), each with its warm time per page, on
one core.

usage: read_bench.py --ocrpage PROGRAM [--peer-fields PROGRAM] [--pages DIR]
                     [--count N] [--repeat R] [--max-repeat M] [--page NAME]...

Ours is `PROGRAM --json --read --codeset SET IMAGE...`; the peer is Debian's
tesseract-ocr, `tesseract LIST stdout --psm 3 -l LANGS hocr`, where LIST is a
text file naming the image (Tesseract reads every image of a list in one
process) and LANGS the language of the page's code set where its data is
installed (chi_tra for big5, chi_sim for gb, jpn for sjis, kor for ksc), then
eng: the languages our reader loads, in its order. The peer's lines are the
hOCR's ocr_line, ocr_header, ocr_caption and ocr_textfloat elements (boxes made
inclusive, 'v' where the textangle is 90 or 270) with the text of their words
joined by spaces, in the hOCR's order; its page text is those lines, one a line.
Its fields come from our field rules over its lines: bench/read_peer_fields
(--peer-fields, default build/bench/read_peer_fields) is given the lines and
answers the fields as the reader would have found them from that text.

Warm time. Both sides load their engine once per process, so a page's time is
taken from two runs of each side: one with the page once, one with the page
N+1 times (--count N, default 4; ours as N+1 IMAGEs, the peer as a list of N+1
lines), and the warm time per page is (time of the N+1 run - time of the
one-page run) / N. It holds everything a page costs once the engine is up, on
both sides alike: reading the image, layout, recognition and the output (ours:
binarisation, the kernel's steps, the fields and the JSON too). The page tool's
own per-step times ("times_ms") are not used: they leave out the image decoding
and the output, and Tesseract has nothing to set beside them. The one-page run,
engine start included, is printed too.

On a shared machine other work only ever makes a run slower, so each time is
the least of its runs: the four runs of a page (ours and the peer's, one page
and N+1) go in turn, round after round, so that a busy spell hits both sides
alike; at least --repeat rounds (default 3), and more, up to --max-repeat
(default 8), until each of the four has two runs within 2 % of one another at
its least. The spread (the median over the least, of the N+1 runs) is printed
per page and side, so a noisy figure shows as one. Both sides of a page run
pinned with taskset to one core with OMP_THREAD_LIMIT=1: OCRK_BENCH_CPU when
this process may run there, else the allowed core that was the least busy over
a moment before the page; that load from other work is printed in the page's
row (above 10 % also a warning: the page's figures are then not to be
trusted).

The pages are every page tools/render_samples.py knows: those committed in
data/samples/, the rest rendered afresh into --pages DIR (default
build/bench/pages); --page NAME (repeatable) takes only those. Prints both score
tables and a row per page: our CER, F1 and warm ms, the peer's, and the time
ratio ours/peer; with OCRK_BENCH_TABLE set, appends the rows in the format of
bench/ratio_reporter.h (whose ratio is peer/ours; the scores in the labels: c
CER, f F1 on a card). Exit status 1 when a side cannot be run or scored.
"""

import argparse
import html.parser
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

TOOLS = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(TOOLS)
sys.path.insert(0, TOOLS)
import layout_bench as lb  # noqa: E402
import score_read as sr  # noqa: E402


class HocrText(html.parser.HTMLParser):
    """The lines of Tesseract's hOCR with their text, page by page: pages is a
    list of pages, each a list of (direction, box, text)."""

    def __init__(self):
        super().__init__()
        self.pages = []
        self.depth = 0
        self.line = None      # (depth, direction, box, words) of the open line
        self.word = None      # (depth, [pieces]) of the open word

    def handle_starttag(self, tag, attrs):
        self.depth += 1
        a = dict(attrs)
        cls, title = a.get("class", ""), a.get("title", "")
        if cls == "ocr_page":
            self.pages.append([])
        elif cls in lb.LINE_CLASSES and self.pages:
            props = dict((p.strip().split(" ", 1) + [""])[:2] for p in title.split(";")
                         if p.strip())
            left, top, right, bottom = (int(v) for v in props["bbox"].split())
            angle = props.get("textangle", "0").strip()
            self.line = (self.depth, "v" if angle in ("90", "270") else "h",
                         (left, top, right - 1, bottom - 1), [])
        elif cls == "ocrx_word" and self.line is not None:
            self.word = (self.depth, [])

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        self.handle_endtag(tag)

    def handle_data(self, data):
        if self.word is not None:
            self.word[1].append(data)

    def handle_endtag(self, tag):
        if self.word is not None and self.depth == self.word[0]:
            text = "".join(self.word[1]).strip()
            if text:
                self.line[3].append(text)
            self.word = None
        if self.line is not None and self.depth == self.line[0]:
            depth, direction, box, words = self.line
            self.pages[-1].append((direction, box, " ".join(words)))
            self.line = None
        self.depth -= 1


def parse_hocr(text):
    """The lines (direction, box, text) of each page of an hOCR text."""
    p = HocrText()
    p.feed(text)
    p.close()
    return p.pages


def peer_fields(program, codeset, lines, code_tables, word_lists):
    """The fields our field rules find in the peer's lines (direction, box,
    text), through read_peer_fields, as its JSON gives them."""
    rows = [codeset] + [f"{b[0]} {b[1]} {b[2]} {b[3]} {d}\t{' '.join(t.split())}"
                        for d, b, t in lines]
    cmd = [program, code_tables, word_lists]
    done = subprocess.run(cmd, input="\n".join(rows) + "\n", stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    if done.returncode != 0:
        raise sr.ScoreError(f"{' '.join(cmd)} exited with {done.returncode}: "
                            f"{done.stderr.strip()[-300:]}")
    try:
        return json.loads(done.stdout)["fields"]
    except (ValueError, KeyError, TypeError) as e:
        raise sr.ScoreError(f"read_peer_fields answered no fields object ({e!r})")


def timed_once(cmd, env):
    """The output of one run of cmd and its wall time, in us."""
    t = time.perf_counter()
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          env=env)
    us = (time.perf_counter() - t) * 1e6
    if done.returncode != 0:
        raise sr.ScoreError(f"{' '.join(cmd)} exited with {done.returncode}: "
                            f"{done.stderr.strip()[-300:]}")
    return done.stdout, us


def settled(times):
    """Whether the two least of times lie within 2 % of one another."""
    if len(times) < 2:
        return False
    a, b = sorted(times)[:2]
    return b <= a * 1.02


def least_times(cmds, repeat, max_repeat, env):
    """Runs the commands in turn, round after round: at least repeat rounds,
    then more until every command's two least times are within 2 %, or
    max_repeat rounds. Answers the output of each command's first run and its
    times, in us."""
    outs, times = [None] * len(cmds), [[] for _ in cmds]
    for done in range(max_repeat):
        if done >= repeat and all(settled(t) for t in times):
            break
        for i, cmd in enumerate(cmds):
            out, us = timed_once(cmd, env)
            if outs[i] is None:
                outs[i] = out
            times[i].append(us)
    return outs, times


def warm(one, many, count):
    """From the times of the one-page runs and the N+1 runs: the least one-page
    time, the warm time per page ((least N+1 - least one) / count) and the
    spread of the N+1 runs (their median over their least), in us."""
    t1, tn = min(one), min(many)
    return t1, (tn - t1) / count, statistics.median(many) / tn


def cpu_ticks(cpu):
    """The busy and the total ticks of a core so far, from /proc/stat (None
    where it cannot be read)."""
    try:
        with open("/proc/stat", encoding="ascii") as f:
            for line in f:
                if line.startswith(f"cpu{cpu} "):
                    v = [int(x) for x in line.split()[1:]]
                    idle = v[3] + (v[4] if len(v) > 4 else 0)
                    return sum(v[:8]) - idle, sum(v[:8])
    except OSError:
        pass
    return None


def core_loads(cpus, seconds=0.25):
    """The busy share of each core over a moment, 0 to 1 (1 where unknown)."""
    before = {c: cpu_ticks(c) for c in cpus}
    time.sleep(seconds)
    out = {}
    for c in cpus:
        a, b = before[c], cpu_ticks(c)
        out[c] = (b[0] - a[0]) / (b[1] - a[1]) if a and b and b[1] > a[1] else 1.0
    return out


def bench_cpu():
    """The core to pin to and its load from other work: OCRK_BENCH_CPU when
    this process may run there, else the least busy allowed core."""
    allowed = sorted(os.sched_getaffinity(0))
    want = os.environ.get("OCRK_BENCH_CPU", "")
    loads = core_loads(allowed)
    if want.isdigit() and int(want) in allowed:
        return int(want), loads[int(want)]
    cpu = min(reversed(allowed), key=lambda c: loads[c])
    return cpu, loads[cpu]


def page_names():
    """Every page tools/render_samples.py knows, as it lists them."""
    done = subprocess.run(["/usr/bin/python3", "-c",
                           "import sys; sys.path.insert(0, sys.argv[1]); import render_samples; "
                           "print('\\n'.join(render_samples.ALL))", TOOLS],
                          stdout=subprocess.PIPE, check=True, text=True)
    return done.stdout.split()


def truths(pages_dir, only):
    """The ground truths of the pages (of only, when given), those not
    committed rendered afresh."""
    names = [n for n in page_names() if not only or n in only]
    if only and set(only) - set(names):
        raise sr.ScoreError(f"no sample page {', '.join(sorted(set(only) - set(names)))}")
    committed = os.path.join(TOP, "data", "samples")
    fresh = [n for n in names if not os.path.exists(os.path.join(committed, n + ".txt"))]
    if fresh:
        os.makedirs(pages_dir, exist_ok=True)
        subprocess.run(["/usr/bin/python3", os.path.join(TOOLS, "render_samples.py"),
                        "--out", pages_dir] + [a for n in fresh for a in ("--page", n)],
                       check=True, stdout=subprocess.DEVNULL)
    return [os.path.join(pages_dir if n in fresh else committed, n + ".txt") for n in names]


def label(who, s):
    """A side's label in the benchmark table, with its scores."""
    f = s["fields"]
    return f"{who} c{s['cer']:.3f}" + (f" f{f['f1']:.2f}" if f else "")


def main(argv):
    """Runs both sides on every page; answers the exit status."""
    ap = argparse.ArgumentParser(usage=__doc__.split("\n\n")[1].strip()[len("usage: "):],
                                 description=__doc__.split("\n\n", 2)[2],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ocrpage", required=True)
    ap.add_argument("--peer-fields",
                    default=os.path.join(TOP, "build", "bench", "read_peer_fields"))
    ap.add_argument("--pages", default=os.path.join(TOP, "build", "bench", "pages"))
    ap.add_argument("--count", type=int, default=4)
    ap.add_argument("--repeat", type=int, default=3)
    ap.add_argument("--max-repeat", type=int, default=8)
    ap.add_argument("--page", action="append", default=[])
    args = ap.parse_args(argv)
    if args.count < 1 or args.repeat < 1:
        ap.error("--count and --repeat take at least 1")
    args.max_repeat = max(args.max_repeat, args.repeat)
    installed = lb.tesseract_langs()
    if "eng" not in installed:
        print("read_bench.py: tesseract with its eng data is not installed "
              "(tesseract-ocr, see tools/packages.txt)", file=sys.stderr)
        return 1
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    code_tables = os.path.join(TOP, "data", "codetables")
    word_lists = os.path.join(TOP, "data", "wordlists")
    ours, peer, rows = [], [], []
    try:
        with tempfile.TemporaryDirectory() as tmp:
            for path in truths(args.pages, args.page):
                truth = sr.read_truth(path)
                cpu, load = bench_cpu()
                if load > 0.1:
                    print(f"read_bench.py: warning: core {cpu} is {100 * load:.0f} % busy with "
                          f"other work before {truth.name}; its times are not to be trusted",
                          file=sys.stderr)
                pin = ["taskset", "-c", str(cpu)]
                base = pin + [args.ocrpage, "--json", "--read", "--codeset", truth.codeset]
                lists = []
                for n in (1, args.count + 1):
                    lists.append(os.path.join(tmp, f"{truth.name}.{n}.list"))
                    with open(lists[-1], "w", encoding="utf-8") as f:
                        f.write((os.path.abspath(truth.image) + "\n") * n)
                lang = lb.LANGS.get(truth.codeset)
                langs = (lang + "+" if lang in installed else "") + "eng"
                tess = [pin + ["tesseract", li, "stdout", "--psm", "3", "-l", langs, "hocr"]
                        for li in lists]
                outs, times = least_times([base + [truth.image],
                                           base + [truth.image] * (args.count + 1),
                                           tess[0], tess[1]], args.repeat, args.max_repeat, env)
                one_us, us, spread = warm(times[0], times[1], args.count)
                peer_one_us, peer_us, peer_spread = warm(times[2], times[3], args.count)
                ours.append(sr.score(truth, *sr.parse_read(outs[0])))
                text = outs[2]
                pages = parse_hocr(text)
                if not pages:
                    raise sr.ScoreError(f"tesseract gave no page for {truth.image}")
                lines = pages[0]
                fields = (peer_fields(args.peer_fields, truth.codeset, lines, code_tables,
                                      word_lists) if truth.fields is not None else {})
                peer.append(sr.score(truth, [(b, t) for _, b, t in lines],
                                     "".join(t + "\n" for _, _, t in lines), fields))
                rows.append((truth.name, ours[-1], us, one_us, peer[-1], peer_us, peer_one_us,
                             spread, peer_spread, len(times[0]), cpu, load))
                print(f"read_bench.py: {truth.name} done", file=sys.stderr)
    except (sr.ScoreError, OSError, subprocess.CalledProcessError) as e:
        print(f"read_bench.py: {e}", file=sys.stderr)
        return 1
    print(f"each page pinned to the least busy core; warm time per page = (least of "
          f"{args.repeat} to {args.max_repeat} runs over {args.count + 1} pages - least over 1) / "
          f"{args.count}\n")
    print(sr.table(ours, "ours", judged=False))
    print()
    print(sr.table(peer, "tesseract", judged=False))
    print()

    def f1(s):
        return f"{s['fields']['f1']:.3f}" if s["fields"] else "-"

    head = ("page", "ours CER", "F1", "ms", "tesseract CER", "F1", "ms", "ours/peer",
            "ms one page: ours", "tesseract", "spread: ours", "tesseract", "rounds", "core",
            "busy")
    out = [head] + [(name, f"{a['cer']:.4f}", f1(a), f"{us / 1e3:.1f}", f"{b['cer']:.4f}",
                     f1(b), f"{peer_us / 1e3:.1f}",
                     f"{us / peer_us:.2f}" if us > 0 and peer_us > 0 else "-",
                     f"{one / 1e3:.1f}", f"{peer_one / 1e3:.1f}", f"{sp:.3f}", f"{psp:.3f}",
                     str(n), str(cpu), f"{100 * load:.0f} %")
                    for name, a, us, one, b, peer_us, peer_one, sp, psp, n, cpu, load in rows]
    widths = [max(len(r[i]) for r in out) for i in range(len(head))]
    lines = ["  ".join(c.ljust(w) if i == 0 else c.rjust(w)
                       for i, (c, w) in enumerate(zip(r, widths))) for r in out]
    lines.insert(1, "-" * len(lines[0]))
    print("\n".join(lines))
    print("(ms: warm time per page; ours/peer below 1: ours is faster; ms one page: a "
          "process reading the page once, engine start included; spread: the median of the "
          "runs over N+1 pages over their least, 1.000 on a quiet core; core, busy: the core "
          "the page ran on and its load from other work just before)")
    table = os.environ.get("OCRK_BENCH_TABLE")
    if table:
        with open(table, "a", encoding="utf-8") as f:
            for name, a, us, _, b, peer_us, *_ in rows:
                ratio = peer_us / us if us > 0 else float("nan")
                f.write(f"read {name}\t{label('ocrpage', a)}\t{us:.3f}\t"
                        f"{label('tesseract', b)}\t{peer_us:.3f}\t{ratio:.4f}\tpages\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
