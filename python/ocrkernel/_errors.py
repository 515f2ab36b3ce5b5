"""The exceptions of the ocrkernel module.

Every failure the kernel reports through a documented failure value, and every
argument refused before it reaches the kernel, becomes one of these; each is
also an instance of the built-in exception a Python caller would expect
(ValueError for a refused argument or text that cannot be converted,
MemoryError for a resource the kernel could not have), so either may be caught.

    Error
    +-- LibraryNotFoundError    (also OSError)
    +-- ArgumentError           (also ValueError)
    +-- NoMatchError
    +-- ConversionError         (also ValueError)
    |   +-- ConversionDecodeError   (also UnicodeDecodeError)
    |   +-- ConversionEncodeError   (also UnicodeEncodeError)
    +-- OutOfResourcesError     (also MemoryError)
"""

__all__ = ["Error", "LibraryNotFoundError", "ArgumentError", "NoMatchError",
           "ConversionError", "ConversionDecodeError", "ConversionEncodeError",
           "OutOfResourcesError"]


class Error(Exception):
    """The base of every exception this module raises of its own."""


class LibraryNotFoundError(Error, OSError):
    """libcorral or libocrkernel could not be found or loaded."""


class ArgumentError(Error, ValueError):
    """An argument the kernel refuses, or one its C type cannot hold: out of
    range, not an integer where one is needed, a region that is not four
    integers, too long, empty where text is needed, or a region outside the
    image."""


class NoMatchError(Error):
    """No word of a list maps a byte of the string (match_wordlist)."""


class ConversionError(Error, ValueError):
    """Text that could not be converted: a code-page conversion that converted
    nothing (the platform refused the code page or the text, or the code page's
    table converts only towards Unicode), or text of the BIG5/GB transcoding
    that its codec cannot encode or decode (then one of the two subclasses)."""


class ConversionDecodeError(ConversionError, UnicodeDecodeError):
    """A ConversionError of bytes that do not decode; also the UnicodeDecodeError
    of the codec, with its encoding, object, start, end and reason."""


class ConversionEncodeError(ConversionError, UnicodeEncodeError):
    """A ConversionError of a str that does not encode; also the
    UnicodeEncodeError of the codec, with its encoding, object, start, end and
    reason."""


class OutOfResourcesError(Error, MemoryError):
    """The kernel could not have the memory, bank or records a call needs (for
    components: the component pool holds at most 100000 records)."""


def conversion_error(error):
    """The ConversionError subclass instance that carries a codec's
    UnicodeDecodeError or UnicodeEncodeError."""
    kind = ConversionDecodeError if isinstance(error, UnicodeDecodeError) else ConversionEncodeError
    return kind(error.encoding, error.object, error.start, error.end, error.reason)
