"""String matching through the module: str and bytes, the kernel's answers, and
the failures raised as exceptions."""

import pytest

import ocrkernel
from ocrkernel import CodeSet


@pytest.mark.parametrize("a, b, score", [
    ("abc", "abc", 100),
    ("abc", "ab", 64),                  # 400 / 5 = 80, then 80 * 4 / 5
    (b"\xb1\x61", b"\xb1\x62", 50),     # a double-byte character counts two bytes
    ("電話", "電腦", 75),               # a str is encoded as the display set's BIG5
    ("", "abc", 0),
    ("a" * 200, "a" * 199 + "b", 99),   # long strings measured whole
])
def test_str_similarity(a, b, score):
    assert ocrkernel.str_similarity(a, b) == score


def test_str_follows_the_display_code_set_or_the_encoding_given():
    with ocrkernel.code_parameters(CodeSet.GB, CodeSet.GB):
        assert ocrkernel.str_similarity("电话", "电脑") == 50
        with pytest.raises(UnicodeEncodeError):
            ocrkernel.str_similarity("電話", "電腦")       # not GB 2312
    with ocrkernel.code_parameters(CodeSet.UNICODE, CodeSet.BIG5):
        with pytest.raises(ocrkernel.ArgumentError):
            ocrkernel.str_similarity("a", "b")
        assert ocrkernel.str_similarity("ab", "ba", encoding="ascii") == 50
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.str_similarity(b"a\0b", b"ab")


def test_most_similar_str_in_db():
    fruit = ["abx", "apples", "applet", "apple", "aby"]
    assert ocrkernel.most_similar_str_in_db("abz", fruit) == (0, 66)     # the first best
    assert ocrkernel.most_similar_str_in_db("apple", fruit) == (3, 100)
    assert ocrkernel.most_similar_str_in_db("apple", fruit, first=0, last=2) == (1, 81)
    assert ocrkernel.most_similar_str_in_db("qqq", fruit, first=3) == (3, 0)
    # Records of the caller's bytes: strings at offset 2 of 8-byte records.
    table = b"##kiwi\0\0##lemon\0##lime\0\0"
    assert ocrkernel.most_similar_str_in_db("lemon", table, size=8, offset=2) == (1, 100)
    assert ocrkernel.most_similar_str_in_db("lim", table, size=8, offset=2) == (2, 72)


@pytest.mark.parametrize("kwargs", [
    dict(query="", table=["a"]),
    dict(query="tel", table=["telephone"], offset=3),      # not below the query's length
    dict(query="tel", table=["telephone"], first=-1),
    dict(query="tel", table=["telephone"], last=1),        # past the table
    dict(query="tel", table=[]),                           # no record to be the last
    dict(query="tel", table=b"telephone\0", size=None),
    dict(query="tel", table=b"telephone\0", size=0),
    dict(query="tel", table=b"te\0", size=3, offset=2, last=1),
])
def test_most_similar_str_in_db_refusals(kwargs):
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.most_similar_str_in_db(**kwargs)


def test_match_wordlist():
    email = ["gmail", "yahoo", "hotmail", "outlook", "msn"]
    for s, index in [("gmai1", 0), ("yah00", 1), ("h0tmai1", 2), ("out1ook", 3), ("rnsn", 4)]:
        match = ocrkernel.match_wordlist(s, email)
        assert (match.index, match.word) == (index, email[index]), s
    tie = ocrkernel.match_wordlist(b"appla", [b"apple", b"apply"])
    assert tie == (0, b"apple", (0, 1, 2, 3, -1))
    assert ocrkernel.match_wordlist("appla", ["a" * 200, "apple"]).index == 1


def test_match_wordlist_failures():
    with pytest.raises(ocrkernel.NoMatchError):
        ocrkernel.match_wordlist("", ["apple"])
    for s, words in [("appla", []), ("appla", ["apple", ""]), ("a" * 129, ["apple"])]:
        with pytest.raises(ocrkernel.ArgumentError):
            ocrkernel.match_wordlist(s, words)


@pytest.mark.parametrize("s, pattern, result", [
    ("12345", "nnn-nnnn", "123-45??"),
    ("1OO-OO13", "nnn-nnnn", "100-0013"),
    ("5W1A lAA", "AAnA nAA", "SW1A 1AA"),
    ("Ta1pei", "Aaaaaa", "Talpei"),
    ("123456", "nnn", "125"),
    (b"\xb1\x61", b"\xa4\xa4-n", b"\xb1\x61-?"),
    ("臺北", "中中", "臺北"),           # 0xA4A4 is the BIG5 code of the pattern's 中
])
def test_match_FLE(s, pattern, result):
    assert ocrkernel.match_FLE(s, pattern) == result


def test_match_FLE_fill_and_refusals():
    assert ocrkernel.match_FLE(b"12", b"nnnn", fill=0) == b"12\0\0"
    assert ocrkernel.match_FLE("7", "nnn", fill="_") == "7__"
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.match_FLE("1" * 129, "nnn")
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.match_FLE("1", "n" * 129)
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.match_FLE("1", "n", fill="ab")
