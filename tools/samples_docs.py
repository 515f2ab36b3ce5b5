"""The sample documents and scans for tools/render_samples.py: the pages where
documents are hard for a layout, each clean (1 bit), photographed and skewed, on
the sheets of tools/samples_real.py and with its ground truth.

  page_columns       A4 (2480 x 3508), two columns of running text, English left
                     and Traditional Chinese right, 84 pixels (20 pt) apart, the
                     lines of both on one grid of baselines; beside the English
                     body a heading of the right column sits half a line off that
                     grid. A title runs across both columns
  page_table_large   A4, a ruled table of 24 rows of 6 cells (144 cells; a narrow
                     column of one-character cells), full-width colons in the
                     cells, and text meeting the rules: cells whose ink is flush
                     against the rule left of them ("軟體包..."), right of them,
                     above or below them, so that the characters and the rules are
                     one piece of ink
  page_arrows        A4 width, a flow diagram of six framed boxes joined by dashed
                     arrows (a dashed line ending in a solid head), one labelled;
                     dashed rules across and down, dotted rules; a bulleted list
                     whose lines start with round bullets "•" and list dashes "–"
  page_vertical      half an A4 page (A5, 1748 x 2480) of vertical Traditional
                     Chinese: a heading column, a byline column and the body's
                     columns, read top to bottom, right to left
  card_logo_reverse  a business card with a logo in reverse (white letters cut out
                     of a solid rounded square) just right of the name, and the
                     title line under both
  scan_specks        an A4 letter (a bilingual letterhead over a rule, 45 lines in
                     several sizes) as a scanner leaves it: thousands of seeded
                     specks of 1 to 6 pixels, black on the paper (pepper) and
                     white in the strokes (salt)

Every page is NAME, NAME_photo and NAME_skew, made as tools/samples_real.py makes
its variants, each with NAME.txt in its ground-truth format (a card also with
NAME.fields, tools/samples_cards.py). What the truth holds:

  lines      every line of text: a column line of page_columns is one line, every
             cell of the table is one line, every vertical column is one line
             (direction 'v'); a bullet or a list dash is a character of the line
             it starts, its ink inside the line's box
  graphics   the kinds of tools/samples_real.py: "table" (the table's outer box,
             its inner rules part of it), "frame" (a box of the flow diagram),
             "rule" (one for each solid, dashed or dotted rule and each dashed
             arrow with its head), "logo" (the reverse logo; its letters are no
             line)

The specks of scan_specks are neither lines nor graphics, and the truth stays
exact under them: pepper keeps PEPPER_CLEAR blank pixels from every ink, salt
falls only where a ring of ink one pixel wide stays around it, so no character's
ink box moves and no character comes apart. The rules a table's text meets are
touched, never overlapped: the check that text and graphics share no pixel
holds on every page.
"""

import random

import samples_cards
import samples_real
from PIL import Image, ImageChops, ImageDraw

SKEW = {"page_columns": 2.5, "page_table_large": -3.0, "page_arrows": 3.0,
        "page_vertical": -2.0, "card_logo_reverse": 4.0, "scan_specks": 2.0}
SEED = samples_real.SEED + 200
PEPPER = 4200          # black specks tried on the paper of scan_specks
SALT = 1500            # white specks placed in its strokes
PEPPER_CLEAR = 3       # blank pixels at least between a black speck and any ink


# ---- the text (names, places, numbers and addresses are invented) -------------------

COLUMNS_TITLE = ("tc_bold", 60, "港街閱覽室年報  Harbour Street Reading Room: Annual Report")
COLUMNS_LEFT_HEAD = "A Short History"
COLUMNS_RIGHT_HEAD = "館務概況"
COLUMNS_RIGHT_MID = "讀者服務"   # the heading set half a line off the grid
COLUMNS_TC = [
    "本年度閱覽室共開放三百零二天，到館人次約四萬一千人，較去年增加一成二。週末與寒暑假"
    "期間的讀者最多，其中以學生與退休長者為主。為了因應需求，館方自九月起延長週六的開放"
    "時間至晚間八點，並增設兩名兼職館員協助流通櫃臺的工作。",
    "館藏方面，本年度新購圖書一千八百餘冊，受贈圖書六百冊，另有期刊四十二種。地方文獻室"
    "完成了港區老照片的初步整理，共掃描照片兩千三百張，並依年代與地點建立索引。部分照片"
    "已於春季的特展中展出，吸引不少老居民前來指認照片中的人物與街景。",
    "閱覽室每月舉辦一次說故事活動與一次讀書會，全年共有一千五百人次參加。新設的自習區"
    "提供四十個座位，平日晚間幾乎座無虛席。館方也與附近的兩所國小合作，每學期安排班級"
    "參訪，讓學童認識圖書的分類與借閱的方式。",
    "為方便行動不便的讀者，館方自今年起提供到府借書服務，由志工每週兩次將預約的圖書送到"
    "讀者家中。目前登記使用這項服務的讀者有六十八位，多數住在港區東側的老舊社區。明年度"
    "將視志工人力，逐步把服務範圍擴大到鄰近的兩個里。",
    "此外，閱覽室的網站於十月改版，讀者可在線上查詢館藏、預約圖書並續借。改版後的第一個"
    "月，線上預約的件數即達九百件，約為改版前的三倍。館方將持續改善網站的使用介面，並"
    "加強對年長讀者的操作說明。",
    "最後，感謝所有志工與捐贈者在這一年中的支持。閱覽室能夠維持安靜、整潔而溫暖的環境，"
    "靠的是每一位讀者的愛護。新的一年裡，我們也期待聽到更多來自社區的意見。",
]

TABLE_TITLE = ("tc_bold", 56, "軟體包交付清單  Package Delivery List")
TABLE_LEAD = ("tc", 34, "本表列出第三季交付的軟體包；狀態以十二月一日為準。")
TABLE_HEAD = ("序號", "級", "軟體包", "版本", "負責人", "備註 Notes")
TABLE_ROWS = [
    ("01", "甲", "軟體包：影像核心", "3.2.1", "負責：陳怡安", "已完成 done"),
    ("02", "甲", "軟體包：字碼轉換", "2.8.0", "負責：林志豪", "待測試：第二版"),
    ("03", "乙", "軟體包：版面分析", "1.4.7", "負責：王思涵", "Needs review"),
    ("04", "甲", "軟體包：字型資料", "5.0.2", "負責：張育誠", "文件：待補"),
    ("05", "丙", "軟體包：表格辨識", "0.9.3", "負責：黃美玲", "移交：三月底"),
    ("06", "乙", "軟體包：名片欄位", "2.1.0", "負責：吳建宏", "Stable"),
    ("07", "甲", "軟體包：詞庫比對", "4.3.5", "負責：劉雅琪", "效能：提升兩成"),
    ("08", "丙", "軟體包：印章偵測", "0.5.1", "負責：蔡宗翰", "試用中 trial"),
    ("09", "乙", "軟體包：條碼讀取", "1.2.9", "負責：楊淑芬", "已完成 done"),
    ("10", "甲", "軟體包：手寫數字", "3.0.0", "負責：許家豪", "待測試：樣本"),
    ("11", "丙", "軟體包：簽名比對", "0.3.4", "負責：鄭佩珊", "On hold"),
    ("12", "乙", "軟體包：票據格式", "2.6.2", "負責：謝明哲", "規格：已確認"),
    ("13", "甲", "軟體包：影像去斑", "1.9.8", "負責：洪郁婷", "已完成 done"),
    ("14", "甲", "軟體包：傾斜校正", "2.2.0", "負責：郭俊傑", "精度：零點一度"),
    ("15", "乙", "軟體包：頁面切割", "1.7.3", "負責：曾雅雯", "Needs review"),
    ("16", "丙", "軟體包：文字方向", "0.8.6", "負責：邱振宇", "直排：待加強"),
    ("17", "甲", "軟體包：輸出格式", "4.0.1", "負責：廖婉婷", "已完成 done"),
    ("18", "乙", "軟體包：批次工作", "3.5.0", "負責：賴冠廷", "節點：八台"),
    ("19", "丙", "軟體包：記錄檔案", "1.1.2", "負責：周欣怡", "Stable"),
    ("20", "乙", "軟體包：設定檔案", "2.0.4", "負責：徐子翔", "格式：文字檔"),
    ("21", "甲", "軟體包：測試樣張", "6.1.0", "負責：孫怡萱", "樣張：一百張"),
    ("22", "丙", "軟體包：效能評估", "0.6.0", "負責：馬正德", "試用中 trial"),
    ("23", "乙", "軟體包：說明文件", "1.3.3", "負責：朱雅慧", "校對：第二次"),
]
TABLE_NOTE = ("tc", 32, "註：級別甲為必要，乙為建議，丙為選用。查詢電話：(04) 2339-6120。")
# the cells whose ink meets a rule: (row, column) -> the side of the cell it meets
TABLE_TOUCH = {
    **{(r, 2): "left" for r in (1, 4, 7, 10, 13, 16, 19, 22)},
    **{(r, 0): "right" for r in (2, 9, 15)},
    (5, 1): "left", (14, 1): "right",
    (3, 5): "top", (12, 5): "top", (0, 3): "top",
    (6, 4): "bottom", (18, 4): "bottom", (23, 3): "bottom",
}

ARROWS_TITLE = ("tc_bold", 56, "文件處理流程  Document Handling Flow")
ARROWS_BOXES = [
    # (left, top, main line, second line), each box 520 x 200
    (160, 360, "收件登錄", "Receive and log"),
    (900, 360, "掃描建檔", "Scan at 300 dpi"),
    (1640, 360, "校對內容", "Proofread"),
    (1640, 800, "編製索引", "Index the batch"),
    (900, 800, "主管審核", "Approve"),
    (160, 800, "裝箱歸檔", "Box and archive"),
]
ARROWS_FLOW = [(0, 1), (1, 2), (2, 3), (3, 4), (4, 5), (4, 1)]   # box to box
ARROWS_LABEL = "退回補件 Return"       # beside the arrow going back up
ARROWS_LIST_HEAD = "處理原則 Guidelines"
ARROWS_LIST = [
    # (indent in pixels, font, text)
    (0, "tc", "• 收件後二十四小時內完成登錄。"),
    (0, "tc", "• 掃描解析度一律為 300 dpi。"),
    (64, "tc", "– 彩色文件另存一份 JPEG 檔。"),
    (64, "tc", "– 破損頁面先修補再掃描。"),
    (0, "serif", "• Each batch is proofread twice."),
    (64, "serif", "– First pass: page count and order."),
    (64, "serif", "– Second pass: names, dates and numbers."),
    (0, "tc", "• 審核未通過者退回補件。"),
    (0, "serif", "• Archived boxes are labelled by year."),
]
ARROWS_NOTES_HEAD = "注意事項 Notes"
ARROWS_NOTES = [
    "個人資料須遮蔽後再掃描。",
    "原件於建檔後三日內歸還。",
    "Fragile bindings go to the",
    "conservation desk first.",
]
ARROWS_FOOT = ("serif", 30, "Records Office, revised 3 March 2026. Questions: extension 214.")

VERTICAL_HEAD = "青田街老屋修復記"
VERTICAL_BYLINE = "文　林秀娟"
VERTICAL_TEXT = [
    "青田街的巷弄裡，藏著幾棟日治時期留下來的木造宿舍。屋子低矮，黑瓦斜頂，院子裡種著老"
    "榕樹與桂花，夏天午後常有陣陣清香。多年來，這些老屋因為無人居住而逐漸荒廢，屋頂漏水，"
    "樑柱也被白蟻蛀蝕，附近的居民一度擔心它們會被拆除。",
    "三年前，一群建築系的師生與社區志工組成了修復小組，先花了半年的時間調查每一棟房子的"
    "結構，繪製詳細的圖面，並記錄原有的門窗、地板與壁面材料。他們發現，許多構件雖然老舊，"
    "卻仍然可以修補再用，只要找到合適的木料與懂得傳統工法的師傅。",
    "修復工作從最破舊的一棟開始。師傅們把腐朽的木材逐一拆下，編號後送到工坊整理，能用的"
    "保留，不能用的則依照原來的尺寸重新製作。屋頂的黑瓦也一片片取下清洗，破損的部分再向"
    "老窯廠訂製。整個過程進行得很慢，卻讓參與的學生學到了課堂上學不到的經驗。",
    "去年秋天，第一棟老屋終於完成修復，改作社區的小型展覽館，展出修復過程的照片、圖面與"
    "舊構件。開幕那天，許多曾在這裡長大的老居民回來參觀，有人指著牆上的照片，說起小時候"
    "在院子裡玩耍的往事。修復小組表示，接下來將繼續整理其餘的宿舍。",
    "修復小組也在網路上成立了專頁，定期公布工作進度，並邀請民眾提供老屋的舊照片與故事。"
    "不少人寄來泛黃的全家福，照片背景正是這些宿舍的院子與走廊。這些資料將整理成冊，明年在"
    "展覽館中展出。",
]

CARD_REVERSE = [
    # (font, pixel size, space, marked text) under the name and its logo
    ("tc", 30, 0, "{title:資深品牌顧問  Senior Brand Consultant}"),
    ("serif", 28, 14, "{name:Ching-Yi Han}"),
]
CARD_REVERSE_FOOT = [
    ("tc_bold", 34, 0, "{company:晨岫品牌設計有限公司}"),
    ("serif", 24, 12, "{company:Chenxiu Brand Design Co., Ltd.}"),
    ("tc", 26, 26, "{address:高雄市前鎮區成功二路 88 號 15 樓之 2}"),
    ("tc", 26, 14, "電話 {phone:(07) 536-2208}    手機 {mobile:0921-604-357}"),
    ("serif", 24, 14, "{email:chingyi.han@chenxiu.example}    {url:www.chenxiu.example}"),
]

LETTER_HEAD = [
    ("tc_bold", 60, 0, "霧峰檔案服務股份有限公司"),
    ("serif_bold", 38, 14, "Wufeng Records Services Co., Ltd."),
    ("tc", 30, 12, "台中市霧峰區中正路 1207 號    電話 (04) 2339-6120    www.wufeng-records.example"),
]
LETTER_TOP = [
    ("serif", 40, 0, "14 November 2025"),
    ("serif", 40, 40, "Ms Helen Marsh"),
    ("serif", 40, 6, "Archives Manager"),
    ("serif", 40, 6, "Northgate County Council"),
    ("serif", 40, 6, "12 Abbey Road, Northgate NG4 7TS"),
    ("serif_bold", 44, 48, "Digitisation of the parish registers, phase two"),
    ("serif", 40, 36, "Dear Ms Marsh,"),
]
LETTER_BODY = [
    "Thank you for your letter of 28 October and for the visit of your team to our "
    "workshop last week. As agreed, this letter sets out how we propose to handle the "
    "second phase of the work, which covers the registers of the eleven parishes north "
    "of the river, some 214 volumes dating from 1653 to 1912.",
    "The volumes will be collected in four batches, each packed in the numbered boxes "
    "your staff prepared. On arrival every volume is checked against the transfer list, "
    "photographed closed and open at the first page, and given a condition note. Bindings "
    "that cannot open beyond ninety degrees go to our conservator before scanning.",
    "Pages are scanned at 300 dpi in grey and kept as uncompressed masters, with a "
    "smaller copy for reading online. Each image is named by volume, page and side, so "
    "that a page missing from a sequence is found at once. Two people check every batch: "
    "the first counts the pages, the second compares a sample with the volume itself.",
    "With each batch we also supply a list of the images in the order they were taken, "
    "with the folio numbers written in the volumes, so that your catalogue can point to "
    "a page directly. Loose inserts, such as notes or certificates, are scanned where "
    "they lie and listed separately.",
    "We expect the first batch to be returned within five weeks of collection and the "
    "last by the end of April. A short report will go with each batch, listing any pages "
    "that were damaged, blank or out of order before they reached us.",
    "The price remains as quoted in our estimate of 3 September. Please call me on "
    "(04) 2339-6120 extension 31 if anything here needs to change before we begin.",
]
LETTER_BATCHES = [
    # the batches, set smaller and indented after the second paragraph
    "Batch 1: St Mary, St John and Holy Trinity; 58 volumes, collected from 12 January.",
    "Batch 2: Ashby, Coldwell, Fenby and Marston; 61 volumes, from 9 February.",
    "Batch 3: Northgate Minster, baptisms and burials; 47 volumes, from 9 March.",
    "Batch 4: Linford, Saxby and Upper Thorpe; 48 volumes, from 6 April.",
]
LETTER_CLOSE = [
    ("serif", 40, 0, "Yours sincerely,"),
    ("serif_bold", 40, 110, "Li-Wen Tsai"),
    ("serif", 36, 8, "Project Manager, Digitisation Services"),
    ("serif", 34, 60, "Enclosures: transfer list (4 pages); estimate of 3 September"),
    ("serif", 34, 8, "Copy: Mr Owen Pryce, Records Officer"),
]
LETTER_FOOT = ("tc", 26, "本公司已通過資訊安全管理驗證。  Registered in Taichung, company no. 5318 2270.")


# ---- the sheets -----------------------------------------------------------------------

def drawn(sheet, kind, draw):
    """A graphic of sheet drawn by draw(ImageDraw) on a layer of its own; answers
    its box, the bounds of what was drawn."""
    layer = Image.new("1", sheet.art.size, 0)
    draw(ImageDraw.Draw(layer))
    l, t, r, b = layer.getbbox()
    sheet.art = ImageChops.logical_or(sheet.art, layer)
    sheet.graphics.append((kind, (l, t, r - 1, b - 1)))
    return (l, t, r - 1, b - 1)


class DocSheet(samples_cards.CardSheet):
    """A sheet of a document page: the lines of a card sheet (set by their
    baseline and aligned), dashed and dotted graphics, and the checks of a page:
    lines do not meet one another and every line can be written in the page's
    code set; text may touch a graphic (never overlap it). With specks, a seed,
    the page comes out speckled."""

    def __init__(self, rs, name, width, height, codeset, specks=None):
        super().__init__(rs, name, width, height, codeset)
        self.specks = specks

    def flow(self, key, size, x, width, baseline, pitch, paragraphs, indent=0, para_space=0):
        """Running text in a column from x, width wide, the first baseline at
        baseline and the next ones pitch apart, each paragraph's first line
        indented by indent ems; answers the baseline after the last line."""
        for p, para in enumerate(paragraphs):
            if p:
                baseline += para_space
            for x0, text in self.rs.wrap(key, size, para, width, indent * size):
                self.line(key, size, x + x0, baseline, text)
                baseline += pitch
        return baseline

    def dashed(self, start, end, thick, dash, gap, head=0, dots=False):
        """A dashed rule from start to end, the (x, y) of its middle line, across
        or down, in either direction: dashes dash long, gap apart, thick wide
        (with dots, round dots of diameter thick). With head, an arrow: a solid
        head head long and head wide whose point is at end."""
        (x0, y0), (x1, y1) = start, end
        if x0 != x1 and y0 != y1:
            self.rs.fail(f"{self.name}: a dashed rule runs only across or down")
        across = y0 == y1
        length = abs(x1 - x0) + abs(y1 - y0)
        sign = 1 if x1 + y1 > x0 + y0 else -1
        at = lambda along, off: ((x0 + sign * along, y0 + off) if across
                                 else (x0 + off, y0 + sign * along))
        run = length - head

        def draw(d):
            half = thick // 2
            pos = 0
            while pos < run:
                a, b = at(pos, -half), at(min(pos + dash, run) - 1, thick - half - 1)
                box = (min(a[0], b[0]), min(a[1], b[1]), max(a[0], b[0]), max(a[1], b[1]))
                (d.ellipse if dots else d.rectangle)(box, fill=255)
                pos += dash + gap
            if head:
                d.polygon([at(length, 0), at(run, -head // 2), at(run, head // 2)], fill=255)

        return drawn(self, "rule", draw)

    def finish(self):
        boxes = [ln["box"] for ln in self.lines]
        meet = lambda a, b: a[0] <= b[2] and b[0] <= a[2] and a[1] <= b[3] and b[1] <= a[3]
        for i, a in enumerate(boxes):
            for b in boxes[:i]:
                if meet(a, b):
                    self.rs.fail(f"{self.name}: lines {b} and {a} meet")
        for ln in self.lines:
            try:
                ln["text"].encode(samples_cards.CODECS[self.codeset])
            except UnicodeEncodeError as e:
                self.rs.fail(f"{self.name}: {ln['text']!r} has {ln['text'][e.start]!r}, "
                             f"not in the code set {self.codeset}")
        page = samples_real.Sheet.finish(self)
        if self.specks is not None:
            speckle(self, page, self.specks)
        return page


def speckle(sheet, page, seed):
    """Scatters the specks of a scan over page (mode '1', ink 255), in place:
    PEPPER tries of black specks on the paper, each kept only where it stays
    PEPPER_CLEAR pixels from all ink, specks before it included; SALT white specks
    in the strokes of the text, each with ink all round it."""
    rng = random.Random(seed)
    w, h = page.size
    d = ImageDraw.Draw(page)
    edge = sheet.rs.BORDER
    speck = lambda x, y, s, fill: (d.ellipse if s > 2 else d.rectangle)(
        (x, y, x + s - 1, y + s - 1), fill=fill)
    for _ in range(PEPPER):
        s = rng.randint(1, 6)
        x, y = rng.randrange(edge, w - edge - s), rng.randrange(edge, h - edge - s)
        c = PEPPER_CLEAR
        if page.crop((x - c, y - c, x + s + c, y + s + c)).getbbox() is None:
            speck(x, y, s, 255)
    chars = [b for ln in sheet.lines for _, b in ln["chars"]]
    placed = tries = 0
    while placed < SALT:
        tries += 1
        if tries > 100 * SALT:
            sheet.rs.fail(f"{sheet.name}: the strokes take too few white specks")
        l, t, r, b = rng.choice(chars)
        s = rng.randint(1, 3)
        x, y = rng.randint(l, r), rng.randint(t, b)
        if page.crop((x - 1, y - 1, x + s + 1, y + s + 1)).histogram()[0] == 0:
            speck(x, y, s, 0)
            placed += 1


# ---- the pages ------------------------------------------------------------------------

def page_columns(rs):
    """Two columns on one grid of baselines; a heading of the right column half a
    line off it, beside the body of the left."""
    s = DocSheet(rs, "page_columns", 2480, 3508, "big5")
    key, size, text = COLUMNS_TITLE
    s.line(key, size, 160, 230, text)
    gap, left = 84, 160
    width = (2480 - 2 * left - gap) // 2
    right = left + width + gap
    pitch, top = 68, 400            # the grid: baselines top + k * pitch
    s.line("serif_bold", 48, left, top, COLUMNS_LEFT_HEAD)
    y = s.flow("serif", 42, left, width, top + 2 * pitch, pitch, rs.TEXT_EN, para_space=pitch)
    if y > 3508 - 200:
        rs.fail("page_columns: the left column runs into the bottom margin")
    s.line("tc_bold", 50, right, top, COLUMNS_RIGHT_HEAD)
    y = s.flow("tc", 44, right, width, top + 2 * pitch, pitch, COLUMNS_TC[:2], indent=2,
               para_space=pitch)
    s.line("tc_bold", 50, right, y + pitch // 2, COLUMNS_RIGHT_MID)
    y = s.flow("tc", 44, right, width, y + 2 * pitch, pitch, COLUMNS_TC[2:], indent=2,
               para_space=pitch)
    if y > 3508 - 200:
        rs.fail("page_columns: the right column runs into the bottom margin")
    return s


def page_table_large(rs):
    """A ruled table of 24 x 6 cells, text meeting the rules in the cells of
    TABLE_TOUCH."""
    s = DocSheet(rs, "page_table_large", 2480, 3508, "big5")
    key, size, text = TABLE_TITLE
    s.line(key, size, 150, 210, text)
    key, size, text = TABLE_LEAD
    s.line(key, size, 150, 300, text)
    widths, row, left, top, thin, thick = (170, 84, 600, 250, 340, 740), 104, 150, 380, 3, 5
    rows = [TABLE_HEAD] + TABLE_ROWS
    right, bottom = left + sum(widths) - 1, top + row * len(rows) - 1
    s.rect("table", (left, top, right, bottom), width=thick)
    xs = [left + sum(widths[:c]) for c in range(len(widths) + 1)]
    ys = [top + r * row for r in range(len(rows) + 1)]
    for x in xs[1:-1]:
        s.rect(None, (x - 1, top, x + thin - 2, bottom))
    for y in ys[1:-1]:
        s.rect(None, (left, y - 1, right, y + thin - 2))

    def inner(r, c):
        """The paper of a cell, inside its rules."""
        return (xs[c] + (thick if c == 0 else 2), ys[r] + (thick if r == 0 else 2),
                xs[c + 1] - (thick + 1 if c == len(widths) - 1 else 2),
                ys[r + 1] - (thick + 1 if r == len(rows) - 1 else 2))

    for r, cells in enumerate(rows):
        for c, text in enumerate(cells):
            key = "tc_bold" if r == 0 else "tc"
            cl, ct, cr, cb = inner(r, c)
            side = TABLE_TOUCH.get((r, c))
            if side in ("top", "bottom"):
                placed, _ = rs.set_line(key, 38, text, 0)
                inked = [g for _, _, g in placed if g.ink is not None]
                baseline = (ct - min(g.box[1] for g in inked) if side == "top"
                            else cb - max(g.box[3] for g in inked))
            else:
                baseline = ys[r] + 66
            if side == "left":
                box = s.line(key, 38, cl, baseline, text)
            elif side == "right":
                box = s.line(key, 38, cr, baseline, text, "right")
            elif c == 1:
                box = s.line(key, 38, (cl + cr + 1) // 2, baseline, text, "centre")
            else:
                box = s.line(key, 38, cl + 22, baseline, text)
            if not rs.inside(box, (cl, ct, cr, cb)):
                rs.fail(f"page_table_large: {text!r} does not fit its cell")
            meets = {"left": box[0] == cl, "right": box[2] == cr, "top": box[1] == ct,
                     "bottom": box[3] == cb}
            if side and not meets[side]:
                rs.fail(f"page_table_large: {text!r} does not meet the {side} rule")
    key, size, text = TABLE_NOTE
    s.line(key, size, 150, bottom + 90, text)
    return s


def page_arrows(rs):
    """A flow diagram with dashed arrows, dashed and dotted rules, and a bulleted
    list."""
    s = DocSheet(rs, "page_arrows", 2480, 2160, "big5")
    key, size, text = ARROWS_TITLE
    s.line(key, size, 160, 200, text)
    s.dashed((160, 272), (2320, 272), 4, 28, 16)
    bw, bh = 520, 200
    for l, t, main, second in ARROWS_BOXES:
        s.rect("frame", (l, t, l + bw - 1, t + bh - 1), width=4)
        s.line("tc_bold", 44, l + bw // 2, t + 88, main, "centre")
        s.line("serif", 32, l + bw // 2, t + 150, second, "centre")
    clear = 14                       # between an arrow's ends and the boxes
    for a, b in ARROWS_FLOW:
        (al, at, _, _), (bl, bt, _, _) = ARROWS_BOXES[a], ARROWS_BOXES[b]
        if at == bt:                 # across, at mid height
            y = at + bh // 2
            start, end = ((al + bw - 1 + clear, y), (bl - clear, y)) if bl > al else \
                         ((al - clear, y), (bl + bw - 1 + clear, y))
        else:                        # down or up; the way back runs left of centre
            x = al + bw // 2 + (0 if bt > at else -150)
            start, end = ((x, at + bh - 1 + clear), (x, bt - clear)) if bt > at else \
                         ((x, at - clear), (x, bt + bh - 1 + clear))
        box = s.dashed(start, end, 4, 20, 12, head=28)
        if bt < at:
            s.line("tc", 30, box[0] - 20, (box[1] + box[3]) // 2 + 12, ARROWS_LABEL, "right")
    s.dashed((160, 1110), (2320, 1110), 4, 28, 16)

    s.line("tc_bold", 44, 160, 1210, ARROWS_LIST_HEAD)
    y = 1290
    for indent, key, text in ARROWS_LIST:
        s.line(key, 36, 180 + indent, y, text)
        y += 64
    s.dashed((1480, 1160), (1480, y - 30), 4, 28, 16)
    s.line("tc_bold", 40, 1560, 1210, ARROWS_NOTES_HEAD)
    s.dashed((1560, 1250), (2320, 1250), 6, 6, 12, dots=True)
    y2 = 1330
    for text in ARROWS_NOTES:
        s.line("tc" if ord(text[0]) > 0x2FFF else "serif", 34, 1560, y2, text)
        y2 += 60
    s.dashed((160, y + 10), (2320, y + 10), 5, 5, 14, dots=True)
    key, size, text = ARROWS_FOOT
    s.line(key, size, 160, y + 90, text)
    return s


def vertical_columns(rs, key, size, paragraphs, room, indent=2):
    """The columns of vertical text: paragraphs cut into columns of at most room
    cells, each paragraph's first column starting indent cells down; a column
    does not start with a mark that closes (rs.NO_START), the character before it
    going down with it. Answers (indent cells, text) per column."""
    out = []
    for para in paragraphs:
        at, first = 0, True
        while at < len(para):
            skip = indent if first else 0
            end = min(at + room - skip, len(para))
            while end < len(para) and para[end] in rs.NO_START:
                end -= 1
            out.append((skip, para[at:end]))
            at, first = end, False
    return out


def page_vertical(rs):
    """Vertical Traditional Chinese: a heading column, a byline column and the
    body's columns, right to left."""
    w, h, top, size, pitch = 1748, 2480, 170, 48, 80
    s = DocSheet(rs, "page_vertical", w, h, "big5")
    x = w - 190
    s.vline("tc_bold", 64, x, top, VERTICAL_HEAD)
    x -= 92
    s.vline("tc", 34, x, top + 340, VERTICAL_BYLINE)
    x -= 110
    room = (h - 2 * top) // size - 1      # a cell spare for the gaps kept between ink
    for skip, text in vertical_columns(rs, "tc", size, VERTICAL_TEXT, room):
        s.vline("tc", size, x, top + skip * size, text)
        if s.lines[-1]["box"][3] > h - top:
            rs.fail("page_vertical: a column runs into the bottom margin")
        x -= pitch
    if s.lines[-1]["box"][0] < 150:
        rs.fail("page_vertical: the columns run into the left margin")
    return s


def card_logo_reverse(rs):
    """A card with a reverse logo just right of the name, the title under both."""
    s = samples_cards.CardSheet(rs, "card_logo_reverse", 1050, 600, "big5")
    name = s.line("tc_bold", 76, 70, 136, "{name:韓靜宜}")
    side = 84
    l, t = name[2] + 14, name[1] - 2
    box = (l, t, l + side - 1, t + side - 1)
    drawn(s, "logo", lambda d: d.rounded_rectangle(box, radius=18, fill=255))
    # the letters are cut out of the square: paper, no line
    placed, _ = rs.set_line("sans_bold", 44, "CX", 0)
    inked = [(pen, g) for _, pen, g in placed if g.ink is not None]
    ink = rs.union([(pen + g.box[0], g.box[1], pen + g.box[2], g.box[3]) for pen, g in inked])
    dx = l + (side - (ink[2] - ink[0] + 1)) // 2 - ink[0]
    dy = t + (side - (ink[3] - ink[1] + 1)) // 2 - ink[1]
    for pen, g in inked:
        at = (dx + pen + g.box[0], dy + g.box[1])
        cut = (at[0], at[1], at[0] + g.ink.width, at[1] + g.ink.height)
        if not rs.inside((cut[0] - 6, cut[1] - 6, cut[2] + 5, cut[3] + 5), box):
            rs.fail("card_logo_reverse: a letter of the logo leaves its square")
        s.art.paste(0, cut, g.ink)
    s.stack(72, name[3] + 22, CARD_REVERSE)
    s.stack(70, 348, CARD_REVERSE_FOOT)
    return s


def scan_specks(rs):
    """A letter on A4, scanned: the specks come with the page (DocSheet)."""
    w, h, left = 2480, 3508, 220
    s = DocSheet(rs, "scan_specks", w, h, "big5", specks=SEED)
    y = s.stack(left, 170, LETTER_HEAD)
    s.rect("rule", (left, y + 28, w - left - 1, y + 32))
    y = s.stack(left, y + 90, LETTER_TOP)
    body_top = y + 36 + round(0.88 * 44)
    y = s.flow("serif", 44, left, w - 2 * left, body_top, 64, LETTER_BODY[:2], para_space=26)
    for text in LETTER_BATCHES:
        s.line("serif", 34, left + 80, y + 12, text)
        y += 52
    y = s.flow("serif", 44, left, w - 2 * left, y + 44, 64, LETTER_BODY[2:], para_space=26)
    y = s.stack(left, y - round(0.88 * 44) + 20, LETTER_CLOSE)
    key, size, text = LETTER_FOOT
    if y > h - 320:
        rs.fail("scan_specks: the letter runs into its footer")
    s.line(key, size, w // 2, h - 200, text, "centre")
    return s


BASES = {"page_columns": page_columns, "page_table_large": page_table_large,
         "page_arrows": page_arrows, "page_vertical": page_vertical,
         "card_logo_reverse": card_logo_reverse, "scan_specks": scan_specks}


def names():
    """Every page of this module: each base with each variant."""
    return [b + v for b in BASES for v in samples_real.VARIANTS]


def write(rs, name, folder):
    """Writes the page's image and ground truth (and a card's fields) into folder;
    answers their names."""
    base, variant = samples_real.split(name)
    sheet = BASES[base](rs)
    if base.startswith("card_"):
        missing = [k for k in samples_cards.NEEDED
                   if k not in samples_cards.fields(ln["parts"] for ln in sheet.lines)]
        if missing:
            rs.fail(f"{name}: a card needs a {', '.join(missing)}")
    return samples_real.write_sheet(rs, name, sheet, variant, folder,
                                    SEED + sorted(BASES).index(base), SKEW[base])
