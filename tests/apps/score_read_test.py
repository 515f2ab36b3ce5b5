"""Tests of tools/score_read.py: the edit distance against the plain table, the
comparison of texts and field values, the counting of fields as values, the
figures and limits of a page, and the exit status on a page tool's JSON; and of
the reading of Tesseract's hOCR in tools/read_bench.py, on a fixture and on
what the installed Tesseract reads from a sample page."""

import contextlib
import io
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(TOP, "tools"))
import read_bench  # noqa: E402
import score_read as sr  # noqa: E402


def plain_distance(a, b):
    """The edit distance by the whole table, row by row."""
    row = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        prev, row = row, [i]
        for j, cb in enumerate(b, 1):
            row.append(min(prev[j] + 1, row[j - 1] + 1, prev[j - 1] + (ca != cb)))
    return row[-1]


class Distance(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("", "", 0),
            ("", "周景翰", 3),
            ("周景翰", "", 3),
            ("周景翰", "周景翰", 0),
            ("周景翰", "周景輸", 1),            # one substitution
            ("周景翰", "周翰", 1),              # one deletion
            ("kitten", "sitting", 3),
            ("ab", "ba", 2),                   # no transpositions
            ("a" * 70, "a" * 69 + "b", 1),     # past one machine word
            ("x" + "a" * 130, "a" * 130 + "x", 2),
        ]
        for a, b, d in cases:
            with self.subTest(a=a, b=b):
                self.assertEqual(sr.distance(a, b), d)
                self.assertEqual(sr.distance(b, a), d)

    def test_agrees_with_the_plain_table(self):
        rng = random.Random(7)
        for _ in range(3000):
            n, m = rng.randrange(0, 90), rng.randrange(0, 90)
            a = "".join(rng.choice("ab周-") for _ in range(n))
            b = "".join(rng.choice("ab周-") for _ in range(m))
            self.assertEqual(sr.distance(a, b), plain_distance(a, b), (a, b))


class Comparing(unittest.TestCase):
    def test_squeeze_and_field_keys(self):
        cases = [
            # (field, one value, another, compared equal)
            ("name", "周 景翰", "周景翰", True),            # whitespace goes
            ("name", "山田\u3000太郎", "山田太郎", True),    # the ideographic space too
            ("company", "ＡＢＣ\tＬｔｄ.", "ABCLtd.", True),  # NFKC: full width letters
            ("address", "〒100-0001", "〒100-0001", True),
            ("name", "周景翰", "周景輸", False),
            ("email", "a.b@x.example", "a.b@x.examp1e", False),
            ("phone", "(02) 2736-5108", "02-2736-5108", True),   # digits only
            ("fax", "０３-１２３４-５６７８", "03 1234 5678", True),
            ("mobile", "+886 912 345 678", "0912 345 678", False),
            ("url", "www.x.example/1", "www.x.example/l", False),
            ("phone", "2736-5108", "2736-5109", False),
            ("phone", "〇三・五八一二・四四七〇", "03-5812-4470", True),   # kanji numerals
            ("mobile", "١٢٣", "123", True),                            # any script's digits
            ("phone", "n/a", "none", False),       # without digits: the text, not ""
        ]
        for field, a, b, same in cases:
            with self.subTest(field=field, a=a, b=b):
                self.assertEqual(sr.field_key(field, a) == sr.field_key(field, b), same)

    def test_fields_are_values(self):
        T = {"name": ["周景翰"], "phone": ["(02) 1", "(02) 1", "(02) 2"], "email": ["a@x.example"]}
        cases = [
            # (found, right, precision, recall, misses)
            (T, 5, 1.0, 1.0, []),
            ({"name": ["周 景翰"], "phone": ["021", "022", "02 1"], "email": ["a@x.example"]},
             5, 1.0, 1.0, []),
            # a repeated true value must be found as often as it is printed
            ({"name": ["周景翰"], "phone": ["(02) 1", "(02) 2"], "email": ["a@x.example"]},
             4, 1.0, 0.8, [("phone", "-", "(02) 1")]),
            ({"name": ["周景翰"], "phone": ["(02) 1"] * 3 + ["(02) 2"], "email": ["a@x.example"]},
             5, 5 / 6, 1.0, [("phone", "+", "(02) 1")]),
            # a value under the wrong field is wrong there and missing here
            ({"name": ["周景翰"], "phone": ["(02) 1", "(02) 1"], "fax": ["(02) 2"],
              "email": ["a@x.example"]},
             4, 0.8, 0.8, [("phone", "-", "(02) 2"), ("fax", "+", "(02) 2")]),
            ({}, 0, 0.0, 0.0, [("name", "-", "周景翰"), ("phone", "-", "(02) 1"),
                               ("phone", "-", "(02) 1"), ("phone", "-", "(02) 2"),
                               ("email", "-", "a@x.example")]),
        ]
        for found, right, p, r, misses in cases:
            with self.subTest(found=found):
                s = sr.score_fields(T, found)
                self.assertEqual(s["right"], right)
                self.assertAlmostEqual(s["precision"], p)
                self.assertAlmostEqual(s["recall"], r)
                self.assertAlmostEqual(s["f1"], 2 * p * r / (p + r) if p + r else 0.0)
                self.assertEqual(s["misses"], misses)
        self.assertEqual(sr.score_fields({}, {})["f1"], 1.0)

    def test_field_values_checked(self):
        self.assertEqual(sr.field_values({"name": " ", "phone": ["", "1"], "url": []}, "x"),
                         {"phone": ["1"]})
        for bad in ({"name": ["a"]}, {"phone": "1"}, {"phone": [1]}, {"nmae": "a"}, ["a"]):
            with self.subTest(bad=bad), self.assertRaises(sr.ScoreError):
                sr.field_values(bad, "x")


TRUTH = ("truth NAME NAME.pbm 300 200 300 big5\nlines 3 12\n"
         "line h 0 0 99 9 3 | 周景翰\n"
         "line h 0 20 99 29 5 | 電話 (02) 1\n"
         "line h 0 40 99 49 4 | a b@x\n"
         "graphics 0\nend\n")
FIELDS = {"name": "周景翰", "phone": ["(02) 1"], "email": ["ab@x"]}
BOXES = [[0, 0, 99, 9], [0, 20, 99, 29], [0, 40, 99, 49]]


def tool_json(texts, boxes=BOXES, fields=FIELDS, page_text=None):
    """The page tool's JSON with --read for lines of texts at boxes."""
    lines = [{"box": b, "direction": "h", "text": t, "confidence": 0.9, "field": "other"}
             for b, t in zip(boxes, texts)]
    text = "".join(t + "\n" for t in texts) if page_text is None else page_text
    return {"pages": [{"line_list": lines, "text": text, "fields": fields}]}


class Pages(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def write(self, name, text):
        path = os.path.join(self.dir.name, name)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text if isinstance(text, str) else json.dumps(text, ensure_ascii=False))
        return path

    def truth(self, name, fields=FIELDS):
        path = self.write(name + ".txt", TRUTH.replace("NAME", name))
        if fields is not None:
            self.write(name + ".fields", fields)
        return path

    def test_truth_texts_and_fields(self):
        t = sr.read_truth(self.truth("card_x"))
        self.assertEqual(t.texts, ["周景翰", "電話 (02) 1", "a b@x"])
        self.assertEqual(t.fields, {"name": ["周景翰"], "phone": ["(02) 1"], "email": ["ab@x"]})
        self.assertIsNone(sr.read_truth(self.truth("page_x", None)).fields)
        # the renderer's first format: "page" and "line" rows of fonts and cells
        old = sr.read_truth(os.path.join(TOP, "data", "samples", "page_en.txt"))
        self.assertEqual((old.codeset, len(old.texts), old.texts[0]),
                         ("english", len(old.lines), "Notes on the Harbour Street Reading Room"))
        for bad in ("card_y", "card_z"):
            path = self.truth(bad, None)
            if bad == "card_z":
                self.write(bad + ".fields", "{not json")
            with self.subTest(card=bad), self.assertRaises(sr.ScoreError):
                sr.read_truth(path)

    def test_figures(self):
        t = sr.read_truth(self.truth("card_x"))
        true_chars = 3 + 7 + 4
        cases = [
            # (found lines, page text, errors, matched, errors of the page text)
            ([(b, x) for b, x in zip(BOXES, ["周景翰", "電話(02)1", "ab@x"])], None, 0, 3, 0),
            ([(b, x) for b, x in zip(BOXES, ["周景輸", "電話 (02) 1", "a b@x"])], None, 1, 3, 1),
            # a true line unmatched costs its length
            ([(BOXES[0], "周景翰"), (BOXES[2], "ab@x")], None, 7, 2, 7),
            # so does a found line: all insertions, as does one found where no line is
            ([(BOXES[0], "周景翰"), (BOXES[1], "電話(02)1"), (BOXES[2], "ab@x"),
              ((0, 60, 99, 69), "xyz")], None, 3, 3, 3),
            # two lines found as one: the true lines' length, the found line's too;
            # the page text does not look at the boxes
            ([((0, 0, 99, 29), "周景翰電話(02)1"), (BOXES[2], "ab@x")], None, 20, 1, 0),
            # nor at the lines
            ([], "周景翰\n電話 (02) 1\na b@x\n", 14, 0, 0),
            # but the order counts
            ([], "ab@x 周景翰 電話(02)1", 14, 0, sr.distance("周景翰電話(02)1ab@x",
                                                          "ab@x周景翰電話(02)1")),
        ]
        for found, page_text, errors, matched, page_errors in cases:
            with self.subTest(found=found, page_text=page_text):
                text = page_text if page_text is not None else "".join(x for _, x in found)
                s = sr.score(t, [(tuple(b), x) for b, x in found], text, FIELDS)
                self.assertEqual((s["errors"], s["chars"], s["matched"]),
                                 (errors, true_chars, matched))
                self.assertAlmostEqual(s["cer"], errors / true_chars)
                self.assertAlmostEqual(s["page_cer"], page_errors / true_chars)

    def test_limits_by_kind(self):
        cases = [
            # (name, errors in the 14 characters, fields right of 3, passed)
            ("card_x", 0, 3, True),
            ("card_x", 1, 3, False),             # CER 0.071 over 0.02
            ("card_x", 0, 2, False),             # F1 0.8
            ("card_x_photo", 0, 2, False),
            ("card_x_skew", 0, 3, True),          # not photographed: a card's limits
            ("page_x", 0, 0, True),              # a page's fields are not scored
            ("page_x", 1, 3, False),
        ]
        texts = ["周景翰", "電話(02)1", "ab@x"]
        for name, errors, right, passed in cases:
            with self.subTest(name=name, errors=errors, right=right):
                t = sr.read_truth(self.truth(name, FIELDS if name.startswith("card") else None))
                found = list(texts)
                if errors:
                    found[0] = "周景輸"
                fields = dict(list(FIELDS.items())[:right])
                s = sr.score(t, list(zip(map(tuple, BOXES), found)), "".join(found), fields)
                self.assertEqual(s["passed"], passed)
        # a photographed card may miss a little more than a clean one: CER 0.033
        # and F1 0.947 pass the one and fail the other
        truth = TRUTH.replace("| a b@x", "| " + "a" * 50)
        phones = [f"(02) {k}" for k in range(9)]
        for name, passed in (("card_y_photo", True), ("card_y", False)):
            with self.subTest(name=name):
                path = self.write(name + ".txt", truth.replace("NAME", name))
                self.write(name + ".fields", {"name": "周景翰", "phone": phones})
                s = sr.score(sr.read_truth(path), [(tuple(b), x) for b, x in zip(
                    BOXES, ["周景翰", "電話(02)1", "a" * 48])], "",
                    {"name": "周景翰", "phone": phones[1:]})
                self.assertEqual((round(s["cer"], 3), round(s["fields"]["f1"], 3), s["passed"]),
                                 (0.033, 0.947, passed))

    def test_exit_status_on_the_tools_json(self):
        card, page = self.truth("card_x"), self.truth("page_x", None)
        right = ["周景翰", "電話 (02) 1", "a b@x"]
        cases = [
            (card, tool_json(right), [], 0),
            (card, tool_json(right, fields={**FIELDS, "name": "周景輸"}), [], 1),
            (card, tool_json(right, fields={**FIELDS, "name": "周景輸"}), ["--no-limits"], 0),
            (card, tool_json(["周景翰", "電話 (02) 1"]), [], 1),   # a line not read
            (page, tool_json(right, fields={}), [], 0),
            (card, {"pages": [{"line_list": [{"box": b} for b in BOXES]}]}, [], 2),  # no text
            (card, {"pages": []}, [], 2),
            (card, tool_json(right, fields={"phone": "1"}), [], 2),
            (self.truth("card_y", None), tool_json(right), ["--no-limits"], 2),  # no fields file
        ]
        for truth, doc, options, status in cases:
            with self.subTest(truth=truth, doc=doc, options=options):
                j = self.write("out.json", doc)
                with contextlib.redirect_stdout(io.StringIO()), \
                        contextlib.redirect_stderr(io.StringIO()):
                    self.assertEqual(sr.main(options + ["--json", j, truth]), status)

    def test_json_lines_and_the_table_file(self):
        card = self.truth("card_x")
        doc = tool_json(["周景翰", "電話 (02) 1", "a b@x"], fields={**FIELDS, "fax": ["(02) 9"]})
        j = self.write("out.jsonl", json.dumps(doc["pages"][0], ensure_ascii=False) + "\n"
                       + json.dumps(doc["pages"][0]) + "\n")
        table = os.path.join(self.dir.name, "table.json")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            self.assertEqual(sr.main(["--table", table, "--json", j, card]), 1)
        self.assertIn('fax +"(02) 9"', out.getvalue())
        with open(table, encoding="utf-8") as f:
            rows = json.load(f)
        self.assertEqual([(r["page"], r["cer"], r["fields"]["precision"], r["passed"])
                          for r in rows], [("card_x", 0.0, 0.75, False)])


HOCR = """<html><body>
 <div class='ocr_page' id='page_1' title='image "x"; bbox 0 0 600 400'>
  <div class='ocr_carea' title="bbox 10 10 300 100"><p class='ocr_par' title="bbox 10 10 300 100">
   <span class='ocr_line' id='line_1_1' title="bbox 10 10 300 40; baseline 0 -5">
    <span class='ocrx_word' title='bbox 10 10 100 40; x_wconf 90'>TEL</span>
    <span class='ocrx_word' title='bbox 110 10 300 40; x_wconf 90'><strong>(02)</strong>&amp;1</span>
   </span>
   <span class='ocr_caption' title="bbox 10 60 300 100">
    <span class='ocrx_word' title='bbox 10 60 300 100'>周景翰</span></span>
   <span class='ocr_textfloat' title="bbox 400 10 430 300; textangle 90">
    <span class='ocrx_word' title='bbox 400 10 430 300'>縦</span></span>
   <span class='ocr_line' title="bbox 10 350 20 360"></span>
  </p></div></div>
 <div class='ocr_page' id='page_2' title='image "x"; bbox 0 0 600 400'>
  <span class='ocr_line' title="bbox 1 2 3 4"><span class='ocrx_word' title='bbox 1 2 3 4'>y</span></span>
 </div></body></html>"""


class Hocr(unittest.TestCase):
    def test_lines_with_their_words_page_by_page(self):
        self.assertEqual(read_bench.parse_hocr(HOCR), [
            [("h", (10, 10, 299, 39), "TEL (02)&1"), ("h", (10, 60, 299, 99), "周景翰"),
             ("v", (400, 10, 429, 299), "縦"), ("h", (10, 350, 19, 359), "")],
            [("h", (1, 2, 2, 3), "y")]])

    @unittest.skipUnless(shutil.which("tesseract"), "tesseract is not installed")
    def test_what_tesseract_reads_of_a_sample_page_scores(self):
        # the English sample page, read by the installed Tesseract, through the
        # benchmark's reading of its hOCR and the scorer
        truth = sr.read_truth(os.path.join(TOP, "data", "samples", "page_en.txt"))
        done = subprocess.run(["tesseract", truth.image, "stdout", "--psm", "3", "-l", "eng",
                               "hocr"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = read_bench.parse_hocr(done.stdout)[0]
        s = sr.score(truth, [(b, t) for _, b, t in lines], "\n".join(t for _, _, t in lines),
                     {})
        self.assertEqual((s["matched"], s["found_lines"]), (len(truth.lines),) * 2)
        self.assertLess(s["cer"], 0.01)
        self.assertLess(s["page_cer"], 0.01)
        self.assertTrue(s["passed"])


if __name__ == "__main__":
    unittest.main()
