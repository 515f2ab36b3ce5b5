"""String matching: similarity, the best record of a table, the best word of a
list, and forcing a string into a field pattern.

The kernel works on byte strings: a byte with the high bit set is the lead byte
of a double-byte character whose trail byte follows it. Every function here
takes bytes, or a str, which is encoded with the given encoding, by default the
codec of the display code set now set (code page 950 while it is BIG5, as when
the library loads; see ocrkernel.encoding_of). A zero byte cannot be part of a
string.

match_wordlist and match_FLE share the kernel's process-wide alignment state;
str_similarity and most_similar_str_in_db keep their working storage in the call.

The integer arguments (the record size, first, last and offset of
most_similar_str_in_db, an int fill of match_FLE) must be ints or integer types
with __index__ (not bools, not floats) that the C type they become holds: int32
for the first four, one unsigned byte, 0..255, for the fill. Anything else
raises ArgumentError; nothing is passed on cut to the type's bits.
"""

import ctypes
from typing import NamedTuple, Tuple

from . import _checks, _native, codes
from ._errors import ArgumentError, NoMatchError, OutOfResourcesError

__all__ = ["MATCH_MAX_LEN", "str_similarity", "most_similar_str_in_db", "DbMatch",
           "match_wordlist", "WordMatch", "match_FLE"]

#: Longest string, in bytes, that match_wordlist and match_FLE accept (a word
#: of a list may be longer: it scores 0).
MATCH_MAX_LEN = 128


def _encoding(encoding):
    """encoding, or the codec of the display code set when None."""
    if encoding is not None:
        return encoding
    display = codes.get_code_parameter()[0]
    found = codes.encoding_of(display)
    if found is None:
        raise ArgumentError("the display code set %r has no byte encoding: give bytes or an "
                            "encoding" % (display,))
    return found


def _bytes(value, encoding, what):
    """value as the kernel's bytes: bytes-like as they are, a str encoded."""
    if isinstance(value, str):
        data = value.encode(_encoding(encoding))
    elif isinstance(value, (bytes, bytearray, memoryview)):
        data = bytes(value)
    else:
        raise TypeError("%s must be str or bytes, not %s" % (what, type(value).__name__))
    if b"\0" in data:
        raise ArgumentError("%s holds a zero byte" % what)
    return data


def _like(original, data, encoding):
    """data in the type of original: decoded when original is a str."""
    return data.decode(_encoding(encoding)) if isinstance(original, str) else data


def str_similarity(a, b, encoding=None):
    """The similarity of two strings, 0 to 100, from the length k of their
    longest common subsequence of bytes: 100 for equal strings, otherwise
    k * 200 / (la + lb), scaled down by (la + lb - d) / (la + lb) when the byte
    lengths differ by d (integer arithmetic). 0 when either is empty.

    Raises OutOfResourcesError when the shorter string is longer than 256 bytes
    and the kernel cannot have its working memory."""
    a_bytes, b_bytes = _bytes(a, encoding, "a"), _bytes(b, encoding, "b")
    score = _native.kernel().str_similarity(a_bytes, b_bytes)
    if score < 0:
        raise OutOfResourcesError("no working memory for strings of %d and %d bytes"
                                  % (len(a_bytes), len(b_bytes)))
    return score


class DbMatch(NamedTuple):
    """The best record of a table: its number and its similarity (0 to 100)."""
    index: int
    similarity: int


def _table(table, size, offset, encoding):
    """(bytes of fixed-size records, size, record count) of a table; size is
    None or an int, and the size worked out for a sequence is checked too."""
    if isinstance(table, (bytes, bytearray, memoryview)):
        data = bytes(table)
        if size is None:
            raise ArgumentError("a table of bytes needs its record size")
    else:
        strings = [_bytes(s, encoding, "a record") for s in table]
        longest = max((len(s) for s in strings), default=0)
        if size is None:
            size = offset + longest + 1
        elif offset + longest >= size:
            raise ArgumentError("a string of %d bytes at offset %d does not fit records of %d "
                                "bytes" % (longest, offset, size))
        data = b"".join(bytes(offset) + s + bytes(size - offset - len(s)) for s in strings)
    size = _checks.integer(size, _native.i32, "the record size")
    if size < 1:
        raise ArgumentError("the record size is 1 or more, not %d" % size)
    return data, size, len(data) // size


def most_similar_str_in_db(query, table, size=None, first=0, last=None, offset=0,
                           encoding=None):
    """The record of a table whose string is most similar to query
    (str_similarity), as DbMatch(index, similarity).

    table is either bytes of records of size bytes each, the string of record k
    starting at k * size + offset and ending at its zero byte (the table's end
    ends the last one), or a sequence of str or bytes, each made a record
    (size then defaults to offset + the longest string's length + 1).
    Records first to last (default: the last record) are scored; the first with
    the highest similarity wins and the scan stops at a record scoring 100.
    When no record scores above 0 (also when last < first), the answer is
    (first, 0).

    Raises ArgumentError, as the kernel refuses them, for an empty query, an
    offset not below the query's length (in bytes), a negative first, last or
    offset, a size below 1; and for an offset not below size, a last past the
    table's records, and a size, first, last or offset that is not an int32
    integer. Raises OutOfResourcesError when the query is longer than 256 bytes
    and the kernel cannot have its working memory."""
    query_bytes = _bytes(query, encoding, "the query")
    offset = _checks.integer(offset, _native.i32, "the offset", 0)
    first = _checks.integer(first, _native.i32, "first", 0)
    if last is not None:
        last = _checks.integer(last, _native.i32, "last", 0)
    if size is not None:
        size = _checks.integer(size, _native.i32, "the record size")
    data, size, count = _table(table, size, offset, encoding)
    if last is None:
        if not count:
            raise ArgumentError("the table holds no record")
        last = count - 1
    if not query_bytes:
        raise ArgumentError("the query is empty")
    if offset >= len(query_bytes):
        raise ArgumentError("the offset %d is not below the query's length %d"
                            % (offset, len(query_bytes)))
    if offset >= size:
        raise ArgumentError("the offset %d is not inside records of %d bytes" % (offset, size))
    if last >= first and last >= count:
        raise ArgumentError("record %d is past the table's %d records" % (last, count))
    buffer = ctypes.create_string_buffer(data, len(data) + 1)
    similarity = ctypes.c_int32(0)
    index = _native.kernel().most_similar_str_in_db(query_bytes, buffer, size, first, last,
                                                    offset, ctypes.byref(similarity))
    if index < 0:
        raise OutOfResourcesError("no working memory for a query of %d bytes" % len(query_bytes))
    return DbMatch(index, similarity.value)


class WordMatch(NamedTuple):
    """The best word of a list: its number, the word as it was given, and for
    each byte of the string the byte position in the word it maps onto (-1 for
    none)."""
    index: int
    word: object
    positions: Tuple[int, ...]


def _checked_length(data, what):
    """data, refused when longer than MATCH_MAX_LEN bytes."""
    if len(data) > MATCH_MAX_LEN:
        raise ArgumentError("%s is %d bytes, longer than %d" % (what, len(data), MATCH_MAX_LEN))
    return data


def match_wordlist(s, words, encoding=None):
    """The word of a list that s matches best (match_wordlist), as
    WordMatch(index, word, positions).

    s is mapped onto every word, look-alikes such as 0/O/o and 1/I/l matching
    cheaply; a word scores the number of bytes of s that got a position, plus 1
    when the first byte did, and the earliest of the highest scores wins. words
    is a non-empty sequence of non-empty str or bytes (at most 32767); a word
    longer than 128 bytes scores 0.

    Raises ArgumentError for an s longer than 128 bytes, an empty list or an
    empty word; NoMatchError when no word maps a byte of s (an empty s
    included)."""
    s_bytes = _checked_length(_bytes(s, encoding, "the string"), "the string")
    words = list(words)
    encoded = [_bytes(w, encoding, "a word") for w in words]
    count = _checks.integer(len(encoded), _native.i16, "the number of words", 1)
    if not all(encoded):
        raise ArgumentError("a word of the list is empty")
    listing = b"".join(w + b"\0" for w in encoded)
    room = max(len(s_bytes), max(len(w) for w in encoded)) + 1
    buffer = ctypes.create_string_buffer(s_bytes, room)
    out = (ctypes.c_int16 * MATCH_MAX_LEN)()
    index = _native.kernel().match_wordlist(buffer, listing, count, out)
    if index < 0:
        raise NoMatchError("no word of the list maps a byte of %r" % (s,))
    return WordMatch(index, words[index], tuple(out[:len(s_bytes)]))


def match_FLE(s, pattern, fill="?", encoding=None):
    """s forced into the shape of a field pattern (match_FLE), as long as the
    pattern, in the type of s.

    The pattern's place holders: "A" an upper-case letter, "a" a lower-case
    letter, "n" a digit, the byte 0xA4 any byte with the high bit set and the
    pair 0xA4 0xA4 any double-byte character (as a str under BIG5: "\\u4e2d");
    every other byte stands for itself. Each byte of s mapped to a place of its
    kind is put there; a look-alike on a place is corrected ("O" on "n" becomes
    "0", "1" on "a" becomes "l", ...); every fixed byte of the pattern is copied;
    places left empty hold fill (one byte: a str of one character, bytes of one,
    or an int of 0..255; a fill of 0 leaves zero bytes in the result).

    Raises ArgumentError for an s or a pattern longer than 128 bytes and a fill
    that is not one byte (an int outside 0..255, a bool or a float included)."""
    s_bytes = _checked_length(_bytes(s, encoding, "the string"), "the string")
    pattern_bytes = _checked_length(_bytes(pattern, encoding, "the pattern"), "the pattern")
    if isinstance(fill, str):
        fill = fill.encode(_encoding(encoding))
    if isinstance(fill, (bytes, bytearray, memoryview)):
        fill = bytes(fill)
    else:
        fill = bytes((_checks.integer(fill, _native.u8, "the fill"),))
    if len(fill) != 1:
        raise ArgumentError("the fill is one byte, not %r" % (fill,))
    room = max(len(s_bytes), len(pattern_bytes)) + 1
    buffer = ctypes.create_string_buffer(s_bytes, room)
    _native.kernel().match_FLE(buffer, pattern_bytes, fill)
    return _like(s, buffer.raw[:len(pattern_bytes)], encoding)
