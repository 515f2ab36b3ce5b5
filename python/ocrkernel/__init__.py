"""ocrkernel: the utility kernel of an OCR engine, from Python.

Plain ctypes over the shared libraries libocrkernel and libcorral: code sets and
class indexes, BIG5/GB transcoding, the code-page conversions, string
similarity, word lists and field patterns, and the connected components and
profile cuts of binary pages.

    >>> import ocrkernel
    >>> ocrkernel.str_similarity("abc", "abd")
    66
    >>> ocrkernel.match_FLE("1OO-OO13", "nnn-nnnn")
    '100-0013'

Pages and cards: read_page and read_card run an image file, its bytes or a
NumPy page through libocrpage, the page reader, and give the page tool's JSON
as dicts (ocrkernel.reader tells more); python3 -m ocrkernel.batch maps a
batch of them over a Dask cluster (ocrkernel.batch).

Finding the libraries: the folder of OCRKERNEL_LIBRARY_DIR when set, else the
library folder recorded when the package was installed, else the system's
loader; they are loaded on the first call that needs them (library_paths()
tells which were loaded). The code-table folder is OCRKERNEL_CODETABLE_DIR
when set, else the installed one; set_code_table_dir names another.

State. The kernel keeps process-wide state, shared by every thread and every
user of the libraries in the process: the code parameters (set_code_parameter),
the code-table folder and the code page whose table is selected, the string
alignment state of match_wordlist and match_FLE, and the record pools the
components are taken from. Calls keep the interpreter lock, so two Python
threads never run kernel code at once, but what one thread sets (the code
parameters above all) is what every other thread's calls then read: set them
once, before conversions start, or keep the kernel to one thread.

Arguments. Every integer argument must be an int or an integer type with
__index__ (a NumPy integer, an IntEnum such as CodeSet; not a bool, not a
float) within the range of the C type it becomes (the notes of codes, image
and strmatch name them: mostly int32, uint32 for code pages and flags, one
byte for a code parameter or a fill), and a region is exactly four of them:
anything else raises ArgumentError. ctypes alone would keep only the low bits
of a larger int and pass those on.

Errors. The documented failure values of the kernel, and the arguments refused
before the kernel sees them, raise the exceptions of ocrkernel.Error:
ArgumentError (also a ValueError) for what the kernel refuses or its C types
cannot hold, NoMatchError, ConversionError (also a ValueError; for text the
BIG5/GB string functions cannot encode or decode, also the codec's
UnicodeEncodeError or UnicodeDecodeError), OutOfResourcesError (also a
MemoryError) and LibraryNotFoundError (also an OSError).
"""

from . import _errors, codes, image, reader, strmatch
from ._errors import *  # noqa: F401,F403 - the exceptions
from ._native import code_table_dir, library_paths, set_code_table_dir
from .codes import *  # noqa: F401,F403 - code sets, indexes, transcoding, code pages
from .image import *  # noqa: F401,F403 - page images, components, cuts
from .reader import *  # noqa: F401,F403 - pages and cards through libocrpage
from .strmatch import *  # noqa: F401,F403 - similarity, word lists, field patterns

__all__ = (_errors.__all__ + ["library_paths", "set_code_table_dir", "code_table_dir"]
           + codes.__all__ + strmatch.__all__ + image.__all__ + reader.__all__)
