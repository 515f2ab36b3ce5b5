"""Code sets, class indexes, the code parameters, BIG5/GB transcoding and the
code-page conversions through the module."""

import os

import pytest

import ocrkernel
from ocrkernel import CodeSet


@pytest.mark.parametrize("code_set, code, index", [
    (CodeSet.BIG5, 0xA440, 1),       # the first frequent hanzi
    (CodeSet.BIG5, 0xC940, 5402),    # the first less frequent one
    (CodeSet.GB, 0xB0A1, 1),
    (CodeSet.GB, 0xD8A1, 3756),
    (CodeSet.SJIS, 0x889F, 281),     # after the Japanese patch classes
    (CodeSet.KSC, 0xA1A1, 1),
])
def test_class_index_layouts_both_ways(code_set, code, index):
    assert ocrkernel.code_to_index(code, code_set) == index
    assert ocrkernel.index_to_code(index, code_set) == code


def test_single_bytes_and_codes_without_an_index():
    assert ocrkernel.code_to_index(ord("("), CodeSet.GB) == -40
    assert ocrkernel.index_to_code(-40, CodeSet.BIG5) == ord("(")
    assert ocrkernel.code_to_index(0x9873, CodeSet.SJIS) == 0   # the gap between kanji levels
    assert ocrkernel.index_to_code(ocrkernel.GB_LAST_INDEX + 1, CodeSet.GB) == 0x20


def test_patch_classes_fold_back():
    real = ocrkernel.index_patch(CodeSet.BIG5, -1)
    assert real > 0
    assert ocrkernel.index_reverse_patch(CodeSet.BIG5, real) == -1
    assert ocrkernel.index_patch(CodeSet.BIG5, 1234) == 1234


@pytest.mark.parametrize("call", [
    lambda: ocrkernel.code_to_index(0x10000, CodeSet.BIG5),
    lambda: ocrkernel.code_to_index(-1, CodeSet.BIG5),
    lambda: ocrkernel.code_to_index(0x41, CodeSet.ENGLISH),   # no layout of its own
    lambda: ocrkernel.index_to_code(1, 9),
    lambda: ocrkernel.set_code_parameter(256, 0),
])
def test_refused_arguments(call):
    with pytest.raises(ocrkernel.ArgumentError):
        call()


def test_code_parameters_steer_the_front_ends():
    assert ocrkernel.get_code_parameter() == (CodeSet.BIG5, CodeSet.BIG5)
    # GB classes shown as BIG5: 0xB7A2 has the traditional forms 0xB56F and 0xBE76.
    gb_index = ocrkernel.code_to_index(0xB7A2, CodeSet.GB)
    with ocrkernel.code_parameters(CodeSet.BIG5, CodeSet.GB):
        assert ocrkernel.get_code_parameter() == (CodeSet.BIG5, CodeSet.GB)
        assert ocrkernel.code_to_index_for_train(0xBE76, with_offset=True) == (gb_index, 1)
        assert ocrkernel.code_to_index_for_train(0xB56F) == gb_index
        assert ocrkernel.index_to_display_code(gb_index) == 0xB56F
        assert ocrkernel.index_to_display_code(gb_index, position=1) == 0xBE76
        assert ocrkernel.code_to_index(0xB7A2) == gb_index      # the index set alone
        assert ocrkernel.display_code_to_index(0xB7A2) == ocrkernel.code_to_index(0xB56F,
                                                                                 CodeSet.BIG5)
    assert ocrkernel.get_code_parameter() == (CodeSet.BIG5, CodeSet.BIG5)


def test_traditional_and_simplified_strings():
    assert ocrkernel.to_simplified("中華民國臺灣") == "中华民国台湾"
    assert ocrkernel.to_traditional("中华民国台湾") == "中華民國臺灣"
    # bytes in, bytes out: ASCII kept, a character without a form becomes the
    # double circle, a lead byte at the end is copied.
    assert ocrkernel.big5_to_gb("Tel 電話".encode("cp950")) == "Tel 电话".encode("gb2312")
    assert ocrkernel.big5_to_gb(b"\xa1\x40A\xa4") == b"\xa1\xa1A\xa4"
    assert ocrkernel.big5_to_gb(b"\xfe\xfe") == b"\xa1\xf2"
    assert ocrkernel.gb_to_big5(b"\xa1\xa1") == b"\xa1\x40"
    assert ocrkernel.gb_to_big5(b"\xf8\xa1") == b"\xa1\xb7"


def test_single_code_transcoding():
    assert ocrkernel.big5_code_to_gb(0xB971) == 0xB5E7          # 電 -> 电
    assert ocrkernel.big5_code_to_gb(0x41) == 0x41
    assert ocrkernel.big5_code_to_gb(0xFEFE) is None
    assert ocrkernel.gb_code_to_big5(0xB7A2) == (0xB56F, 0xBE76)
    assert ocrkernel.gb_code_to_big5(0xF8A1) == ()


def release_selection():
    """A conversion of another code page lets go of a selected code-table file."""
    ocrkernel.multibyte_to_wide(1252, b"A")


def test_big5_through_code_page_950_with_the_code_table_files(tmp_path):
    folder = ocrkernel.code_table_dir()
    assert folder and os.path.isfile(os.path.join(folder, "big5.bin")), folder
    text = "臺北市信義路五段7號"
    big5 = text.encode("cp950")

    # Without the file the platform converts: 0x80 is a control character there,
    # and the way back works.
    release_selection()
    ocrkernel.set_code_table_dir(str(tmp_path))
    assert ocrkernel.multibyte_to_wide(950, big5) == text
    assert ocrkernel.multibyte_to_wide(950, b"\x80") == "\x80"
    assert ocrkernel.wide_to_multibyte(950, text) == big5

    # With it: the same text, 0x80 holds no character of the file, and the file
    # converts only towards Unicode.
    release_selection()
    ocrkernel.set_code_table_dir(folder)
    assert ocrkernel.multibyte_to_wide(950, big5) == text
    assert ocrkernel.multibyte_to_wide(950, b"\x80A") == "\x00A"
    with pytest.raises(ocrkernel.ConversionError):
        ocrkernel.wide_to_multibyte(950, text)
    release_selection()


def test_built_in_and_platform_code_pages():
    assert ocrkernel.multibyte_to_wide(1252, b"A\x80z") == "A\u20acz"
    assert ocrkernel.wide_to_multibyte(1252, "A\u20ac") == b"A\x80"
    assert ocrkernel.wide_to_multibyte(1253, "\u03a9") == b"\xd9"
    assert ocrkernel.multibyte_to_wide(1252, b"") == ""
    # The platform's default character for what a code page lacks.
    assert ocrkernel.wide_to_multibyte(437, "a\u4e2d", default_char="#",
                                       with_used_default=True) == (b"a#", True)
    with pytest.raises(ocrkernel.ConversionError):
        ocrkernel.multibyte_to_wide(60001, b"abc")


def test_code_table_folder_refusals():
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.set_code_table_dir("")
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.set_code_table_dir("d" * 259)   # 260 with its separator
    ocrkernel.set_code_table_dir("d" * 258)
    assert ocrkernel.code_table_dir() == "d" * 258 + os.sep
    ocrkernel.set_code_table_dir(None)
    assert ocrkernel.code_table_dir() is None
