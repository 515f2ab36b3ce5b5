"""The sample pages made like real ones, for tools/render_samples.py: a business
card with a frame, a logo and rules, a vertical Japanese card, and a page with a
ruled table; each clean (1 bit), photographed (grey) and skewed.

Every page is NAME and a variant:

  NAME          the clean page, 1 bit: NAME.pbm as the renderer writes every page
  NAME_photo    the same page photographed: grey, the ink and paper of a print,
                blurred, a shadow falling across it (a gradient darkening one
                corner to about half), noise, saved as JPEG: NAME_photo.jpg
  NAME_skew     the clean page on a larger sheet, turned by a few degrees (2 to 5)
                about the sheet's centre and thresholded back to 1 bit:
                NAME_skew.pbm

and NAME.txt, its ground truth (the format is described in its header): every
text line with its direction ('h' across, 'v' a column read downwards), its ink
box and its characters' ink boxes, and every graphic (frame, rule, logo, table,
band) with its box; a card also has NAME.fields, the fields it holds
(tools/samples_cards.py, which also makes the other sample cards on this
module's sheets). The boxes of a skewed page are the axis-aligned bounds of the
clean page's boxes turned with the page: a line's box is the bounds of its
turned ink box, a character's the bounds of its turned ink box. The photographed
page keeps the clean page's boxes.

Characters are rendered as the renderer renders them (each alone, thresholded);
vertical columns stack them in em cells from the top, centred on the column,
with at least GAP blank rows between the ink of neighbours. The renderer checks
that no two characters' ink overlap and that no ink of text touches a graphic.
Noise comes from a seeded generator: the same bytes on every run.
"""

import io
import math
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter

COMMITTED = ("card_logo", "card_ja_v")      # small: the clean cards are committed
SKEW = {"card_logo": 3.0, "card_ja_v": -2.5, "page_table": 4.0}  # degrees, counter-clockwise
SHEET = 80            # blank added on every side before a page is turned
SEED = 20261225

# ---- the text (names, places, numbers and addresses are invented) ------------------
# The text of a card's line marks its fields (tools/samples_cards.py): "{kind:value}"
# is a value of that kind, the rest (label words, blanks) plain text.

CARD_LOGO = [
    # (font, pixel size, left, top of the line's ink, text)
    ("tc_bold", 80, 236, 58, "{name:林雅婷}"),
    ("serif", 30, 238, 160, "{name:Ya-Ting Lin}"),
    ("tc", 28, 238, 214, "{title:產品設計經理  Product Design Manager}"),
    ("tc", 26, 60, 340, "{address:台中市西屯區市政路 402 號 12 樓}"),
    ("tc", 26, 60, 392, "電話 {phone:(04) 2251-7730}"),
    ("tc", 26, 60, 444, "手機 {mobile:0932-118-406}"),
    ("tc_bold", 32, 636, 336, "{company:光晏設計有限公司}"),
    ("serif", 24, 636, 398, "{email:yating.lin@guangyan.example}"),
    ("serif", 24, 636, 446, "{url:www.guangyan.example}"),
    ("tc", 24, 60, 520, "設計顧問  品牌識別  包裝設計"),
]

CARD_JA_V = [
    # (font, pixel size, centre column, top of the first cell, text), right to left
    ("ja_bold", 34, 528, 70, "{company:海鳴堂印刷株式会社}"),
    ("ja", 28, 474, 70, "{title:営業部　第二課　課長}"),
    ("ja_bold", 84, 330, 190, "{name:高橋　澄人}"),
    ("ja", 26, 196, 150, "{address:東京都港区芝浦三丁目八番十二号}"),
    ("ja", 26, 150, 150, "電話　{phone:〇三・五八一二・四四七〇}"),
    ("ja", 26, 104, 150, "携帯　{mobile:〇九〇・三三一八・二〇五六}"),
]

TABLE_TITLE = ("tc_bold", 60, "各分館開放時間  Branch Opening Hours")
TABLE_LEAD = ("serif", 38, "The hours below apply from 1 March; holidays are listed at the end.")
TABLE_CELLS = [
    ("分館 Branch", "平日 Weekdays", "週六 Saturday", "週日 Sunday"),
    ("總館 Central", "09:00-21:00", "09:00-17:00", "10:00-17:00"),
    ("河濱 Riverside", "10:00-20:00", "10:00-17:00", "休館 Closed"),
    ("北門 North Gate", "09:00-18:00", "09:00-12:00", "休館 Closed"),
    ("港口 Harbour", "13:00-21:00", "10:00-18:00", "10:00-18:00"),
    ("山腳 Hillside", "09:00-17:00", "休館 Closed", "休館 Closed"),
]
TABLE_NOTE = ("serif", 36, "Closed on national holidays. Enquiries: (02) 2736-5108.")


# ---- the clean pages ---------------------------------------------------------------

class Sheet:
    """A clean page being made: the text layer, the graphics layer, the tone of the
    paper (white, or printed light where a photograph shows it grey but a binariser
    takes it for paper), and the ground truth (lines with their characters and
    fields, graphics with their kinds)."""

    def __init__(self, rs, name, width, height, codeset):
        self.rs, self.name, self.codeset = rs, name, codeset
        self.text = Image.new("1", (width, height), 0)
        self.art = Image.new("1", (width, height), 0)
        self.paper = Image.new("L", (width, height), 255)
        self.lines, self.graphics = [], []
        self.ink = 0

    def put(self, g, left, top):
        """Pastes a glyph's ink with its top left at (left, top); answers its box."""
        self.text.paste(255, (left, top, left + g.ink.width, top + g.ink.height), g.ink)
        self.ink += g.count
        return (left, top, left + g.ink.width - 1, top + g.ink.height - 1)

    def hline(self, key, size, x0, ink_top, marked):
        """A line across whose ink starts at row ink_top: the baseline is chosen so.
        marked is the line's text with its fields marked."""
        text, parts = self.rs.samples_cards.parse(marked)
        placed, _ = self.rs.set_line(key, size, text, x0)
        top = min(g.box[1] for _, _, g in placed if g.ink is not None)
        baseline = ink_top - top
        chars = [(ch, self.put(g, pen + g.box[0], baseline + g.box[1]))
                 for ch, pen, g in placed if g.ink is not None]
        self.add_line("h", text, parts, chars)
        return self.lines[-1]["box"]

    def vline(self, key, size, centre, top, marked):
        """A column read downwards: em cells from top, each character centred on
        the column at its height in the em box (0.88 em above the baseline)."""
        text, parts = self.rs.samples_cards.parse(marked)
        chars, y, last = [], top, None
        for ch in text:
            g = self.rs.glyph(key, size, ch)
            if g.ink is not None:
                ink_top = y + round(0.88 * size) + g.box[1]
                if last is not None and ink_top < last + self.rs.GAP + 1:
                    y += last + self.rs.GAP + 1 - ink_top
                    ink_top = last + self.rs.GAP + 1
                left = centre - g.advance // 2 + g.box[0]
                chars.append((ch, self.put(g, left, ink_top)))
                last = chars[-1][1][3]
            y += size
        self.add_line("v", text, parts, chars)

    def add_line(self, direction, text, parts, chars):
        """Records a line of the ground truth: its fields (parts, as
        samples_cards.parse answers them), its characters (char, box) and their
        bounds."""
        self.lines.append(dict(dir=direction, text=text, parts=parts, chars=chars,
                               box=self.rs.union(c[1] for c in chars)))

    def rect(self, kind, box, width=0):
        """A graphic: a filled box, or with width a frame of that thickness."""
        l, t, r, b = box
        draw = ImageDraw.Draw(self.art)
        if width:
            for k in range(width):
                draw.rectangle((l + k, t + k, r - k, b - k), outline=255)
        else:
            draw.rectangle(box, fill=255)
        if kind:
            self.graphics.append((kind, box))

    def finish(self):
        """The page image (mode '1', ink 255), checked."""
        rs, w, h = self.rs, self.text.width, self.text.height
        if self.text.histogram()[255] != self.ink:
            rs.fail(f"{self.name}: the ink of two characters overlaps")
        if ImageChops.logical_and(self.text, self.art).getbbox() is not None:
            rs.fail(f"{self.name}: text touches a graphic")
        edge = (rs.BORDER, rs.BORDER, w - 1 - rs.BORDER, h - 1 - rs.BORDER)
        for box in [ln["box"] for ln in self.lines] + [g[1] for g in self.graphics]:
            if not rs.inside(box, edge):
                rs.fail(f"{self.name}: {box} comes within {rs.BORDER} pixels of the border")
        return ImageChops.logical_or(self.text, self.art)


def logo(sheet, l, t, d):
    """A round mark of diameter d at (l, t) with three bands cut into it from the
    right, and a solid square at its lower right: one patterned shape, one piece
    of ink."""
    art = ImageDraw.Draw(sheet.art)
    art.ellipse((l, t, l + d - 1, t + d - 1), fill=255)
    for k in (1, 2, 3):
        y = t + k * d // 4
        art.rectangle((l + d // 4, y - d // 24, l + d - 1, y + d // 24), fill=0)
    q = d // 3
    art.rectangle((l + d - q, t + d - q, l + d + q // 2, t + d + q // 2), fill=255)
    sheet.graphics.append(("logo", (l, t, l + d + q // 2, t + d + q // 2)))


def card_logo(rs):
    """The card with a frame, a logo, two rules and sizes from 24 to 80 pixels."""
    s = Sheet(rs, "card_logo", 1050, 600, "big5")
    s.rect("frame", (18, 18, 1031, 581), width=5)
    logo(s, 58, 56, 132)
    for key, size, x0, top, text in CARD_LOGO:
        s.hline(key, size, x0, top, text)
    s.rect("rule", (58, 290, 991, 292))
    s.rect("rule", (600, 330, 602, 490))
    return s


def card_ja_v(rs):
    """The vertical Japanese card: columns read downwards, right to left."""
    s = Sheet(rs, "card_ja_v", 600, 1050, "sjis")
    for key, size, centre, top, text in CARD_JA_V:
        s.vline(key, size, centre, top, text)
    return s


def page_table(rs):
    """A page with a title, a ruled table of 6 x 4 cells and a note below it."""
    s = Sheet(rs, "page_table", 2480, 1240, "big5")
    key, size, text = TABLE_TITLE
    s.hline(key, size, 150, 150, text)
    key, size, text = TABLE_LEAD
    s.hline(key, size, 150, 270, text)
    widths, row, left, top, thin, thick = (620, 500, 500, 500), 100, 150, 380, 3, 5
    right, bottom = left + sum(widths) - 1, top + row * len(TABLE_CELLS) - 1
    s.rect("table", (left, top, right, bottom), width=thick)
    x = left
    for wd in widths[:-1]:
        x += wd
        s.rect(None, (x - 1, top, x + thin - 2, bottom))
    for r in range(1, len(TABLE_CELLS)):
        y = top + r * row
        s.rect(None, (left, y - 1, right, y + thin - 2))
    for r, cells in enumerate(TABLE_CELLS):
        x = left
        for c, text in enumerate(cells):
            box = s.hline("tc_bold" if r == 0 else "tc", 38, x + 28, top + r * row + 30, text)
            if box[2] >= x + widths[c] - 12 or box[3] >= top + (r + 1) * row - 12:
                rs.fail(f"page_table: {text!r} does not fit its cell")
            x += widths[c]
    key, size, text = TABLE_NOTE
    s.hline(key, size, 150, bottom + 60, text)
    return s


BASES = {"card_logo": card_logo, "card_ja_v": card_ja_v, "page_table": page_table}
VARIANTS = ("", "_photo", "_skew")


def names():
    """Every page of this module: each base with each variant."""
    return [base + v for base in BASES for v in VARIANTS]


# ---- photographing and turning -----------------------------------------------------

def photograph(page, seed, paper=None):
    """Grey: print ink and paper (darkened where paper, the tone of the paper, is
    below white), blur, a shadow from one corner, noise, JPEG."""
    w, h = page.size
    grey = page.convert("L").point(lambda v: 228 - v * 190 // 255)
    if paper is not None and paper.getextrema() != (255, 255):
        grey = ImageChops.multiply(grey, paper)
    grey = grey.filter(ImageFilter.GaussianBlur(1.4))
    shade = Image.new("L", (64, 64))
    shade.putdata([255 - round(130 * (0.6 * (x / 63) + 0.4 * (1 - y / 63)) ** 1.5)
                   for y in range(64) for x in range(64)])
    grey = ImageChops.multiply(grey, shade.resize((w, h), Image.BILINEAR))
    rng = random.Random(seed)
    noise = Image.frombytes("L", (w, h), rng.randbytes(w * h)).point(lambda v: v * 24 // 255)
    grey = ImageChops.add(grey, noise, 1.0, -12)
    out = io.BytesIO()
    grey.save(out, "JPEG", quality=72)
    return out.getvalue()


def turn_box(box, centre, degrees):
    """The axis-aligned bounds of box (inclusive) turned counter-clockwise about
    centre, as the image is turned."""
    l, t, r, b = box
    a = math.radians(degrees)
    cx, cy = centre
    xs, ys = [], []
    for x, y in ((l, t), (r + 1, t), (l, b + 1), (r + 1, b + 1)):
        xs.append(cx + (x - cx) * math.cos(a) + (y - cy) * math.sin(a))
        ys.append(cy - (x - cx) * math.sin(a) + (y - cy) * math.cos(a))
    return (math.floor(min(xs)), math.floor(min(ys)), math.ceil(max(xs)) - 1,
            math.ceil(max(ys)) - 1)


def turn(sheet, page, degrees):
    """The page on a sheet SHEET pixels larger on every side, turned, 1 bit; and the
    ground truth moved with it."""
    w, h = page.width + 2 * SHEET, page.height + 2 * SHEET
    big = Image.new("L", (w, h), 0)
    big.paste(page.convert("L"), (SHEET, SHEET))
    big = big.rotate(degrees, resample=Image.BICUBIC, fillcolor=0)
    out = big.point(lambda v: 255 if v >= 128 else 0).convert("1")
    centre = (w / 2, h / 2)
    move = lambda b: turn_box((b[0] + SHEET, b[1] + SHEET, b[2] + SHEET, b[3] + SHEET),
                              centre, degrees)
    lines = [dict(ln, box=move(ln["box"]), chars=[(ch, move(b)) for ch, b in ln["chars"]])
             for ln in sheet.lines]
    graphics = [(kind, move(b)) for kind, b in sheet.graphics]
    return out, lines, graphics


# ---- writing -----------------------------------------------------------------------

def split(name):
    """A page's name as (base, variant): ("card_logo", "_photo")."""
    for v in VARIANTS[1:]:
        if name.endswith(v):
            return name[:-len(v)], v
    return name, ""


def write(rs, name, folder):
    """Writes the page's image and ground truth into folder; answers their names."""
    base, variant = split(name)
    return write_sheet(rs, name, BASES[base](rs), variant, folder,
                       SEED + sorted(BASES).index(base), SKEW.get(base, 0.0))


def write_sheet(rs, name, sheet, variant, folder, seed, skew=0.0):
    """Writes a made page in one variant ("", "_photo" with this noise seed,
    "_skew" by skew degrees) as name into folder: its image, its ground truth and,
    for a card, its fields (tools/samples_cards.py); answers the file names."""
    page = sheet.finish()
    lines, graphics = sheet.lines, sheet.graphics
    if variant != "_skew":
        skew = 0.0
    if variant == "_photo":
        image, data = name + ".jpg", photograph(page, seed, sheet.paper)
    else:
        if variant == "_skew":
            page, lines, graphics = turn(sheet, page, skew)
        image, data = name + ".pbm", b"P4\n%d %d\n" % page.size + page.tobytes()
    size = page.size
    with open(rs.os.path.join(folder, image), "wb") as out:
        out.write(data)

    box = lambda b: "%d %d %d %d" % b
    rows = [
        "# ocrkernel sample page for layout scoring: ground truth. Made by "
        "tools/render_samples.py; do not edit.",
        "# Boxes are left top right bottom, inclusive pixel bounds of the ink.",
        "# truth NAME IMAGE-FILE WIDTH HEIGHT DPI CODESET",
        "# skew DEGREES: the page was turned so far counter-clockwise; every box is then",
        "#   the axis-aligned bounds of the clean page's box turned with it",
        "# lines N CHARS, then for each line:",
        "#   line DIRECTION BOX NCHARS | TEXT    (direction h across, v a column downwards)",
        "#   and NCHARS of: c U+CODE BOX CHAR    (characters with ink, in reading order)",
        "# graphics N, then N of: graphic KIND BOX  (frame, rule, logo, table, band)",
        "truth %s %s %d %d %d %s" % (name, image, size[0], size[1], rs.DPI, sheet.codeset),
        "skew %.1f" % skew,
        "lines %d %d" % (len(lines), sum(len(ln["chars"]) for ln in lines)),
    ]
    for ln in lines:
        rows.append("line %s %s %d | %s" % (ln["dir"], box(ln["box"]), len(ln["chars"]),
                                            ln["text"]))
        rows += ["c U+%04X %s %s" % (ord(ch), box(b), ch) for ch, b in ln["chars"]]
    rows.append("graphics %d" % len(graphics))
    rows += ["graphic %s %s" % (kind, box(b)) for kind, b in graphics]
    rows.append("end")
    with open(rs.os.path.join(folder, name + ".txt"), "w", encoding="utf-8",
              newline="\n") as out:
        out.write("\n".join(rows) + "\n")
    files = [image, name + ".txt"]
    if name.startswith("card_"):
        files.append(rs.samples_cards.write_fields(
            name, [ln["parts"] for ln in lines], sheet.codeset, folder))
    return files
