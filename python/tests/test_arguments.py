"""Integer arguments checked against the C types they become, wrong-length
regions, and the errors of conversions, on the real libraries.

ctypes keeps the low bits of an int too large for its C type, so each value
below would otherwise reach the kernel as another one (2**32 + 5 as 5, 2**32 - 1
as -1 in an int32): every one must be refused with ArgumentError instead.
"""

import pytest

import ocrkernel
from ocrkernel import CodeSet

I32_MIN, I32_MAX = -2 ** 31, 2 ** 31 - 1
U32_MAX = 2 ** 32 - 1

# A 30 x 20 page holding one 3 x 4 block of ink (12 pixels) at columns 3..5,
# rows 3..6.
WIDTH, HEIGHT = 30, 20
PAGE = bytes(0x1C if 3 <= y <= 6 and x == 0 else 0 for y in range(HEIGHT) for x in range(4))
BLOCK = ocrkernel.Component(3, 3, 5, 6, 12)


def components(**kwargs):
    """The components of PAGE."""
    return ocrkernel.connected_components(PAGE, WIDTH, HEIGHT, **kwargs)


def cuts(**kwargs):
    """The profile cuts of PAGE over its whole width."""
    with ocrkernel.PageImage(PAGE, WIDTH, HEIGHT) as page:
        return page.profile_cuts((0, 0, WIDTH - 1, HEIGHT - 1), **kwargs)


def ink_cuts(**kwargs):
    """The ink profile cuts of PAGE over its whole width."""
    with ocrkernel.PageImage(PAGE, WIDTH, HEIGHT) as page:
        return page.ink_profile_cuts((0, 0, WIDTH - 1, HEIGHT - 1), **kwargs)


def best(**kwargs):
    """most_similar_str_in_db of "abc" in a table of three records."""
    return ocrkernel.most_similar_str_in_db("abc", ["abc", "abd", "xyz"], **kwargs)


REFUSED = [
    # connected_components: min_pixels and the region are int32
    ("min_pixels past int32", lambda: components(min_pixels=2 ** 32 + 5)),
    ("min_pixels above int32", lambda: components(min_pixels=I32_MAX + 1)),
    ("min_pixels below int32", lambda: components(min_pixels=I32_MIN - 1)),
    ("min_pixels a float", lambda: components(min_pixels=2.0)),
    ("region past int32", lambda: components(region=(2 ** 32, 0, 2 ** 32 + 9, 19))),
    ("region right above int32", lambda: components(region=(0, 0, I32_MAX + 1, 19))),
    ("region top below int32", lambda: components(region=(0, I32_MIN - 1, 29, 19))),
    ("region of three values", lambda: components(region=(0, 0, 29))),
    ("region of five values", lambda: components(region=(0, 0, 29, 19, 0))),
    ("region not a sequence", lambda: components(region=5)),
    ("region with a float", lambda: components(region=(0, 0, 29.0, 19))),
    ("region with a str", lambda: components(region=(0, 0, "29", 19))),
    # the page: sizes are int32
    ("page width a float", lambda: ocrkernel.PageImage(PAGE, 30.5, HEIGHT)),
    ("bytes_per_row a float", lambda: ocrkernel.PageImage(PAGE, WIDTH, HEIGHT, 4.0)),
    # profile cuts: region, method, parameter, threshold and direction are int32
    ("profile region of three values",
     lambda: ocrkernel.PageImage(PAGE, WIDTH, HEIGHT).profile_cuts((0, 0, 29))),
    ("profile region of five values",
     lambda: ocrkernel.PageImage(PAGE, WIDTH, HEIGHT).profile_cuts((0, 0, 29, 19, 0))),
    ("profile region with a float",
     lambda: ocrkernel.PageImage(PAGE, WIDTH, HEIGHT).profile_cuts((0, 0, 29.5, 19))),
    ("method a float", lambda: cuts(method=1.0)),
    ("parameter above int32", lambda: cuts(parameter=I32_MAX + 1)),
    ("parameter below int32", lambda: cuts(parameter=I32_MIN - 1)),
    ("threshold above int32", lambda: ink_cuts(threshold=I32_MAX + 1)),
    ("threshold below int32", lambda: ink_cuts(threshold=I32_MIN - 1)),
    ("direction a float", lambda: cuts(direction=118.0)),
    # most_similar_str_in_db: size, first, last and offset are int32
    ("first past int32", lambda: best(first=2 ** 32)),
    ("first above int32", lambda: best(first=I32_MAX + 1)),
    ("first a float", lambda: best(first=1.5)),
    ("last a float", lambda: best(last=1.5)),
    ("offset a float", lambda: best(offset=0.0)),
    ("negative offset of a str table", lambda: best(offset=-1)),
    ("size a float", lambda: ocrkernel.most_similar_str_in_db("ab", b"ab\0cd\0", size=3.0)),
    # match_FLE: the fill is one unsigned byte
    ("fill above a byte", lambda: ocrkernel.match_FLE("1", "nn", fill=256)),
    ("fill below a byte", lambda: ocrkernel.match_FLE("1", "nn", fill=-1)),
    ("fill a float", lambda: ocrkernel.match_FLE("1", "nn", fill=63.0)),
    # codes: a character code is 0..0xFFFF (uint32), an index and a position
    # int32, a code set one byte (int32 for the patch functions), code pages and
    # flags uint32
    ("code a float", lambda: ocrkernel.code_to_index(65.0, CodeSet.BIG5)),
    ("code set a float", lambda: ocrkernel.code_to_index(0xB0A1, 1.0)),
    ("code to train a float", lambda: ocrkernel.code_to_index_for_train(0xA440 + 0.0)),
    ("index above int32", lambda: ocrkernel.index_to_code(I32_MAX + 1, CodeSet.BIG5)),
    ("index below int32", lambda: ocrkernel.index_to_code(I32_MIN - 1, CodeSet.BIG5)),
    ("index of the index code set above int32", lambda: ocrkernel.index_to_code(I32_MAX + 1)),
    ("patch index past int32", lambda: ocrkernel.index_patch(CodeSet.BIG5, U32_MAX)),
    ("patch code set past int32", lambda: ocrkernel.index_patch(2 ** 32, -1)),
    ("reverse patch index below int32",
     lambda: ocrkernel.index_reverse_patch(CodeSet.BIG5, I32_MIN - 1)),
    ("reverse patch code set above int32",
     lambda: ocrkernel.index_reverse_patch(I32_MAX + 1, 1)),
    ("display index above int32", lambda: ocrkernel.index_to_display_code(I32_MAX + 1)),
    ("display position past int32",
     lambda: ocrkernel.index_to_display_code(1, position=2 ** 32)),
    ("code parameter a float", lambda: ocrkernel.set_code_parameter(1.0, 1)),
    ("code page above uint32", lambda: ocrkernel.multibyte_to_wide(2 ** 32 + 1252, b"A")),
    ("code page below uint32", lambda: ocrkernel.multibyte_to_wide(-1, b"A")),
    ("flags above uint32", lambda: ocrkernel.multibyte_to_wide(1252, b"A", flags=2 ** 32)),
    ("wide code page above uint32", lambda: ocrkernel.wide_to_multibyte(2 ** 32 + 1252, "A")),
    ("wide code page below uint32", lambda: ocrkernel.wide_to_multibyte(-1, "A")),
    ("wide flags below uint32", lambda: ocrkernel.wide_to_multibyte(1252, "A", flags=-1)),
    # bool is refused wherever an integer is asked for
    ("min_pixels a bool", lambda: components(min_pixels=True)),
    ("region with a bool", lambda: components(region=(False, 0, 29, 19))),
    ("page height a bool", lambda: ocrkernel.PageImage(PAGE, WIDTH, True)),
    ("method a bool", lambda: cuts(method=True)),
    ("first a bool", lambda: best(first=True)),
    ("fill a bool", lambda: ocrkernel.match_FLE("1", "nn", fill=True)),
    ("code set a bool", lambda: ocrkernel.code_to_index(0xB0A1, True)),
    ("code parameter a bool", lambda: ocrkernel.set_code_parameter(True, 0)),
]


@pytest.mark.parametrize("call", [c for _, c in REFUSED], ids=[what for what, _ in REFUSED])
def test_refused_arguments(call):
    with pytest.raises(ocrkernel.ArgumentError):
        call()


def test_the_limits_of_each_type_are_accepted():
    # int32 region and min_pixels at both ends (the region is cut to the page)
    assert components(region=(I32_MIN, I32_MIN, I32_MAX, I32_MAX)) == [BLOCK]
    assert components(min_pixels=I32_MIN) == [BLOCK]
    assert components(min_pixels=I32_MAX) == []
    # an index without a character, at either end of int32, is the blank
    assert ocrkernel.index_to_code(I32_MIN, CodeSet.BIG5) == 0x20
    assert ocrkernel.index_to_code(I32_MAX, CodeSet.BIG5) == 0x20
    assert ocrkernel.index_patch(CodeSet.BIG5, I32_MAX) == I32_MAX
    assert ocrkernel.match_FLE(b"1", b"nn", fill=255) == b"1\xff"
    assert ocrkernel.multibyte_to_wide(1252, b"A", flags=U32_MAX) == "A"


def test_numpy_integers_are_integers_and_its_bools_are_not():
    numpy = pytest.importorskip("numpy")
    assert components(min_pixels=numpy.int64(11)) == [BLOCK]
    assert components(region=numpy.array([0, 0, 29, 19])) == [BLOCK]
    assert ocrkernel.match_FLE(b"1", b"nn", fill=numpy.uint8(0x3F)) == b"1?"
    with pytest.raises(ocrkernel.ArgumentError):
        components(min_pixels=numpy.bool_(True))
    with pytest.raises(ocrkernel.ArgumentError):
        components(region=numpy.array([0.0, 0.0, 29.0, 19.0]))


def test_refusals_stay_value_errors():
    # callers that caught the ValueError of a fill past a byte still catch it
    with pytest.raises(ValueError):
        ocrkernel.match_FLE("1", "nn", fill=256)
    with pytest.raises(ocrkernel.Error):
        components(min_pixels=2 ** 32 + 5)


@pytest.mark.parametrize("call, codec_error, encoding", [
    pytest.param(lambda: ocrkernel.to_simplified(b"\xa4"), UnicodeDecodeError, "gb2312",
                 id="to_simplified of a lead byte alone"),
    pytest.param(lambda: ocrkernel.to_traditional(b"\xb0"), UnicodeDecodeError, "cp950",
                 id="to_traditional of a lead byte alone"),
    pytest.param(lambda: ocrkernel.to_simplified("\u00e9t\u00e9"), UnicodeEncodeError, "cp950",
                 id="to_simplified of a str code page 950 lacks"),
    pytest.param(lambda: ocrkernel.big5_to_gb("\u00e9t\u00e9"), UnicodeEncodeError, "cp950",
                 id="big5_to_gb of a str code page 950 lacks"),
    pytest.param(lambda: ocrkernel.gb_to_big5("\U0001f600"), UnicodeEncodeError, "gb2312",
                 id="gb_to_big5 of a str GB 2312 lacks"),
])
def test_text_that_does_not_convert(call, codec_error, encoding):
    # a ConversionError, and still the codec's error that callers caught before
    with pytest.raises(ocrkernel.ConversionError) as raised:
        call()
    assert isinstance(raised.value, codec_error)
    assert isinstance(raised.value, ValueError)
    assert raised.value.encoding == encoding
    assert raised.value.start == 0 and raised.value.end >= 1
