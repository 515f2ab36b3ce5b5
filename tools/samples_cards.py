"""The sample business cards for tools/render_samples.py, and the fields of every
sample card: the cards of every language in serif and sans faces and in several
layouts, each clean and photographed.

  card_tc_photo   the committed card_tc (tools/render_samples.py) photographed
  card_tc_serif   Traditional Chinese (BIG5), Noto Serif CJK TC, portrait
                  (600 x 1050): the company over a rule, the name in the middle,
                  the contact lines below
  card_sc         Simplified Chinese (GB), Noto Sans CJK SC, in bands: the company
                  in a light band across the top closed by a rule, the name on
                  white, the contact lines in a light band at the foot
  card_sc_serif   Simplified Chinese (GB), Noto Serif CJK SC, two columns: the
                  name and title left over a logo, a vertical rule, the company
                  and the contact lines right
  card_ja         Japanese (Shift-JIS) across, Noto Serif CJK JP: the name in
                  kanji and in Latin letters, a postcode after the postal mark,
                  telephone numbers in full-width digits, a logo
  card_ko         Korean (KSC), Noto Sans CJK KR, every line centred
  card_ko_serif   Korean (KSC), Noto Serif CJK KR: the company in white on a dark
                  band, the name left and the contact lines set right
  card_en         English, DejaVu Serif, every line centred, a short rule
  card_en_sans    English, DejaVu Sans, left-aligned: the name over a rule, the
                  company and address, the contact lines in two columns

Each base is NAME (1 bit, NAME.pbm) and NAME_photo (NAME_photo.jpg), made on the
sheets of tools/samples_real.py and photographed as it photographs (the light
bands darken the paper of the photograph only: on the clean page they are paper,
as a binariser takes them), with the same ground truth, NAME.txt.

The fields. A card's lines are written with their fields marked: "{kind:value}"
is a value of that kind, the rest of the line (label words, blanks, marks) plain
text, so "電話 {phone:(02) 2736-5108}  傳真 {fax:(02) 2736-5109}" is drawn as
"電話 (02) 2736-5108  傳真 (02) 2736-5109" and holds one phone and one fax. The
kinds are name, title, company, address (the card's field is the first value of
the kind in reading order: top to bottom, a column of a two-column card before the
one right of it, vertical columns right to left) and phone, mobile, fax, email,
url (every value, in reading order). NAME.fields, beside NAME.txt for every card
and every variant of it, is one JSON object of the kinds the card holds, UTF-8:

  {
    "name": "周景翰",
    "phone": ["(02) 2736-5108"],
    ...
  }

Values are what the card prints, without their label and the colon after it. The
renderer checks that every line can be written in the card's code set, that no
two lines of a card come closer than APART pixels, and that text keeps as far
from the graphics (inside a band or a frame: from its edges).
"""

import json
import os
import re
import sys

import samples_real
from PIL import Image, ImageDraw

KINDS = ("name", "title", "company", "address", "phone", "mobile", "fax", "email", "url")
LISTS = ("phone", "mobile", "fax", "email", "url")
NEEDED = ("name", "title", "company", "address", "phone", "email")   # on every new card
CODECS = {"big5": "cp950", "gb": "gb2312", "sjis": "shift_jis", "ksc": "euc_kr",
          "english": "ascii"}
APART = 8              # least blank pixels between two lines, and between text and a graphic
TONE = 220             # the light bands: paper at this fraction of 255 in the photograph
SEED = samples_real.SEED + 100
FIELD = re.compile(r"\{(\w+):([^{}]*)\}")


def fail(msg):
    sys.exit("render_samples.py: " + msg)


# ---- fields --------------------------------------------------------------------------

def parse(marked):
    """A line with its fields marked, as (text, parts): the text drawn, and its
    parts in order, (kind, value) for a field and (None, text) for the rest."""
    parts, at = [], 0
    for m in FIELD.finditer(marked):
        kind, value = m.groups()
        if kind not in KINDS:
            fail(f"{marked!r}: no field kind {kind!r}")
        if not value or value != value.strip():
            fail(f"{marked!r}: the {kind} value is empty or has blanks at its ends")
        if m.start() > at:
            parts.append((None, marked[at:m.start()]))
        parts.append((kind, value))
        at = m.end()
    if at < len(marked):
        parts.append((None, marked[at:]))
    text = "".join(p[1] for p in parts)
    if "{" in text or "}" in text:
        fail(f"{marked!r}: a field mark is not closed")
    return text, parts


def plain(marked):
    """The text a marked line draws."""
    return parse(marked)[0]


def fields(lines):
    """The fields of a card from its lines' parts, in reading order: the first
    value of each single kind, every value of each listed kind."""
    found = {}
    for parts in lines:
        for kind, value in parts:
            if kind in LISTS:
                found.setdefault(kind, []).append(value)
            elif kind is not None:
                found.setdefault(kind, value)
    return {k: found[k] for k in KINDS if k in found}


def write_fields(name, lines, codeset, folder):
    """Writes NAME.fields of a card whose lines' parts are lines, in reading
    order, after checking that every line can be written in codeset; answers the
    file's name."""
    for parts in lines:
        text = "".join(p[1] for p in parts)
        try:
            text.encode(CODECS[codeset])
        except UnicodeEncodeError as e:
            fail(f"{name}: {text!r} has {text[e.start]!r}, not in the code set {codeset}")
    rows = ["  %s: %s" % (json.dumps(k), json.dumps(v, ensure_ascii=False))
            for k, v in fields(lines).items()]
    with open(os.path.join(folder, name + ".fields"), "w", encoding="utf-8",
              newline="\n") as out:
        out.write("{\n" + ",\n".join(rows) + "\n}\n")
    return name + ".fields"


def page_fields(name, lines, marked):
    """The parts of the lines of a page of render_samples.py drawn from the marked
    texts, one line each."""
    if [ln["text"] for ln in lines] != [plain(m) for m in marked]:
        fail(f"{name}: a marked line was wrapped or changed on the page")
    return [parse(m)[1] for m in marked]


# ---- the card sheets -----------------------------------------------------------------

class CardSheet(samples_real.Sheet):
    """A sheet of tools/samples_real.py with lines set by their baseline and
    aligned left, right or centred, light bands of paper, dark bands with text
    cut out of them, and the spacing checks of a card."""

    def __init__(self, rs, name, width, height, codeset):
        super().__init__(rs, name, width, height, codeset)
        self.cutting = False

    def line(self, key, size, x, baseline, marked, align="left"):
        """A line across on baseline whose ink starts at x (align left), ends at x
        (right) or is centred on x (centre); answers its box."""
        placed, _ = self.rs.set_line(key, size, plain(marked), 0)
        inked = [(pen, g) for _, pen, g in placed if g.ink is not None]
        left = min(pen + g.box[0] for pen, g in inked)
        right = max(pen + g.box[2] for pen, g in inked)
        top = min(g.box[1] for _, g in inked)
        x0 = {"left": x - left, "right": x - right,
              "centre": x - (left + right + 1) // 2}[align]
        return self.hline(key, size, x0, baseline + top, marked)

    def stack(self, x, top, rows, align="left"):
        """Lines one under another: rows of (font, size, space, marked text),
        each line's em box (0.88 em above the baseline, 0.24 below) starting
        space pixels under the one before, the first's at top; answers the bottom
        of the last em box."""
        y = top
        for n, (key, size, space, marked) in enumerate(rows):
            y += space if n else 0
            baseline = y + round(0.88 * size)
            self.line(key, size, x, baseline, marked, align)
            y = baseline + round(0.24 * size)
        return y

    def tone(self, box, level=TONE):
        """A band of light print: darker paper in the photograph, paper when clean."""
        ImageDraw.Draw(self.paper).rectangle(box, fill=level)

    def reverse(self, key, size, x, baseline, marked, align="left"):
        """A line in white cut out of a dark band drawn before it."""
        self.cutting = True
        box = self.line(key, size, x, baseline, marked, align)
        self.cutting = False
        return box

    def put(self, g, left, top):
        if not self.cutting:
            return super().put(g, left, top)
        box = (left, top, left + g.ink.width, top + g.ink.height)
        under = Image.new("1", g.ink.size, 0)
        under.paste(self.art.crop(box), (0, 0), g.ink)
        if under.histogram()[255] != g.count:
            self.rs.fail(f"{self.name}: white text leaves its dark band")
        self.art.paste(0, box, g.ink)
        return (left, top, left + g.ink.width - 1, top + g.ink.height - 1)

    def finish(self):
        near = lambda a, b: (a[0] - APART <= b[2] and b[0] - APART <= a[2]
                             and a[1] - APART <= b[3] and b[1] - APART <= a[3])
        within = lambda a, b: (b[0] + APART <= a[0] and b[1] + APART <= a[1]
                               and a[2] + APART <= b[2] and a[3] + APART <= b[3])
        boxes = [ln["box"] for ln in self.lines]
        for i, a in enumerate(boxes):
            for b in boxes[:i]:
                if near(a, b):
                    self.rs.fail(f"{self.name}: lines {b} and {a} come closer than {APART}")
            for kind, g in self.graphics:
                if near(a, g) and not (kind in ("band", "frame") and within(a, g)):
                    self.rs.fail(f"{self.name}: line {a} comes closer than {APART} "
                                 f"to the {kind} {g}")
        return super().finish()


# ---- the cards (names, places, numbers and addresses are invented) -------------------

def card_tc_serif(rs):
    s = CardSheet(rs, "card_tc_serif", 600, 1050, "big5")
    y = s.stack(56, 86, [
        ("tc_serif_bold", 36, 0, "{company:澄嵐文化事業有限公司}"),
        ("tc_serif", 22, 14, "{company:Chenglan Culture Co., Ltd.}"),
    ])
    s.rect("rule", (56, y + 24, 543, y + 26))
    s.stack(56, 330, [
        ("tc_serif_bold", 84, 0, "{name:蘇怡君}"),
        ("tc_serif", 30, 18, "{name:Yi-Chun Su}"),
        ("tc_serif", 30, 40, "{title:出版企劃部  副理}"),
        ("tc_serif", 24, 12, "{title:Deputy Manager, Publishing}"),
    ])
    s.stack(56, 730, [
        ("tc_serif", 24, 0, "地址：{address:新北市板橋區文化路二段 215 號 9 樓}"),
        ("tc_serif", 24, 16, "電話：{phone:(02) 2968-4410}"),
        ("tc_serif", 24, 16, "傳真：{fax:(02) 2968-4412}"),
        ("tc_serif", 24, 16, "手機：{mobile:0918-526-307}"),
        ("tc_serif", 24, 16, "{email:yichun.su@chenglan.example}"),
        ("tc_serif", 24, 16, "{url:www.chenglan.example}"),
    ])
    return s


def card_sc(rs):
    s = CardSheet(rs, "card_sc", 1050, 600, "gb")
    s.tone((0, 0, 1049, 176))
    s.line("sc_bold", 46, 64, 82, "{company:北京星禾数据科技有限公司}")
    s.line("sc", 24, 66, 138, "{company:Xinghe Data Technology Co., Ltd.}")
    s.line("sc", 24, 986, 138, "{url:www.xinghe.example}", "right")
    s.rect("rule", (40, 172, 1009, 176))
    s.stack(64, 222, [
        ("sc_bold", 66, 0, "{name:陈思远}"),
        ("sc", 28, 16, "{title:高级产品经理  数据平台事业部}"),
    ])
    s.tone((0, 418, 1049, 599))
    s.stack(64, 446, [
        ("sc", 26, 0, "地址：{address:北京市海淀区中关村南大街 27 号 11 层}"),
        ("sc", 26, 14, "电话：{phone:(010) 6255-3187}    传真：{fax:(010) 6255-3189}"),
        ("sc", 26, 14, "手机：{mobile:139-1078-2264}    邮箱：{email:siyuan.chen@xinghe.example}"),
    ])
    return s


def card_sc_serif(rs):
    s = CardSheet(rs, "card_sc_serif", 1050, 600, "gb")
    s.stack(64, 120, [
        ("sc_serif_bold", 74, 0, "{name:林晓岚}"),
        ("sc_serif", 28, 16, "{name:Lin Xiaolan}"),
        ("sc_serif", 28, 34, "{title:华东区销售总监}"),
        ("sc_serif", 22, 10, "{title:Sales Director, East China}"),
    ])
    samples_real.logo(s, 64, 430, 92)
    s.rect("rule", (470, 84, 472, 516))
    s.stack(512, 94, [
        ("sc_serif_bold", 34, 0, "{company:杭州青木包装材料有限公司}"),
        ("sc_serif", 24, 30, "地址：{address:杭州市西湖区文三路 508 号 7 楼}"),
        ("sc_serif", 24, 18, "TEL {phone:0571-8812-6630}"),
        ("sc_serif", 24, 18, "FAX {fax:0571-8812-6631}"),
        ("sc_serif", 24, 18, "手机 {mobile:138-5716-0942}"),
        ("sc_serif", 24, 18, "E-mail {email:xiaolan.lin@qingmu.example}"),
        ("sc_serif", 24, 18, "{url:www.qingmu.example}"),
    ])
    return s


def card_ja(rs):
    s = CardSheet(rs, "card_ja", 1050, 600, "sjis")
    samples_real.logo(s, 874, 52, 88)
    s.stack(70, 56, [
        ("ja_serif_bold", 36, 0, "{company:株式会社潮見精工}"),
        ("ja_serif", 26, 16, "{title:技術開発部　主任研究員}"),
        ("ja_serif_bold", 78, 36, "{name:佐伯　陽介}"),
        ("ja_serif", 28, 12, "{name:SAEKI Yosuke}"),
        ("ja_serif", 24, 44, "〒{address:220-0012 神奈川県横浜市西区みなとみらい三丁目6番1号}"),
        ("ja_serif", 24, 14, "TEL {phone:０４５-２２３-８８０１}　FAX {fax:０４５-２２３-８８０２}"),
        ("ja_serif", 24, 14, "携帯 {mobile:０９０-４４１７-２６８３}"),
        ("ja_serif", 24, 14, "E-mail {email:y.saeki@shiomi-seiko.example}"),
        ("ja_serif", 24, 14, "{url:https://www.shiomi-seiko.example}"),
    ])
    return s


def card_ko(rs):
    s = CardSheet(rs, "card_ko", 1050, 600, "ksc")
    y = s.stack(525, 46, [
        ("ko_bold", 40, 0, "{company:푸른숲데이터 주식회사}"),
        ("ko", 22, 12, "{company:Pureunsup Data Co., Ltd.}"),
    ], "centre")
    s.rect("rule", (445, y + 18, 604, y + 20))
    s.stack(525, y + 46, [
        ("ko_bold", 64, 0, "{name:정하윤}"),
        ("ko", 26, 12, "{name:Ha-Yoon Jung}"),
        ("ko", 28, 18, "{title:연구개발팀 선임연구원}"),
        ("ko", 24, 30, "{address:서울특별시 마포구 월드컵북로 12길 34, 5층}"),
        ("ko", 24, 12, "전화 {phone:02-3142-5870}    팩스 {fax:02-3142-5871}"),
        ("ko", 24, 12, "휴대폰 {mobile:010-4821-7765}"),
        ("ko", 24, 12, "{email:hayoon.jung@pureunsup.example}    {url:www.pureunsup.example}"),
    ], "centre")
    return s


def card_ko_serif(rs):
    s = CardSheet(rs, "card_ko_serif", 1050, 600, "ksc")
    s.rect("band", (24, 36, 1025, 158))
    s.reverse("ko_serif_bold", 50, 70, 116, "{company:솔마루건축사사무소}")
    s.reverse("ko_serif", 24, 980, 116, "{company:SOLMARU ARCHITECTS}", "right")
    s.stack(70, 244, [
        ("ko_serif_bold", 62, 0, "{name:윤서진}"),
        ("ko_serif", 28, 18, "{title:대표 건축사}"),
        ("ko_serif", 24, 12, "{title:Principal Architect}"),
    ])
    s.stack(980, 244, [
        ("ko_serif", 24, 0, "주소 {address:부산광역시 해운대구 센텀중앙로 78, 14층}"),
        ("ko_serif", 24, 18, "Tel. {phone:051-745-2290}   Fax. {fax:051-745-2291}"),
        ("ko_serif", 24, 18, "Mobile {mobile:010-9152-3348}"),
        ("ko_serif", 24, 18, "{email:seojin.yoon@solmaru.example}"),
        ("ko_serif", 24, 18, "{url:www.solmaru.example}"),
    ], "right")
    return s


def card_en(rs):
    s = CardSheet(rs, "card_en", 1050, 600, "english")
    y = s.stack(525, 66, [
        ("serif_bold", 36, 0, "{company:Marlowe & Finch Surveyors LLP}"),
    ], "centre")
    s.rect("rule", (465, y + 20, 584, y + 22))
    s.stack(525, y + 50, [
        ("serif_bold", 50, 0, "{name:Eleanor Whitcombe}"),
        ("serif", 28, 12, "{title:Senior Land Surveyor}"),
        ("serif", 24, 36, "{address:14 Tanner's Yard, Bridgwater TA6 3QR}"),
        ("serif", 24, 12, "Tel. {phone:01632 960274}    Fax {fax:01632 960275}"),
        ("serif", 24, 12, "Mobile {mobile:07700 900318}"),
        ("serif", 24, 12, "{email:e.whitcombe@marlowefinch.example}"),
        ("serif", 24, 12, "{url:www.marlowefinch.example}"),
    ], "centre")
    return s


def card_en_sans(rs):
    s = CardSheet(rs, "card_en_sans", 1050, 600, "english")
    y = s.stack(70, 60, [
        ("sans_bold", 52, 0, "{name:Daniel Okafor}"),
        ("sans", 26, 14, "{title:Head of Customer Operations}"),
    ])
    s.rect("rule", (70, y + 26, 980, y + 29))
    y = s.stack(70, y + 60, [
        ("sans_bold", 30, 0, "{company:Brightwater Logistics Ltd.}"),
        ("sans", 24, 12, "{address:Unit 7, Harbour Park, Leeds LS9 8DQ}"),
    ])
    s.stack(70, y + 34, [
        ("sans", 24, 0, "T  {phone:0113 496 0552}"),
        ("sans", 24, 12, "F  {fax:0113 496 0553}"),
        ("sans", 24, 12, "M  {mobile:07700 900847}"),
    ])
    s.stack(520, y + 34, [
        ("sans", 24, 0, "E  {email:d.okafor@brightwater.example}"),
        ("sans", 24, 12, "W  {url:www.brightwater.example}"),
    ])
    return s


BASES = {"card_tc_serif": card_tc_serif, "card_sc": card_sc, "card_sc_serif": card_sc_serif,
         "card_ja": card_ja, "card_ko": card_ko, "card_ko_serif": card_ko_serif,
         "card_en": card_en, "card_en_sans": card_en_sans}
VARIANTS = ("", "_photo")
PHOTOGRAPHED = ("card_tc",)     # committed cards of render_samples.py, photographed here


def names():
    """Every card of this module: the photographs of committed cards, then each
    base with each variant."""
    return [n + "_photo" for n in PHOTOGRAPHED] + [b + v for b in BASES for v in VARIANTS]


def page_sheet(rs, name):
    """A committed card of render_samples.py on a sheet, with its lines and fields."""
    page, lines = rs.render(name)
    plan = rs.PAGES[name]
    s = samples_real.Sheet(rs, name, page.width, page.height, plan["codeset"])
    s.text, s.ink = page, page.histogram()[255]
    for line, parts in zip(lines, page_fields(name, lines, plan["marked"])):
        s.add_line("h", line["text"], parts, [(c[0], c[1]) for c in line["chars"] if c[1]])
    return s


def write(rs, name, folder):
    """Writes the card's image, ground truth and fields into folder; answers
    their names."""
    base, variant = samples_real.split(name)
    seed = SEED + sorted(list(BASES) + list(PHOTOGRAPHED)).index(base)
    if base in PHOTOGRAPHED:
        return samples_real.write_sheet(rs, name, page_sheet(rs, base), variant, folder, seed)
    sheet = BASES[base](rs)
    missing = [k for k in NEEDED if k not in fields(ln["parts"] for ln in sheet.lines)]
    if missing:
        fail(f"{name}: a card needs a {', '.join(missing)}")
    return samples_real.write_sheet(rs, name, sheet, variant, folder, seed)
