"""Connected components and profile cuts of small drawn pages, from packed bytes
and from NumPy arrays."""

import pytest

import ocrkernel
from ocrkernel import Component, Cut

# A 20 x 9 page: a 2 x 3 block, a diagonal joined only at corners, one pixel,
# and ink on the outermost row, which never belongs to a component.
PICTURE = [
    "#......#............",
    "....................",
    "..##.......#........",
    "..##........#.......",
    "..##.........#......",
    ".............#...#..",
    "............#.......",
    "....................",
    "....................",
]
COMPONENTS = [Component(2, 2, 3, 4, 6), Component(11, 2, 13, 6, 5), Component(17, 5, 17, 5, 1)]


def pack(picture, bytes_per_row=None, padding=0):
    """The packed rows of a picture ('#' ink), each padded with bits of padding."""
    width = len(picture[0])
    bytes_per_row = bytes_per_row or (width + 7) // 8
    data = bytearray()
    for line in picture:
        row = [padding] * bytes_per_row
        for x in range(width):
            bit = 0x80 >> (x % 8)
            row[x // 8] = row[x // 8] | bit if line[x] == "#" else row[x // 8] & ~bit & 0xFF
        data += bytes(row)
    return bytes(data), width, len(picture)


def test_components_of_a_packed_page():
    data, width, height = pack(PICTURE)
    assert ocrkernel.connected_components(data, width, height) == COMPONENTS
    assert ocrkernel.connected_components(data, width, height, min_pixels=5) == COMPONENTS[:1]
    # A region reports every component met while scanning it, whole: the
    # diagonal also when the region holds only its lower pixels.
    for region in [(10, 2, 19, 5), (12, 4, 19, 6)]:
        assert ocrkernel.connected_components(data, width, height, region=region) == \
            COMPONENTS[1:], region
    assert COMPONENTS[1].width == 3 and COMPONENTS[1].height == 5


def test_bits_past_the_width_are_not_pixels():
    # Rows of 4 bytes whose bits past column 20 are all ink.
    data, width, height = pack(PICTURE, bytes_per_row=4, padding=0xFF)
    assert ocrkernel.connected_components(data, width, height, bytes_per_row=4) == COMPONENTS


def test_components_from_numpy():
    numpy = pytest.importorskip("numpy")
    page = numpy.array([[c == "#" for c in line] for line in PICTURE])
    assert ocrkernel.connected_components(page) == COMPONENTS
    assert ocrkernel.connected_components(page.astype(numpy.uint8) * 255) == COMPONENTS
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.connected_components(numpy.zeros(8, bool))


def test_page_refusals():
    data, width, height = pack(PICTURE)
    for args in [(data[:-1], width, height), (data, 0, height), (data, width, None),
                 (data, width, height, 2)]:
        with pytest.raises(ocrkernel.ArgumentError):
            ocrkernel.PageImage(*args)
    page = ocrkernel.PageImage(data, width, height)
    page.close()
    page.close()
    with pytest.raises(ocrkernel.ArgumentError):
        page.components()


def test_resources_go_back_and_failures_raise(corral):
    data, width, height = pack(PICTURE)
    ocrkernel.connected_components(data, width, height)   # opens the component pool
    before = corral.live()
    with ocrkernel.PageImage(data, width, height) as page:
        page.components()
        page.profile_cuts((0, 0, 19, 8))
        page.profile_cuts((0, 0, 19, 8), method=2)
    assert corral.live() == before

    corral.fail(corral.BANK_CREATE)
    with pytest.raises(ocrkernel.OutOfResourcesError):
        ocrkernel.PageImage(data, width, height)
    with ocrkernel.PageImage(data, width, height) as page:
        corral.fail(corral.HEAP, sticky=True)
        with pytest.raises(MemoryError):
            page.components()
        with pytest.raises(ocrkernel.OutOfResourcesError):
            page.profile_cuts((0, 0, 19, 8))
    assert corral.live() == before


# Three bars 8 pixels wide with gaps of 4 between them, on a 40 x 20 page.
BARS = ["..." + "########....########....########" + "....."] * 20


def test_profile_cuts_between_bars():
    data, width, height = pack(BARS)
    assert ocrkernel.profile_cuts(data, width, height) == [Cut(11, None), Cut(23, None)]
    with ocrkernel.PageImage(data, width, height) as page:
        assert page.ink_profile_cuts((0, 0, 39, 19)) == [Cut(11, None), Cut(23, None)]
        # A region of the page keeps page coordinates.
        assert page.profile_cuts((12, 0, 39, 19), "v") == [Cut(23, None)]
        kinds = page.profile_cuts((0, 0, 39, 19), method=2, parameter=10)
        assert {cut.kind for cut in kinds} <= {ocrkernel.CUT_BLANK, ocrkernel.CUT_STRONG,
                                               ocrkernel.CUT_WEAK}
        assert [cut.pos for cut in kinds if cut.kind == ocrkernel.CUT_BLANK][:2] == [12, 24]


def test_profile_cuts_between_rows():
    rotated = ["".join(line[x] for line in BARS) for x in range(len(BARS[0]))]
    data, width, height = pack(rotated)
    assert ocrkernel.profile_cuts(data, width, height, direction="h") == \
        [Cut(11, None), Cut(23, None)]


def test_profile_refusals():
    data, width, height = pack(BARS)
    with ocrkernel.PageImage(data, width, height) as page:
        for region, kwargs in [((0, 0, 40, 19), {}), ((-1, 0, 39, 19), {}),
                               ((0, 0, 8, 19), {}), ((0, 5, 39, 4), {}),
                               ((0, 0, 39, 19), {"method": 4}),
                               ((0, 0, 39, 19), {"direction": "x"})]:
            with pytest.raises(ocrkernel.ArgumentError):
                page.profile_cuts(region, **kwargs)
