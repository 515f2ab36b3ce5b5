"""Tests of tools/score_layout.py: the matching of found lines to true lines, the
count of lines spanning two, both ground-truth formats, and the exit status on
a page tool's JSON; and of the reading of Tesseract's hOCR in
tools/layout_bench.py."""

import contextlib
import io
import json
import os
import sys
import tempfile
import unittest

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import layout_bench  # noqa: E402
import score_layout as sl  # noqa: E402


def truth(lines, graphics=()):
    """A ground truth of (direction, box, characters) lines and (kind, box) graphics."""
    t = sl.Truth("fake", "fake.pbm", "big5")
    t.lines = [(d, b, list(c)) for d, b, c in lines]
    t.graphics = list(graphics)
    return t


def chars_along(box, n):
    """n characters side by side filling box."""
    l, t, r, b = box
    w = (r - l + 1) // n
    return [(l + k * w, t, l + (k + 1) * w - 1, b) for k in range(n)]


def union(boxes):
    """The bounds of boxes."""
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


ROW_A, ROW_B = (0, 0, 99, 9), (0, 20, 99, 29)


class Matching(unittest.TestCase):
    def test_pairs(self):
        cases = [
            # (true boxes, found boxes, pairs)
            ([ROW_A], [ROW_A], [(0, 0)]),
            ([ROW_A], [(0, 0, 49, 9)], [(0, 0)]),          # half the union: a match
            ([ROW_A], [(0, 0, 48, 9)], []),                # just under half
            ([ROW_A], [(50, 0, 149, 9)], []),              # half of each, a third of the union
            ([ROW_A, ROW_B], [(0, 0, 99, 29)], []),        # one box over two rows
            ([ROW_A], [(0, 0, 89, 9), ROW_A], [(0, 1)]),   # the closer one takes the line
            ([ROW_A, (0, 0, 89, 9)], [(0, 0, 94, 9)], [(0, 0)]),  # one found line, one match
            ([], [ROW_A], []),
        ]
        for true, found, pairs in cases:
            with self.subTest(true=true, found=found):
                self.assertEqual(sl.match(true, found), pairs)

    def test_spanning_counts_the_characters_held(self):
        page = truth([("h", ROW_A, chars_along(ROW_A, 10)), ("h", ROW_B, chars_along(ROW_B, 10))])
        cases = [
            ((0, 0, 99, 29), 1),     # both rows whole
            ((0, 0, 99, 24), 1),     # the second row's characters half inside: held
            ((0, 0, 99, 23), 0),     # under half inside
            ((0, 0, 49, 29), 1),     # half of each row: both held
            ((0, 0, 39, 29), 0),     # under half of each
            ((0, 0, 99, 9), 0),      # the one row
        ]
        for box, spanning in cases:
            with self.subTest(box=box):
                self.assertEqual(sl.score(page, [("h", box)], [])["spanning"], spanning)

    def test_skewed_bounds_reaching_over_a_neighbours_end_do_not_span(self):
        # rows turned so that each character sits a pixel lower than the one before:
        # the bounds of the first reach over the first three characters of the next
        a = [(10 * k, k, 10 * k + 9, k + 9) for k in range(10)]
        b = [(10 * k, k + 12, 10 * k + 9, k + 21) for k in range(10)]
        a, b = (union(a), a), (union(b), b)
        page = truth([("h", a[0], a[1]), ("h", b[0], b[1])])
        s = sl.score(page, [("h", a[0]), ("h", b[0])], [])
        self.assertEqual((s["matched"], s["spanning"], s["passed"]), (2, 0, True))

    def test_what_the_true_lines_own_box_holds_is_no_span(self):
        # a long line whose own (true) box holds most of a short line below it,
        # as on a turned page: found as the true box, or a few pixels larger, it
        # does not span; grown well past the short line, or unmatched, it does
        long_box, short_box = (0, 0, 199, 19), (0, 12, 39, 31)
        page = truth([("h", long_box, chars_along(long_box, 20)),
                      ("h", short_box, chars_along(short_box, 4))])
        cases = [
            ((0, 0, 199, 19), 0),
            ((0, 0, 201, 25), 0),     # within the slack
            ((0, 0, 199, 60), 1),     # holds the short line whole: a span of its own
        ]
        for box, spanning in cases:
            with self.subTest(box=box):
                s = sl.score(page, [("h", box), ("h", short_box)], [])
                self.assertEqual(s["spanning"], spanning)

    def test_figures_and_verdict(self):
        frame = ("frame", (0, 0, 199, 99))
        page = truth([("h", ROW_A, []), ("v", (150, 0, 159, 90), [])], [frame])
        s = sl.score(page, [("h", ROW_A), ("h", (150, 0, 159, 90))], [("rule", frame[1])])
        self.assertEqual((s["recall"], s["precision"], s["graphics"], s["direction_wrong"],
                          s["passed"]), (1.0, 1.0, 1, 1, True))
        s = sl.score(page, [("h", ROW_A), ("v", (150, 0, 159, 90)), ("h", (0, 40, 9, 49))], [])
        self.assertEqual((s["recall"], round(s["precision"], 3), s["graphics"], s["passed"]),
                         (1.0, 0.667, 0, False))
        s = sl.score(truth([]), [], [])
        self.assertEqual((s["recall"], s["precision"], s["passed"]), (1.0, 1.0, True))


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def test_both_truth_formats(self):
        old = sl.read_truth(self.write("page_en.txt", "# c\npage page_en 300 200 300 2\n"
                                       "line 0 50 10 10 99 59 12 20 97 55 2 | ab\n"
                                       "c U+0061 12 30 40 55 10 10 50 59 a\n"
                                       "c U+0020 - - - - 51 10 60 59\nend\n"))
        self.assertEqual((old.name, old.codeset, os.path.basename(old.image)),
                         ("page_en", "english", "page_en.pbm"))
        self.assertEqual(old.lines, [("h", (12, 20, 97, 55), [(12, 30, 40, 55)])])
        new = sl.read_truth(self.write("x.txt", "truth x x_photo.jpg 300 200 300 sjis\n"
                                       "skew 0.0\nlines 1 1\nline v 5 6 7 8 1 | a\n"
                                       "c U+0061 5 6 7 8 a\ngraphics 1\n"
                                       "graphic rule 1 2 3 4\nend\n"))
        self.assertEqual((new.codeset, os.path.basename(new.image), new.lines, new.graphics),
                         ("sjis", "x_photo.jpg", [("v", (5, 6, 7, 8), [(5, 6, 7, 8)])],
                          [("rule", (1, 2, 3, 4))]))
        with self.assertRaises(sl.ScoreError):
            sl.read_truth(self.write("empty.txt", "# nothing\n"))

    def test_exit_status_on_the_tools_json(self):
        t = self.write("x.txt", "truth x x.pbm 300 200 300 big5\nlines 2 0\n"
                       "line h 0 0 99 9 0 | a\nline h 0 20 99 29 0 | b\n"
                       "graphics 1\ngraphic frame 0 0 199 99\nend\n")
        page = lambda lines, graphics: {"pages": [{"line_list": lines, "graphics": graphics}]}
        line = lambda b: {"box": b, "direction": "h", "characters": 1, "char_boxes": [b]}
        frame = [{"kind": "frame", "box": [0, 0, 199, 99]}]
        cases = [
            (page([line([0, 0, 99, 9]), line([0, 20, 99, 29])], frame), 0),
            (page([line([0, 0, 99, 29])], frame), 1),          # one line over both
            (page([line([0, 0, 99, 9]), line([0, 20, 99, 29])], []), 1),  # the frame missed
            ({"pages": [{"lines": 2}]}, 2),                      # no line_list
        ]
        for doc, status in cases:
            with self.subTest(doc=doc):
                j = self.write("out.json", json.dumps(doc))
                with contextlib.redirect_stdout(io.StringIO()), \
                        contextlib.redirect_stderr(io.StringIO()):
                    self.assertEqual(sl.main(["--json", j, t]), status)


class Hocr(unittest.TestCase):
    def test_line_and_graphic_boxes_made_inclusive(self):
        text = """<div class='ocr_page' id='page_1' title='image "x"; bbox 0 0 600 400'>
   <div class='ocr_carea' id='block_1_1' title="bbox 10 10 300 100">
    <p class='ocr_par' id='par_1_1' lang='eng' title="bbox 10 10 300 100">
     <span class='ocr_line' id='line_1_1' title="bbox 10 10 300 40; baseline 0 -5; x_size 30">
      <span class='ocrx_word' id='word_1_1' title='bbox 10 10 100 40; x_wconf 90'>Ya</span>
     </span>
     <span class='ocr_caption' id='line_1_2' title="bbox 10 60 300 100; baseline 0 -3">x</span>
     <span class='ocr_textfloat' id='line_1_3' title="bbox 400 10 430 300; textangle 90">y</span>
    </p></div>
   <div class='ocr_separator' id='block_1_2' title="bbox 10 150 590 153"></div>
   <div class='ocr_photo' id='block_1_3' title="bbox 0 0 600 400"></div></div>"""
        lines, graphics = layout_bench.parse_hocr(text)
        self.assertEqual(lines, [("h", (10, 10, 299, 39)), ("h", (10, 60, 299, 99)),
                                 ("v", (400, 10, 429, 299))])
        self.assertEqual(graphics, [("rule", (10, 150, 589, 152)), ("picture", (0, 0, 599, 399))])


if __name__ == "__main__":
    unittest.main()
