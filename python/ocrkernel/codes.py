"""Character codes: code sets, class indexes, the code parameters, BIG5/GB
transcoding and the code-page conversions.

A character code is an unsigned 16-bit value: a single byte as itself, a
double-byte character as lead byte * 256 + trail byte. A class index is what the
recognizer names a character by: 0 no character, 1 and above a double-byte
character of the code set, -1 to -31 a patch class (punctuation common to all
code sets), -32 to -255 a single byte negated.

The code parameters (the display and the index code set) and the selected
code-page table are process-wide: set_code_parameter and every conversion
through a table change them for the whole process, every thread included.

Every integer argument (a code, a class index, a code set, a position, a code
page, flags) must be an int or an integer type with __index__ such as CodeSet
(not a bool, not a float), within the range of the C type it becomes and of
what the kernel accepts: a character code 0..0xFFFF, a code set 0..255 (int32
for index_patch and index_reverse_patch, which take it so), a class index and a
position int32, a code page and flags uint32. Anything else raises
ArgumentError; nothing is passed on cut to the type's bits.

Text that the BIG5/GB string functions cannot encode (a str with a character
the source code page lacks) or decode (to_simplified and to_traditional, when
the converted bytes are not valid text, as after a lead byte without its trail)
raises ConversionError, also a UnicodeEncodeError or UnicodeDecodeError.
"""

import contextlib
import ctypes
import enum

from . import _checks, _native
from ._errors import ArgumentError, ConversionError, conversion_error

__all__ = [
    "CodeSet", "BIG5_LAST_INDEX", "GB_LAST_INDEX", "SJIS_LAST_INDEX", "KSC_LAST_INDEX",
    "GB_DEFAULT_CODE", "BIG5_DEFAULT_CODE", "MB_PRECOMPOSED", "MB_ERR_INVALID_CHARS",
    "WC_ERR_INVALID_CHARS", "WC_COMPOSITECHECK", "code_to_index", "index_to_code",
    "index_patch", "index_reverse_patch", "set_code_parameter", "get_code_parameter",
    "code_parameters", "code_to_index_for_train", "index_to_display_code",
    "display_code_to_index", "big5_code_to_gb", "gb_code_to_big5", "big5_to_gb",
    "gb_to_big5", "to_simplified", "to_traditional", "multibyte_to_wide",
    "wide_to_multibyte", "encoding_of",
]


class CodeSet(enum.IntEnum):
    """The kernel's code sets."""
    BIG5 = 0     #: traditional Chinese, code page 950
    GB = 1       #: GB 2312, simplified Chinese, code page 936
    SJIS = 2     #: Shift-JIS, Japanese, code page 932
    KSC = 3      #: KSC 5601 with its extended Hangul area, Korean, code page 949
    ENGLISH = 4  #: single-byte text only, code page 1252
    UNICODE = 5  #: UTF-16 code units; valid only as the display code set


#: The largest class index of each code set.
BIG5_LAST_INDEX, GB_LAST_INDEX, SJIS_LAST_INDEX, KSC_LAST_INDEX = 19782, 8178, 8039, 18470
#: The double circle, given for a character without a counterpart: GB for a
#: BIG5 code, BIG5 for a GB code.
GB_DEFAULT_CODE, BIG5_DEFAULT_CODE = 0xA1F2, 0xA1B7
#: The Windows flag values that the platform's conversions take.
MB_PRECOMPOSED, MB_ERR_INVALID_CHARS = 0x001, 0x008
WC_ERR_INVALID_CHARS, WC_COMPOSITECHECK = 0x080, 0x200

_TO_INDEX = {CodeSet.BIG5: "BIG5_to_index", CodeSet.GB: "GB_to_index",
             CodeSet.SJIS: "SJIS_to_index", CodeSet.KSC: "KSC_to_index"}
_TO_CODE = {CodeSet.BIG5: "Index_to_BIG5", CodeSet.GB: "Index_to_GB",
            CodeSet.SJIS: "Index_to_SJIS", CodeSet.KSC: "Index_to_KSC"}
# The Python codec of the bytes of each code set.
_ENCODINGS = {CodeSet.BIG5: "cp950", CodeSet.GB: "gb2312", CodeSet.SJIS: "cp932",
              CodeSet.KSC: "cp949", CodeSet.ENGLISH: "cp1252", 255: "cp1252"}


def _code(code):
    """A code as the kernel reads it: an int of 0..0xFFFF (passed as uint32)."""
    return _checks.integer(code, _native.u32, "a character code", 0, 0xFFFF)


def _index(index, what="a class index"):
    """A class index or position as the kernel reads it: an int32."""
    return _checks.integer(index, _native.i32, what)


def _code_set(code_set, what="a code set"):
    """A code set as the kernel keeps it: an int of 0..255."""
    return _checks.integer(code_set, _native.u8, what)


def _double_byte_set(code_set):
    """code_set as a CodeSet with an index layout of its own (BIG5, GB, SJIS, KSC)."""
    code_set = _code_set(code_set)
    try:
        code_set = CodeSet(code_set)
    except ValueError:
        raise ArgumentError("no code set %r" % (code_set,)) from None
    if code_set not in _TO_INDEX:
        raise ArgumentError("%s has no class index layout of its own" % code_set.name)
    return code_set


def code_to_index(code, code_set=None):
    """The class index of a character code (0..0xFFFF).

    With code_set one of CodeSet.BIG5, GB, SJIS or KSC: that set's layout, no
    code parameter read (BIG5_to_index .. KSC_to_index). Without: the index code
    set of the code parameters, without transcoding (CodeToIndex). Returns 0 for
    a code without an index."""
    code = _code(code)
    if code_set is None:
        return _native.kernel().CodeToIndex(code)
    return getattr(_native.kernel(), _TO_INDEX[_double_byte_set(code_set)])(code)


def index_to_code(index, code_set=None):
    """The character code of a class index.

    With code_set one of CodeSet.BIG5, GB, SJIS or KSC: that set's codes
    (Index_to_BIG5 .. Index_to_KSC; an index without a character gives 0x20, an
    unassigned Hong Kong class of BIG5 gives 0). Without: the index code set of
    the code parameters (IndexToCode)."""
    index = _index(index)
    if code_set is None:
        return _native.kernel().IndexToCode(index)
    return getattr(_native.kernel(), _TO_CODE[_double_byte_set(code_set)])(index)


def index_patch(code_set, index):
    """The real class index of a patch class in a code set (IndexPatch); every
    other index is returned unchanged."""
    return _native.kernel().IndexPatch(_checks.integer(code_set, _native.i32, "a code set"),
                                       _index(index))


def index_reverse_patch(code_set, index):
    """Folds the real index of a patch character back into its patch class
    (IndexReversePatch); every other index is returned unchanged."""
    return _native.kernel().IndexReversePatch(
        _checks.integer(code_set, _native.i32, "a code set"), _index(index))


def set_code_parameter(display, index):
    """Sets the display code set (the application's text) and the index code set
    (the recognizer's class index), both CodeSet values (or 255, treated as
    ENGLISH). Both start at CodeSet.BIG5 when the library loads. Process-wide.

    Raises ArgumentError for a value that is not an integer of 0..255."""
    display = _code_set(display, "the display code set")
    index = _code_set(index, "the index code set")
    _native.kernel().SetCodeParameter(display, index)


def get_code_parameter():
    """The (display, index) code sets now set, as CodeSet values where they are
    one (ints otherwise)."""
    display, index = ctypes.c_uint8(), ctypes.c_uint8()
    _native.kernel().GetCodeParameter(ctypes.byref(display), ctypes.byref(index))

    def named(value):
        """The CodeSet of a value, or the value when it names none."""
        try:
            return CodeSet(value)
        except ValueError:
            return value
    return named(display.value), named(index.value)


@contextlib.contextmanager
def code_parameters(display, index):
    """A with-block under the given code parameters; the previous ones are set
    again when it ends."""
    previous = get_code_parameter()
    set_code_parameter(display, index)
    try:
        yield
    finally:
        set_code_parameter(*previous)


def code_to_index_for_train(code, with_offset=False):
    """The class index of the index code set for a code of the display code set
    (a UTF-16 unit when the display set is UNICODE), transcoding between BIG5
    and GB (Code_to_index_for_train). Returns 0 for a code without one.

    With with_offset, returns (index, offset): when the index set is GB and the
    display set BIG5, offset is the position of the code among the traditional
    forms of its GB character (0 otherwise)."""
    code = _code(code)
    if not with_offset:
        return _native.kernel().Code_to_index_for_train(code)
    offset = ctypes.c_int8()
    index = _native.kernel().Code_to_index_for_train_with_offset(code, ctypes.byref(offset))
    return index, offset.value


def index_to_display_code(index, position=None):
    """The code of the display code set for a class index of the index code set
    (Index_to_code; a UTF-16 unit when the display set is UNICODE).

    With position, when the index set is GB and the display set BIG5: the
    traditional form at that position among the forms of the GB character, the
    first form when the position is negative or beyond them
    (Index_to_code_with_offset)."""
    index = _index(index)
    if position is None:
        return _native.kernel().Index_to_code(index)
    return _native.kernel().Index_to_code_with_offset(index, _index(position, "the position"))


def display_code_to_index(code):
    """The class index of the display code set for a code of the index code set
    (Code_to_index: the parameters read the other way round). Returns 0 when the
    display set is UNICODE and for a code without an index."""
    return _native.kernel().Code_to_index(_code(code))


# ---- BIG5/GB transcoding ----------------------------------------------------


def big5_code_to_gb(code):
    """The GB code of the simplified form of a BIG5 code, or None when it has
    none (BIG5_to_GB). A code below 0x80 is itself."""
    out = ctypes.c_uint16()
    if _native.kernel().BIG5_to_GB(_code(code), ctypes.byref(out)) == 1:
        return out.value
    return None


def gb_code_to_big5(code):
    """The BIG5 codes of the traditional forms of a GB code, the default form
    first, as a tuple: one for a code below 0x80 or a character of one form, up
    to seven, none for a code without a BIG5 form (GB_to_BIG5)."""
    out = (ctypes.c_uint16 * 8)()
    count = _native.kernel().GB_to_BIG5(_code(code), out)
    return tuple(out[:count])


@contextlib.contextmanager
def _converting():
    """A with-block whose codec errors are raised as ConversionError."""
    try:
        yield
    except (UnicodeDecodeError, UnicodeEncodeError) as e:
        raise conversion_error(e) from None


def _as_bytes(text, encoding):
    """text as bytes: a str encoded with encoding, bytes-like as they are."""
    if isinstance(text, str):
        with _converting():
            return text.encode(encoding)
    return bytes(text)


def _transcode(data, convert):
    """data with each double-byte character (a byte of 0x81..0xFF and the byte
    after it, as the kernel's string conversion reads text) replaced by
    convert(code); other bytes, and a lead byte without its trail, are copied."""
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        b = data[i]
        if b >= 0x81 and i + 1 < n:
            code = convert((b << 8) | data[i + 1])
            out += bytes((code >> 8, code & 0xFF)) if code > 0xFF else bytes((code,))
            i += 2
        else:
            out.append(b)
            i += 1
    return bytes(out)


def big5_to_gb(text):
    """Traditional to simplified: BIG5 text (bytes, or a str, which is encoded
    as code page 950 first) as GB 2312 bytes. A character without a simplified
    form becomes the double circle, GB_DEFAULT_CODE (0xA1F2); bytes below 0x80
    are copied, as is a lead byte at the end without its trail. The code
    parameters are not read.

    Raises ConversionError (also a UnicodeEncodeError) for a str with a
    character code page 950 lacks."""
    return _transcode(_as_bytes(text, "cp950"), _native.kernel().BIG5_to_GBs)


def gb_to_big5(text):
    """Simplified to traditional: GB 2312 text (bytes, or a str, which is encoded
    as GB 2312 first) as BIG5 bytes, each character in its default traditional
    form. A character without one becomes the double circle, BIG5_DEFAULT_CODE
    (0xA1B7); bytes below 0x80 are copied, as is a lead byte at the end without
    its trail. The code parameters are not read.

    Raises ConversionError (also a UnicodeEncodeError) for a str with a
    character GB 2312 lacks."""
    return _transcode(_as_bytes(text, "gb2312"), _native.kernel().GB_to_BIG5s)


def to_simplified(text):
    """A str of traditional characters in simplified ones: big5_to_gb, decoded
    as GB 2312. The characters must be ones code page 950 holds.

    Raises ConversionError for a str with a character code page 950 lacks (also
    a UnicodeEncodeError) and for bytes whose conversion does not decode as
    GB 2312, such as a lead byte without its trail (also a
    UnicodeDecodeError)."""
    converted = big5_to_gb(text)
    with _converting():
        return converted.decode("gb2312")


def to_traditional(text):
    """A str of simplified characters in traditional ones (each in its default
    form): gb_to_big5, decoded as code page 950. The characters must be ones
    GB 2312 holds.

    Raises ConversionError for a str with a character GB 2312 lacks (also a
    UnicodeEncodeError) and for bytes whose conversion does not decode as code
    page 950, such as a lead byte without its trail (also a
    UnicodeDecodeError)."""
    converted = gb_to_big5(text)
    with _converting():
        return converted.decode("cp950")


# ---- code pages -------------------------------------------------------------


def multibyte_to_wide(code_page, data, flags=0):
    """Multibyte text of a Windows code page as a str (OCR_MultiByteToWideChar).

    Code pages 1250-1253 convert through tables built into the library; 932,
    936, 949 and 950 through the files of the code-table folder
    (set_code_table_dir) when it holds them; every other code page, and those
    four without their file, through the platform (iconv outside Windows).
    Through a file, a lead byte is one the index code set calls so (set it to
    the code page's set), a code without a character gives U+0000, and a zero
    byte ends the text. The conversion selects the code page's table for the
    whole process.

    Raises ConversionError when non-empty text converts to nothing (the platform
    refused the code page or, with MB_ERR_INVALID_CHARS, an invalid sequence)
    and ArgumentError for a code page or flags that are not uint32 integers."""
    code_page = _checks.integer(code_page, _native.u32, "the code page")
    flags = _checks.integer(flags, _native.u32, "the flags")
    data = bytes(data)
    if not data:
        return ""
    capacity = _checks.integer(len(data) + 1, _native.i32, "the text's length in bytes + 1")
    wide = (ctypes.c_uint16 * capacity)()
    n = _native.kernel().OCR_MultiByteToWideChar(code_page, flags, data, len(data),
                                                 wide, capacity)
    if n <= 0 and data[0] != 0:
        raise ConversionError("code page %d converted nothing of %d bytes" % (code_page, len(data)))
    return bytes(wide)[:2 * max(n, 0)].decode("utf-16-le", "surrogatepass")


def wide_to_multibyte(code_page, text, flags=0, default_char=None, with_used_default=False):
    """A str as multibyte text of a Windows code page (OCR_WideCharToMultiByte).

    Code pages 1250-1253 convert through the built-in tables (a character the
    code page lacks gives the byte 0); every other code page through the
    platform, where a character the code page lacks becomes default_char (bytes
    or an ASCII str, b"?" when None). The code-table files of 932, 936, 949 and 950 convert
    only towards Unicode: while one is selected (by a conversion of its code page
    with the file present), converting towards it gives nothing.

    Returns the bytes, or (bytes, used_default) with with_used_default, where
    used_default tells whether the platform put in the default character (always
    False through a built-in table). Raises ConversionError when a non-empty text
    converts to nothing, ArgumentError for a code page or flags that are not
    uint32 integers."""
    code_page = _checks.integer(code_page, _native.u32, "the code page")
    flags = _checks.integer(flags, _native.u32, "the flags")
    wide_bytes = str(text).encode("utf-16-le", "surrogatepass")
    units = len(wide_bytes) // 2
    if not units:
        return (b"", False) if with_used_default else b""
    wide = (ctypes.c_uint16 * units).from_buffer_copy(wide_bytes)
    capacity = _checks.integer(4 * units + 4, _native.i32,
                               "4 x the text's length in UTF-16 units + 4")
    out = ctypes.create_string_buffer(capacity)
    used = ctypes.c_int32(0)
    if isinstance(default_char, str):
        default_char = default_char.encode("ascii")
    default = None if default_char is None else bytes(default_char)
    n = _native.kernel().OCR_WideCharToMultiByte(code_page, flags, wide, units, out,
                                                 capacity, default, ctypes.byref(used))
    if n <= 0 and text[0] != "\0":
        raise ConversionError("code page %d converted nothing of %d characters"
                              % (code_page, len(text)))
    result = out.raw[:max(n, 0)]
    return (result, bool(used.value)) if with_used_default else result


def encoding_of(code_set):
    """The Python codec of the bytes of a code set (cp950, gb2312, cp932, cp949,
    cp1252), or None for UNICODE and an unsupported set."""
    try:
        return _ENCODINGS.get(CodeSet(code_set))
    except ValueError:
        return _ENCODINGS.get(code_set)
