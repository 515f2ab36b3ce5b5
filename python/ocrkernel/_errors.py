"""The exceptions of the ocrkernel module.

Every failure the kernel reports through a documented failure value becomes one
of these; each is also an instance of the built-in exception a Python caller
would expect (ValueError for a refused argument, MemoryError for a resource the
kernel could not have), so either may be caught.
"""

__all__ = ["Error", "LibraryNotFoundError", "ArgumentError", "NoMatchError",
           "ConversionError", "OutOfResourcesError"]


class Error(Exception):
    """The base of every exception this module raises of its own."""


class LibraryNotFoundError(Error, OSError):
    """libcorral or libocrkernel could not be found or loaded."""


class ArgumentError(Error, ValueError):
    """An argument the kernel refuses: out of range, too long, empty where text
    is needed, or a region outside the image."""


class NoMatchError(Error):
    """No word of a list maps a byte of the string (match_wordlist)."""


class ConversionError(Error):
    """A code-page conversion that converted nothing: the platform refused the
    code page or the text, or the code page's table converts only towards
    Unicode."""


class OutOfResourcesError(Error, MemoryError):
    """The kernel could not have the memory, bank or records a call needs (for
    components: the component pool holds at most 100000 records)."""
