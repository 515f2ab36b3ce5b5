#!/usr/bin/python3
"""Renders the sample pages of data/samples/: 1-bit page images at 300 dpi with
their ground truth.

usage: /usr/bin/python3 tools/render_samples.py [--check] [--out DIR] [--page NAME]...

  (no option)       write the committed pages into data/samples/ and the checksums
                    of the pages that are not committed (a4_mixed.sha256 for the A4
                    page, real_pages.sha256 for the variants and the table page of
                    tools/samples_real.py, card_pages.sha256 for the cards of
                    tools/samples_cards.py, docs_pages.sha256 for the documents
                    and scans of tools/samples_docs.py)
  --check           render everything into a temporary folder and compare it with
                    data/samples/; exit 1 on any difference
  --page NAME       only this page (repeatable); with --out DIR, write it there
  --out DIR         write into DIR instead of data/samples/

Run it with Debian's interpreter, /usr/bin/python3: it needs Debian's python3-pil
and the fonts of fonts-noto-cjk (Sans and Serif) and fonts-dejavu-core
(tools/packages.txt).

Each page is NAME.pbm, a raw PBM (P4: rows padded to whole bytes, most
significant bit leftmost, 1 = ink, the row layout of an image bank), and
NAME.txt, its ground truth in a line format (described in the file's header):
the page, the fonts, and for every text line its box and for every character
its code point, its ink box and its advance cell.

How a page is made. Every character is rendered on its own, anti-aliased, at an
integer pen position and thresholded at half intensity; its ink box is the tight
box of the pixels so set. The characters are then set along the line: a
character whose ink would come closer than GAP empty columns to the ink before it
is moved right until it does not, so the ink of every character in a line is
separated from its neighbours by at least GAP blank columns. The advance cell of
a character runs from its pen position over its advance, and from the font's
ascent above the baseline to its descent below; the box of a line is the union of
its cells, and lines are stacked so that no two line boxes meet. No kerning, no
shaping: the same fonts give the same bytes on every run.

The pages made like real ones (a card with a frame, a logo and rules, a vertical
Japanese card, a page with a ruled table; each also photographed and skewed) come
from tools/samples_real.py, which says how they are made and what their ground
truth holds. The further cards (every language, serif and sans, several layouts,
each clean and photographed) come from tools/samples_cards.py, which also says
what NAME.fields holds, the fields of a card, written beside the ground truth of
every card (NAME starting "card_") and every variant of it. The documents and
scans where a layout is hard (two columns, a large ruled table with text meeting
its rules, dashed arrows and bulleted lists, vertical Chinese, a card with a
reverse logo, a speckled scan; each clean, photographed and skewed) come from
tools/samples_docs.py.
"""

import argparse
import filecmp
import hashlib
import os
import sys
import tempfile

import samples_cards
import samples_docs
import samples_real

try:
    from PIL import Image, ImageDraw, ImageFont, features
except ImportError:
    sys.exit("render_samples.py needs PIL: run it with /usr/bin/python3 "
             "(Debian's python3-pil, see tools/packages.txt)")

DPI = 300
GAP = 2            # blank columns at least between the ink of neighbours in a line
BORDER = 8         # no ink closer than this to the page border
TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SAMPLES = os.path.join(TOP, "data", "samples")
# pages rendered at build time (over a megabyte, or made from a committed one), and
# the file in data/samples/ that pins their bytes
CHECKSUMS = {"a4_mixed": "a4_mixed.sha256"}
CHECKSUMS.update((n, "real_pages.sha256") for n in samples_real.names()
                 if n not in samples_real.COMMITTED)
CHECKSUMS.update((n, "card_pages.sha256") for n in samples_cards.names())
CHECKSUMS.update((n, "docs_pages.sha256") for n in samples_docs.names())
NOT_COMMITTED = tuple(CHECKSUMS)

NOTO = "/usr/share/fonts/opentype/noto/"
DEJAVU = "/usr/share/fonts/truetype/dejavu/"
# key: (file, face index in the collection)
FONTS = {
    "tc": (NOTO + "NotoSansCJK-Regular.ttc", 3),
    "tc_bold": (NOTO + "NotoSansCJK-Bold.ttc", 3),
    "sc": (NOTO + "NotoSansCJK-Regular.ttc", 2),
    "sc_bold": (NOTO + "NotoSansCJK-Bold.ttc", 2),
    "ja": (NOTO + "NotoSansCJK-Regular.ttc", 0),
    "ja_bold": (NOTO + "NotoSansCJK-Bold.ttc", 0),
    "ko": (NOTO + "NotoSansCJK-Regular.ttc", 1),
    "ko_bold": (NOTO + "NotoSansCJK-Bold.ttc", 1),
    "serif": (DEJAVU + "DejaVuSerif.ttf", 0),
    "serif_bold": (DEJAVU + "DejaVuSerif-Bold.ttf", 0),
    "tc_serif": (NOTO + "NotoSerifCJK-Regular.ttc", 3),
    "tc_serif_bold": (NOTO + "NotoSerifCJK-Bold.ttc", 3),
    "sc_serif": (NOTO + "NotoSerifCJK-Regular.ttc", 2),
    "sc_serif_bold": (NOTO + "NotoSerifCJK-Bold.ttc", 2),
    "ja_serif": (NOTO + "NotoSerifCJK-Regular.ttc", 0),
    "ja_serif_bold": (NOTO + "NotoSerifCJK-Bold.ttc", 0),
    "ko_serif": (NOTO + "NotoSerifCJK-Regular.ttc", 1),
    "ko_serif_bold": (NOTO + "NotoSerifCJK-Bold.ttc", 1),
    "sans": (DEJAVU + "DejaVuSans.ttf", 0),
    "sans_bold": (DEJAVU + "DejaVuSans-Bold.ttf", 0),
}


# ---- the text ------------------------------------------------------------------
# All names, places, numbers and addresses are invented.

CARD_TC = [
    # (font, pixel size, space before the line in pixels, text with its fields
    # marked as tools/samples_cards.py reads them)
    ("tc_bold", 76, 0, "{name:周景翰}"),
    ("tc", 32, 0, "{name:Ching-Han Chou}"),
    ("tc", 30, 16, "{title:資深軟體工程師  Senior Software Engineer}"),
    ("tc_bold", 38, 22, "{company:曜川資訊股份有限公司}"),
    ("tc", 28, 0, "{company:Yaochuan Information Co., Ltd.}"),
    ("tc", 28, 22, "{address:台北市大安區晴光路三段 118 號 6 樓}"),
    ("tc", 28, 0, "電話 {phone:(02) 2736-5108}  傳真 {fax:(02) 2736-5109}"),
    ("tc", 28, 0, "E-mail: {email:chinghan.chou@yaochuan.example}"),
]

TEXT_TC = [
    "曜川資訊成立於二〇〇九年，專注於文件影像處理與表單整理，服務對象包括銀行、"
    "保險公司與物流業者。公司總部位於台北市，並在台中與高雄設有技術支援中心。近年來，"
    "團隊投入紙本資料的自動建檔，協助客戶把大量的申請書與收據轉換為可搜尋的電子檔案，"
    "平均節省七成以上的人工輸入時間。",
]

TITLE_SC = "青岚镇图书馆改建纪要"
TEXT_SC = [
    "青岚镇图书馆始建于一九八六年，原址位于镇东的旧粮站，馆舍面积不足四百平方米。"
    "二〇二一年春，镇政府决定在河西新区另建新馆，并邀请本地居民参与设计讨论。"
    "经过三轮意见征集，新馆最终定为三层，总面积约两千六百平方米，设有少儿阅览区、"
    "地方文献室、自习室和一个可容纳一百二十人的报告厅。",
    "施工期间，旧馆的八万余册藏书被分批装箱，暂存于镇中学的体育馆。志愿者们利用周末"
    "整理目录，为每一册书重新贴上条码，并把破损较重的古籍送往市里修复。整个搬迁工作"
    "历时十一个月，没有遗失一本书。",
    "新馆于去年十月正式开放。开馆第一周，到馆读者超过九千人次，借阅量是旧馆同期的"
    "三倍。馆长许明哲说，最受欢迎的是二楼的自习室，每天早上七点半开门前，门口就已经"
    "排起了长队。为了满足需求，图书馆计划明年增设夜间开放时段，并与附近的三所学校"
    "合作，开展周末亲子阅读活动。",
    "在读者座谈会上，不少老人提出希望增加大字本图书和有声读物。图书馆随即在一楼入口"
    "旁开辟了一个安静的角落，配备放大镜、阅读灯和两台听书设备，并安排工作人员每周三"
    "下午上门为行动不便的老人送书。一位八十二岁的读者说，自己年轻时常在旧粮站的书架"
    "间度过整个下午，如今能在明亮的新馆里重新拿起书本，感到十分欣慰。",
    "此外，地方文献室正在整理一批私人捐赠的老照片和家书，预计年底前完成数字化，供读者"
    "在线查阅。馆方也欢迎居民继续提供与本镇历史有关的资料，联系电话为 0571-8826-3140。",
]

TITLE_JA = "港町の小さな喫茶店"
TEXT_JA = [
    "駅から海へ向かって坂道を下りていくと、古い倉庫を改装した小さな喫茶店が見えてくる。"
    "店主の森川さんは、もともと東京の出版社で編集の仕事をしていたが、十年前にこの町へ"
    "移り住み、祖父が残した建物で店を始めた。",
    "店内には大きな木のテーブルが三つと、窓際に並んだ六つの椅子があるだけだ。壁一面の"
    "本棚には、森川さんが集めた古い旅行記や詩集がぎっしりと詰まっていて、客は自由に手に"
    "取って読むことができる。コーヒーは一杯ずつ丁寧にいれられ、季節ごとに変わる焼き菓子"
    "とよく合う。",
    "平日の午前中は、近所のお年寄りが新聞を広げてゆっくり過ごし、午後になると学校帰りの"
    "高校生たちが宿題を持ってやって来る。週末には遠くから訪れる観光客も多く、席が空くの"
    "を外のベンチで待つ人の姿も珍しくない。",
    "雨の日には、窓の外に広がる灰色の海を眺めながら、何時間も手紙を書き続ける常連客も"
    "いる。森川さんはそんな客のために、店の奥に小さな机と便箋を用意している。書き終えた"
    "手紙は、店の前の赤いポストからそのまま出すことができる。",
    "森川さんは「特別なことは何もしていません。ただ、誰かが静かに本を読める場所があれば"
    "いいと思っただけです」と笑う。来月からは、地元の作家を招いて朗読会を開く予定だという。"
    "開店は午前八時、閉店は午後六時、毎週火曜日が定休日となっている。",
]

TITLE_KO = "솔빛마을 가을 음악회 안내"
TEXT_KO = [
    "올해로 열두 번째를 맞는 솔빛마을 가을 음악회가 다음 달 둘째 주 토요일 오후 네 시에 "
    "마을 중앙공원 야외무대에서 열립니다. 이번 음악회에는 마을 주민으로 구성된 합창단과 "
    "인근 초등학교 관현악반, 그리고 지역에서 활동하는 재즈 밴드가 함께 무대에 오를 "
    "예정입니다.",
    "공연은 약 두 시간 동안 진행되며, 중간에 이십 분간의 휴식 시간이 있습니다. 휴식 "
    "시간에는 부녀회에서 준비한 따뜻한 차와 떡을 무료로 나누어 드립니다. 좌석은 선착순으로 "
    "배정되므로 조금 일찍 오시기를 권합니다. 돗자리나 작은 의자를 가져오셔도 좋습니다.",
    "비가 올 경우에는 공연 장소가 마을회관 이층 대강당으로 바뀝니다. 변경 여부는 행사 "
    "전날 오후 여섯 시까지 마을 게시판과 문자 메시지로 알려 드리겠습니다. 주차 공간이 "
    "넉넉하지 않으니 가급적 대중교통이나 도보를 이용해 주시기 바랍니다.",
    "행사 당일에는 공원 입구에서 안내 책자와 함께 작은 기념품을 나누어 드립니다. 어린이를 "
    "동반하신 가족을 위해 무대 옆 잔디밭에 놀이 공간을 마련하였으며, 안전을 위해 "
    "자원봉사자들이 함께 지킵니다. 공연이 끝난 뒤에는 참가자 모두가 함께 부르는 마을 "
    "노래로 음악회를 마무리할 예정입니다.",
    "음악회에 참여하고 싶은 주민이나 자원봉사를 원하시는 분은 이번 달 말까지 마을회관 "
    "사무실로 연락해 주십시오. 문의 전화는 031-457-2086이며, 평일 오전 아홉 시부터 오후 "
    "다섯 시까지 받습니다. 많은 관심과 참여를 부탁드립니다.",
]

TITLE_EN = "Notes on the Harbour Street Reading Room"
TEXT_EN = [
    "The Harbour Street Reading Room opened in the spring of 1931 as a single rented room "
    "above a chandler's shop, furnished with two long tables, a coal stove and some four "
    "hundred donated books. Its founders, a retired ship's clerk named Albert Quennell and "
    "the schoolteacher Margaret Fielding, wanted a quiet place where dock workers could read "
    "the papers and borrow a novel without paying a subscription.",
    "For its first ten years the room was open only in the evenings, from six until half "
    "past nine. Volunteers kept the register by hand, and the loan ledger for 1934 survives "
    "in the town archive: it lists 2,847 loans, of which almost a third were adventure "
    "stories and sea tales. Requests for technical manuals rose sharply during the war, "
    "when many readers trained for work in the shipyards.",
    "In 1958 the collection moved to the former customs office at the corner of Harbour "
    "Street and Quay Lane, where it remains today. The new building brought a children's "
    "corner, a reference desk and, for the first time, a paid librarian. Opening hours grew "
    "to six days a week, and membership passed five thousand by the end of the decade.",
    "The present renovation, completed last autumn, has kept the original oak shelving "
    "while adding a study area with forty desks, a small exhibition space and step-free "
    "access from the quay. Visitors can now search the catalogue online, reserve items by "
    "telephone on (01632) 960 418, or simply walk in and ask. As one long-standing member "
    "put it: \"It is still the quietest room in town, and the door is still open.\"",
]


def block(font, size, paragraphs, pitch, indent=0, space_before=0, para_space=0):
    """A run of paragraphs in one font: pitch is the distance of baselines, indent
    the first-line indent in ems, spaces in pixels."""
    return dict(font=font, size=size, paragraphs=paragraphs, pitch=pitch,
                indent=indent, space_before=space_before, para_space=para_space)


def strip(title_font, body_font, size, title, text, pitch, indent, para_space=0):
    return dict(width=2480, height=None, margin=120, blocks=[
        block(title_font, size * 3 // 2, [title], pitch * 3 // 2),
        block(body_font, size, text, pitch, indent, space_before=pitch // 2,
              para_space=para_space)])


PAGES = {
    "card_tc": dict(width=1050, height=600, margin=64, top=40, codeset="big5",
                    marked=[text for _, _, _, text in CARD_TC], blocks=[
        block(font, size, [samples_cards.plain(text)], 0, space_before=space)
        for font, size, space, text in CARD_TC]),
    "page_sc": strip("sc_bold", "sc", 50, TITLE_SC, TEXT_SC, 75, 2),
    "page_ja": strip("ja_bold", "ja", 54, TITLE_JA, TEXT_JA, 80, 1),
    "page_ko": strip("ko_bold", "ko", 58, TITLE_KO, TEXT_KO, 86, 0, para_space=20),
    "page_en": strip("serif_bold", "serif", 46, TITLE_EN, TEXT_EN, 64, 0, para_space=24),
    "a4_mixed": dict(width=2480, height=3508, margin=200, blocks=[
        block("tc_bold", 64, ["多語樣張 Multilingual Sample Page"], 96),
        block("serif_bold", 50, [TITLE_EN], 76, space_before=30),
        block("serif", 42, TEXT_EN[:3], 58, para_space=16),
        block("tc_bold", 50, ["曜川資訊簡介"], 76, space_before=30),
        block("tc", 42, TEXT_TC, 63, indent=2),
        block("sc_bold", 50, [TITLE_SC], 76, space_before=30),
        block("sc", 42, TEXT_SC[:3], 63, indent=2),
        block("ja_bold", 50, [TITLE_JA], 76, space_before=30),
        block("ja", 42, TEXT_JA[:2], 63, indent=1),
        block("ko_bold", 50, [TITLE_KO], 76, space_before=30),
        block("ko", 42, TEXT_KO[:2], 63, para_space=12),
    ]),
}


# the pages made like real ones (tools/samples_real.py), the further cards
# (tools/samples_cards.py), the documents and scans (tools/samples_docs.py), and
# every page
REAL = samples_real.names()
CARDS = samples_cards.names()
DOCS = samples_docs.names()
ALL = list(PAGES) + REAL + CARDS + DOCS

# ---- rendering -------------------------------------------------------------------

def fail(msg):
    sys.exit("render_samples.py: " + msg)


_fonts = {}


def font(key, size):
    if (key, size) not in _fonts:
        path, index = FONTS[key]
        if not os.path.exists(path):
            fail(f"font {path} is missing (see tools/packages.txt)")
        _fonts[key, size] = ImageFont.truetype(path, size, index=index,
                                               layout_engine=ImageFont.Layout.BASIC)
    return _fonts[key, size]


class Glyph:
    """One character rendered alone: its advance, and its thresholded ink as a
    mode '1' image with the ink box relative to (pen, baseline), or no ink."""

    def __init__(self, key, size, ch):
        f = font(key, size)
        self.advance = int(round(f.getlength(ch)))
        side = size * 3
        ox, oy = size, 2 * size            # pen and baseline in the canvas
        canvas = Image.new("L", (side, side), 0)
        ImageDraw.Draw(canvas).text((ox, oy), ch, font=f, fill=255, anchor="ls")
        ink = canvas.point([255 if v >= 128 else 0 for v in range(256)], "1")
        box = ink.getbbox()
        self.ink = None
        if box is None:
            return
        l, t, r, b = box                    # right and bottom exclusive
        if l == 0 or t == 0 or r == side or b == side:
            fail(f"glyph U+{ord(ch):04X} does not fit its canvas")
        self.ink = ink.crop(box)
        self.count = self.ink.histogram()[255]
        self.box = (l - ox, t - oy, r - 1 - ox, b - 1 - oy)   # inclusive


_glyphs = {}


def glyph(key, size, ch):
    if (key, size, ch) not in _glyphs:
        _glyphs[key, size, ch] = Glyph(key, size, ch)
    return _glyphs[key, size, ch]


def set_line(key, size, text, x0):
    """Pen positions of the characters of text from x0: [(ch, pen, glyph)] and the
    column just right of the line (the last pen or the last ink, whichever is
    further)."""
    placed, pen, last_ink = [], x0, None
    for ch in text:
        g = glyph(key, size, ch)
        if g.ink is not None:
            if last_ink is not None:
                pen = max(pen, last_ink + GAP + 1 - g.box[0])
            last_ink = pen + g.box[2]
        placed.append((ch, pen, g))
        pen += g.advance
    end = pen if last_ink is None else max(pen, last_ink + 1)
    return placed, end


def is_cjk(c):
    o = ord(c)
    return 0x3000 <= o <= 0x30FF or 0x3400 <= o <= 0x9FFF or 0xF900 <= o <= 0xFAFF \
        or 0xFF00 <= o <= 0xFFEF


NO_START = set("、。，．：；！？）」』】〉》％ーぁぃぅぇぉっゃゅょァィゥェォッャュョ,.;:!?)")
NO_END = set("（「『【〈《(")


def breaks(text):
    """Positions before which a line may break: after a space, and before or after
    a Chinese or Japanese character, closing marks staying with what precedes
    them and opening marks with what follows."""
    out = []
    for i in range(1, len(text)):
        a, b = text[i - 1], text[i]
        if b == " ":
            continue
        if a == " ":
            out.append(i)
        elif (is_cjk(a) or is_cjk(b)) and b not in NO_START and a not in NO_END:
            out.append(i)
    return out + [len(text)]


def wrap(key, size, text, width, indent_px):
    """Greedy wrapping into lines no wider than width (the first indented)."""
    lines, start, first = [], 0, True
    while start < len(text):
        x0 = indent_px if first else 0
        best = None
        for e in breaks(text):
            if e <= start:
                continue
            piece = text[start:e].rstrip(" ")
            if set_line(key, size, piece, x0)[1] > width:
                break
            best = e
        if best is None:
            fail(f"cannot wrap {text[start:start + 20]!r}...")
        lines.append((x0, text[start:best].rstrip(" ")))
        start, first = best, False
        while start < len(text) and text[start] == " ":
            start += 1
    return lines


def layout(plan):
    """The lines of a page: dicts with font, baseline, cell box, and characters
    (ch, ink box or None, cell box, glyph)."""
    margin = plan["margin"]
    width = plan["width"] - 2 * margin
    y = plan.get("top", margin)     # top of the next line's cell
    out = []
    for blk in plan["blocks"]:
        key, size = blk["font"], blk["size"]
        f = font(key, size)
        ascent, descent = f.getmetrics()
        pitch = blk["pitch"] or ascent + descent
        if pitch < ascent + descent:
            fail(f"pitch {pitch} is below the cell height {ascent + descent} of {key} {size}")
        y += blk["space_before"]
        for p, para in enumerate(blk["paragraphs"]):
            if p:
                y += blk["para_space"]
            for x0, text in wrap(key, size, para, width, blk["indent"] * size):
                baseline = y + ascent
                placed, _ = set_line(key, size, text, margin + x0)
                chars = []
                for ch, pen, g in placed:
                    cell = (pen, baseline - ascent, pen + g.advance - 1, baseline + descent - 1)
                    ink = None
                    if g.ink is not None:
                        ink = (pen + g.box[0], baseline + g.box[1], pen + g.box[2],
                               baseline + g.box[3])
                    chars.append((ch, ink, cell, g))
                cells = [c[2] for c in chars]
                box = (min(c[0] for c in cells), baseline - ascent,
                       max(c[2] for c in cells), baseline + descent - 1)
                out.append(dict(font=(key, size), baseline=baseline, cell=box, chars=chars,
                                text=text))
                y += pitch
    return out


def union(boxes):
    boxes = [b for b in boxes if b is not None]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def inside(a, b):
    return b[0] <= a[0] and b[1] <= a[1] and a[2] <= b[2] and a[3] <= b[3]


def render(name):
    """The page image (mode '1', ink 255) and its lines, checked: the ground
    truth this tool writes is what the pixels show."""
    plan = PAGES[name]
    lines = layout(plan)
    w = plan["width"]
    h = plan["height"] or lines[-1]["cell"][3] + 1 + plan["margin"]
    if lines[-1]["cell"][3] >= h - plan["margin"]:
        fail(f"{name}: the text runs into the bottom margin")
    page = Image.new("1", (w, h), 0)
    total = 0
    for n, line in enumerate(lines):
        # the ink of a line stays in its box, away from the border, and off the line above
        line["ink"] = union(c[1] for c in line["chars"])
        if not inside(line["ink"], line["cell"]):
            fail(f"{name}: the ink of line {n} leaves the font's ascent and descent")
        if not inside(line["cell"], (BORDER, BORDER, w - 1 - BORDER, h - 1 - BORDER)):
            fail(f"{name}: line {n} comes within {BORDER} pixels of the border")
        if n and line["cell"][1] <= lines[n - 1]["cell"][3]:
            fail(f"{name}: line {n} meets the line above it")
        for ch, ink, cell, g in line["chars"]:
            if ink is not None:
                page.paste(255, (ink[0], ink[1], ink[2] + 1, ink[3] + 1), g.ink)
                total += g.count
    if page.histogram()[255] != total:
        fail(f"{name}: the ink of two characters overlaps")
    return page, lines


def font_name(key):
    path, index = FONTS[key]
    return os.path.basename(path), index


def write_page(name, folder):
    """Writes the page and its ground truth into folder; answers their file names."""
    if name in REAL:
        return samples_real.write(sys.modules[__name__], name, folder)
    if name in CARDS:
        return samples_cards.write(sys.modules[__name__], name, folder)
    if name in DOCS:
        return samples_docs.write(sys.modules[__name__], name, folder)
    plan = PAGES[name]
    page, lines = render(name)
    w, h = page.size
    with open(os.path.join(folder, name + ".pbm"), "wb") as out:
        out.write(b"P4\n%d %d\n" % (w, h))
        out.write(page.tobytes())

    fonts = []
    for line in lines:
        if line["font"] not in fonts:
            fonts.append(line["font"])
    nchars = sum(len(line["chars"]) for line in lines)
    box = lambda b: "- - - -" if b is None else "%d %d %d %d" % b
    rows = [
        "# ocrkernel sample page: ground truth. Made by tools/render_samples.py; do not edit.",
        "# Boxes are left top right bottom, inclusive pixel bounds; '-' where there is no ink.",
        "# page NAME WIDTH HEIGHT DPI GAP          (GAP: least blank columns between",
        "#                                          the ink of neighbours in a line)",
        "# fonts N, then N of: font ID FILE FACE-INDEX PIXEL-SIZE FAMILY STYLE",
        "# lines N CHARS, then for each line:",
        "#   line FONT BASELINE CELL-BOX INK-BOX NCHARS | TEXT",
        "#   and NCHARS of: c U+CODE INK-BOX CELL-BOX CHAR",
        "# A cell runs from the pen over the advance, from the font's ascent above the",
        "# baseline to its descent below; a line's box is the union of its cells.",
        "page %s %d %d %d %d" % (name, w, h, DPI, GAP),
        "fonts %d" % len(fonts),
    ]
    for i, (key, size) in enumerate(fonts):
        file, index = font_name(key)
        rows.append("font %d %s %d %d %s" % (i, file, index, size, " ".join(font(key, size).getname())))
    rows.append("lines %d %d" % (len(lines), nchars))
    for line in lines:
        rows.append("line %d %d %s %s %d | %s" % (fonts.index(line["font"]), line["baseline"],
                                                  box(line["cell"]), box(line["ink"]),
                                                  len(line["chars"]), line["text"]))
        for ch, ink, cell, g in line["chars"]:
            rows.append(("c U+%04X %s %s %s" % (ord(ch), box(ink), box(cell),
                                                ch if ink else "")).rstrip())
    rows.append("end")
    with open(os.path.join(folder, name + ".txt"), "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(rows) + "\n")
    files = [name + ".pbm", name + ".txt"]
    if "marked" in plan:
        files.append(samples_cards.write_fields(
            name, samples_cards.page_fields(name, lines, plan["marked"]), plan["codeset"],
            folder))
    return files


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def write_all(folder):
    """Every page into folder; the pages not committed only as their checksums."""
    with tempfile.TemporaryDirectory() as scratch:
        sums = {file: [] for file in CHECKSUMS.values()}
        for name in ALL:
            if name in NOT_COMMITTED:
                for file in write_page(name, scratch):
                    sums[CHECKSUMS[name]].append(
                        "%s  %s\n" % (sha256(os.path.join(scratch, file)), file))
            else:
                write_page(name, folder)
    for file, rows in sums.items():
        with open(os.path.join(folder, file), "w", newline="\n") as out:
            out.write("".join(rows))


def check():
    with tempfile.TemporaryDirectory() as fresh:
        write_all(fresh)
        names = sorted(os.listdir(fresh))
        committed = sorted(n for n in os.listdir(SAMPLES) if n.endswith((".pbm", ".jpg", ".txt", ".fields", ".sha256")))
        bad = [n for n in names if not os.path.exists(os.path.join(SAMPLES, n))
               or not filecmp.cmp(os.path.join(fresh, n), os.path.join(SAMPLES, n), shallow=False)]
        extra = [n for n in committed if n not in names]
        if bad or extra:
            print("render_samples.py --check: data/samples/ differs from a fresh rendering "
                  "(Pillow %s, FreeType %s):" % (Image.__version__, features.version("freetype2")))
            for n in bad:
                print("  differs or missing: " + n)
            for n in extra:
                print("  not made by the tool: " + n)
            return 1
    print("render_samples.py --check: %d sample files match" % len(names))
    return 0


def main():
    ap = argparse.ArgumentParser(
        usage="/usr/bin/python3 tools/render_samples.py [--check] [--out DIR] [--page NAME]...")
    ap.add_argument("--check", action="store_true")
    ap.add_argument("--out")
    ap.add_argument("--page", action="append", choices=sorted(ALL))
    args = ap.parse_args()
    if args.check:
        return check()
    folder = args.out or SAMPLES
    os.makedirs(folder, exist_ok=True)
    if args.page:
        for name in args.page:
            if name in NOT_COMMITTED and os.path.abspath(folder) == SAMPLES:
                fail(f"{name} is not committed (only its checksum is): give --out DIR")
            write_page(name, folder)
    else:
        write_all(folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
