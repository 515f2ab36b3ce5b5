"""Reading pages and cards through libocrpage, the page reader over the kernel.

    >>> import ocrkernel
    >>> card = ocrkernel.read_card("card.pbm", codeset="big5")
    >>> card["fields"]["phone"]
    ['02-2345-6789']

read_page(source, read=True, codeset="big5", **options) runs an image through
the reader and gives what the page tool `ocrpage --json` gives for it, as
Python objects: a dict for an image of one page, a list of dicts for an image
of several (a page of those that failed is a dict with "error" in the list,
as the tool writes it). read_card(...) is the same for a card: it reads the
text and gives the single page's dict, with "text" and "fields".

The source is
- a path (str or os.PathLike) of an image file of any format the page tool
  reads; "file" is the path as given;
- bytes, bytearray or memoryview holding such a file (never a path: give a
  path in bytes as os.fsdecode(path)) (they go to a private
  temporary file, removed afterwards); "file" is name (default "");
- a 2-D NumPy array (height, width): uint8 as grey, 0 black (made binary and
  straightened like a file's page), bool as binary, True ink; another integer
  type holding only 0 and 1 (or uint8 with binary=True) as binary, nonzero
  ink. Any row order of memory: a C-contiguous array or a view with unit
  column step is passed as it lies, with its row stride; anything else is
  copied first. "file" is name, "format" "pixels"; dpi gives the resolution.

The options are the page tool's long options, "-" written "_": codeset
(big5, gb, sjis, ksc, english), read, lang, binarize, threshold, deskew,
min_pixels, code_tables, word_lists, page, times. True and False become 1 and
0, numbers their decimal digits. times is False unless given, so that the same
page gives equal dicts (times=True adds "times_ms").

Errors raise the module's exceptions: ArgumentError for options the reader
refuses (also ValueError); PageFileNotFoundError (also FileNotFoundError) for
a missing image; PageInputError for an unreadable, damaged or non-image file,
or recogniser data that is not installed; PageKernelError when the kernel could
not take the page; PageError for any other status. Each PageError carries the
page tool's exit status for it in .status.

One reader a process: the kernel's state belongs to the process. The reader
is opened on the first call and kept for the next; a call with other options
closes it and opens another (with --read that makes the recogniser again, so
keep the options the same over a batch). The reader is not thread-safe: the
calls take a lock, so threads that read pages take turns, and a read keeps
the interpreter lock throughout (the library runs kernel code), unless
let_go_of_interpreter_lock() was called (a batch worker does). With read=True,
read from the thread that opened the reader where you can: the recogniser's
own threads are kept off in that thread only, and from another thread on a
single core it reads several times slower.
"""

import os
import tempfile
import threading
import ctypes
import json

from . import _checks, _native
from ._errors import ArgumentError, Error

__all__ = ["read_page", "read_card", "reader_version", "PageError", "PageInputError",
           "PageFileNotFoundError", "PageKernelError"]

# The page tool's exit statuses.
STATUS_OK, STATUS_USAGE, STATUS_INPUT, STATUS_KERNEL, STATUS_OUTPUT = 0, 1, 2, 3, 4


class PageError(Error):
    """A page or an image the reader could not read; .status is the page tool's
    exit status for it (2 input, 3 kernel, ...)."""

    def __init__(self, message, status=STATUS_KERNEL):
        super().__init__(message)
        self.status = status


class PageInputError(PageError):
    """An image that is unreadable, damaged, not an image or not a regular file,
    or recogniser data that is not installed (status 2)."""


class PageFileNotFoundError(PageInputError, FileNotFoundError):
    """An image file that does not exist (status 2)."""


class PageKernelError(PageError):
    """The kernel could not take the page: a pool or memory ran out, or a record
    was lost (status 3)."""


class _Reader:
    """The process's one reader, the options it was opened with, and the lock
    every read takes."""

    def __init__(self):
        self.lock = threading.Lock()
        self.handle = None
        self.options = None
        self.unlocked = False  # reads let go of the interpreter lock


_reader = _Reader()


def option_strings(options):
    """The reader's "name=value" strings of keyword options, in a fixed order;
    ArgumentError for a value that is not a str, an int or a bool."""
    out = []
    for name in sorted(options):
        value = options[name]
        if value is None:
            continue
        if isinstance(value, bool):
            text = "1" if value else "0"
        elif isinstance(value, int):
            text = str(value)
        elif isinstance(value, (str, os.PathLike)):
            text = os.fsdecode(value)
        else:
            raise ArgumentError("option %s must be a str, an int or a bool, not %s %r"
                                % (name, type(value).__name__, value))
        if "\0" in text:
            raise ArgumentError("option %s holds a zero byte" % name)
        out.append("%s=%s" % (name.replace("_", "-"), text))
    return tuple(out)


def _take_string(library, pointer):
    """The text of a string the library handed out, given back to it."""
    try:
        return ctypes.string_at(pointer).decode("utf-8", "surrogateescape")
    finally:
        library.ocrpage_free(pointer)


def _open(library, strings):
    """A reader handle for the option strings; ArgumentError (or PageInputError
    for recogniser data that is missing) when the library refuses them."""
    array = (ctypes.c_char_p * (len(strings) + 1))(
        *[os.fsencode(s) for s in strings], None)
    error = ctypes.c_void_p()
    handle = library.ocrpage_open(array, ctypes.byref(error))
    if handle:
        return handle
    message = _take_string(library, error.value) if error.value else "the reader cannot be opened"
    if "install the package" in message or "cannot read the word lists" in message:
        raise PageInputError(message, STATUS_INPUT)
    raise ArgumentError(message)


def _handle(strings):
    """The process's reader for the option strings, opened or reopened as
    needed; call with the lock held."""
    library = _native.reader_library(_reader.unlocked)
    if _reader.handle is not None and _reader.options == strings:
        return library, _reader.handle
    if _reader.handle is not None:
        library.ocrpage_close(_reader.handle)
        _reader.handle = None
    _reader.handle = _open(library, strings)
    _reader.options = strings
    return library, _reader.handle


def let_go_of_interpreter_lock(unlocked=True):
    """With unlocked, reads from now on let go of Python's interpreter lock while
    the library works, so that other threads run Python meanwhile; they must then
    call none of the module's kernel functions (the kernel's state is the
    process's, and the reader uses it). A batch worker sets it: its other threads
    are the cluster's own and keep answering the scheduler during a read."""
    _reader.unlocked = bool(unlocked)


def close_reader():
    """Closes the process's reader, if one is open (the next read opens another)."""
    with _reader.lock:
        if _reader.handle is not None:
            _native.reader_library().ocrpage_close(_reader.handle)
        _reader.handle = None


def reader_version():
    """The version of the loaded libocrpage (the "version" of its JSON)."""
    return _native.reader_library().ocrpage_version().decode("utf-8")


def _failure(library, handle, what):
    """The PageError of the last failed read."""
    message = library.ocrpage_last_error(handle)
    message = message.decode("utf-8", "replace") if message else "cannot read %s" % what
    status = library.ocrpage_last_status(handle)
    if status == STATUS_USAGE:
        return ArgumentError(message)
    if status == STATUS_INPUT:
        if isinstance(what, str) and not os.path.lexists(what):
            return PageFileNotFoundError(message, status)
        return PageInputError(message, status)
    if status == STATUS_KERNEL:
        return PageKernelError(message, status)
    return PageError(message, status or STATUS_KERNEL)


# ---- JSON text as the page tool writes it ---------------------------------------

def _sequence_length(raw, i):
    """The length of the well-formed UTF-8 sequence at raw[i], 0 when none."""
    c = raw[i]
    if c < 0x80:
        return 1
    low, high = 0x80, 0xbf
    if 0xc2 <= c <= 0xdf:
        n = 2
    elif 0xe0 <= c <= 0xef:
        n = 3
        low, high = (0xa0 if c == 0xe0 else 0x80), (0x9f if c == 0xed else 0xbf)
    elif 0xf0 <= c <= 0xf4:
        n = 4
        low, high = (0x90 if c == 0xf0 else 0x80), (0x8f if c == 0xf4 else 0xbf)
    else:
        return 0
    if len(raw) - i < n or not low <= raw[i + 1] <= high:
        return 0
    if any(raw[i + k] & 0xc0 != 0x80 for k in range(2, n)):
        return 0
    return n


def json_string(raw):
    """(the JSON string of the bytes raw as the page tool writes it, whether a
    byte was replaced by U+FFFD)."""
    out, bad, i = ['"'], False, 0
    while i < len(raw):
        n = _sequence_length(raw, i)
        c = raw[i]
        if not n:
            out.append("\\ufffd")
            bad, i = True, i + 1
            continue
        if c in (0x22, 0x5c):
            out.append("\\" + chr(c))
        elif c < 0x20:
            out.append("\\u%04x" % c)
        else:
            out.append(raw[i:i + n].decode("utf-8"))
        i += n
    out.append('"')
    return "".join(out), bad


def file_fields(name):
    """The "file" member (with "file_bytes" when the name is not all UTF-8) of
    a name (str or bytes), as the page tool writes it."""
    raw = os.fsencode(name)
    text, bad = json_string(raw)
    out = '"file": ' + text
    if bad:
        out += ', "file_bytes": "%s"' % raw.hex()
    return out


def error_line(version, name, page, error):
    """The JSON Lines object of a page that failed, "\\n" included: the shape of
    the page tool's lost page (version, file, page, error)."""
    return ('{"version": %s, %s, "page": %d, "error": %s}\n'
            % (json_string(version.encode())[0], file_fields(name), page,
               json_string(error.encode("utf-8", "surrogateescape"))[0]))


def renamed(text, actual, name):
    """JSON Lines of the file actual with every page's "file" said of name."""
    return text.replace(file_fields(actual) + ",", file_fields(name) + ",")


# ---- reading ---------------------------------------------------------------------

def read_text(source, options, name="", dpi=0, binary=None):
    """The JSON Lines text the reader gives for source (see the module's note),
    read with the "name=value" option strings options; dpi and binary are for
    an array. Raises the exceptions of the module's note."""
    return read_status(source, options, name, dpi, binary)[0]


def read_status(source, options, name="", dpi=0, binary=None):
    """(the JSON Lines text of source as read_text gives it, its status): 0 when
    every page was read, else the worst status of the pages whose error lines
    the text holds (a file of several pages, some of which failed)."""
    if _is_array(source):
        return _read_array(source, options, name, dpi, binary), STATUS_OK
    if isinstance(source, (bytes, bytearray, memoryview)):
        return read_bytes_status(bytes(source), options, name)
    if isinstance(source, (str, os.PathLike)):
        path = os.fspath(source)
        if isinstance(path, bytes):
            path = os.fsdecode(path)
        if not path:
            raise ArgumentError("the image path is empty")
        if "\0" in path:
            raise ArgumentError("the image path holds a zero byte")
        with _reader.lock:
            library, handle = _handle(options)
            result = library.ocrpage_read_file(handle, os.fsencode(path))
            if not result:
                raise _failure(library, handle, path)
            status = library.ocrpage_last_status(handle)
            return _take_string(library, result), status
    raise ArgumentError("a page is a path, the bytes of an image file or a 2-D NumPy "
                        "array, not %s" % type(source).__name__)


def read_bytes(data, options, name=""):
    """The JSON Lines text of the image file held in data, its "file" said of
    name. The bytes go to a private temporary file (mode 0600 in a folder of its
    own) that is removed afterwards."""
    return read_bytes_status(data, options, name)[0]


def read_bytes_status(data, options, name=""):
    """(read_bytes' text, its status as read_status gives it)."""
    folder = tempfile.mkdtemp(prefix="ocrpage-")
    suffix = os.path.splitext(os.fsdecode(name))[1] if name else ""
    if not suffix.isascii() or not suffix[1:].isalnum():
        suffix = ""
    path = os.path.join(folder, "image" + suffix)
    try:
        with open(path, "xb") as f:
            f.write(data)
        text, status = read_status(path, options)
        return renamed(text, path, name), status
    except PageError as e:
        e.args = (e.args[0].replace(path, os.fsdecode(name) or "the image's bytes"),)
        raise
    finally:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
        os.rmdir(folder)


def _read_array(array, options, name, dpi, binary):
    """The JSON Lines text of a page given as a 2-D NumPy array."""
    import numpy
    if array.ndim != 2:
        raise ArgumentError("a page array must be 2-D (height, width), not %d-D" % array.ndim)
    height, width = array.shape
    if not (0 < width < 1 << 31 and 0 < height < 1 << 31):
        raise ArgumentError("a page array must have rows and columns, not %r" % (array.shape,))
    kind = array.dtype
    if kind == numpy.bool_ or (binary and kind.kind in "iub"):
        bits = 1
    elif kind == numpy.uint8 and not binary:
        bits = 8
    elif kind.kind in "iu" and binary is not False:
        if array.size and (array.min() < 0 or array.max() > 1):
            raise ArgumentError("an integer page array other than uint8 must hold only 0 and 1")
        bits = 1
    else:
        raise ArgumentError("a page array is uint8 (grey) or bool (binary), not %s" % kind)
    if bits == 1:
        pixels = numpy.packbits(array != 0, axis=1)
    elif array.strides[1] == 1 and array.strides[0] >= width:
        pixels = array
    else:
        pixels = numpy.ascontiguousarray(array)
    stride = pixels.strides[0]
    raw_name = os.fsencode(name) if name else b""
    with _reader.lock:
        library, handle = _handle(options)
        result = library.ocrpage_read_pixels(handle, pixels.ctypes.data, width, height, stride,
                                             bits, dpi, raw_name)
        if not result:
            raise _failure(library, handle, None)
        return _take_string(library, result)


def _options(read, codeset, options):
    """The option strings of the keyword arguments; times is off unless asked."""
    options = dict(options)
    options.setdefault("times", False)
    options["read"] = read
    options["codeset"] = codeset
    return option_strings(options)


def _pages(text):
    """The page dicts of JSON Lines text."""
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def read_page(source, read=True, codeset="big5", *, name="", dpi=None, binary=None, **options):
    """What the reader finds on a page: a dict for an image of one page, a list
    of dicts for one of several (see the module's note for source, name, dpi,
    binary and the options). Raises ArgumentError, PageFileNotFoundError,
    PageInputError, PageKernelError or PageError."""
    strings = _options(read, codeset, options)
    if (dpi is not None or binary is not None) and not _is_array(source):
        raise ArgumentError("dpi and binary are for a page given as an array")
    dpi = 0 if dpi is None else _checks.integer(dpi, ctypes.c_int, "dpi", 0)
    pages = _pages(read_text(source, strings, name, dpi, binary))
    return pages[0] if len(pages) == 1 else pages


def read_card(source, codeset="big5", *, name="", dpi=None, binary=None, **options):
    """The dict of a card's single page, its text read: with "text" and "fields"
    (name, title, company and address strings; phone, mobile, fax, email and url
    lists; a field not found is left out). ArgumentError for an image of several
    pages unless page= names one; else as read_page."""
    options.pop("read", None)
    result = read_page(source, True, codeset, name=name, dpi=dpi, binary=binary, **options)
    if isinstance(result, list):
        raise ArgumentError("a card is one page, and the image has %d (page= names one)"
                            % len(result))
    if "error" in result:
        raise PageError(result["error"])
    return result


def _is_array(source):
    """Whether source is a NumPy array."""
    return type(source).__module__ == "numpy" and hasattr(source, "ndim")
