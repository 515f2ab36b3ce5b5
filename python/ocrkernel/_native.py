"""Finding and loading libcorral and libocrkernel, the records the bindings pass
to them, and the prototype of every function bound.

The libraries are looked for, in this order:

1. the folder named by the environment variable OCRKERNEL_LIBRARY_DIR: when it
   is set, only there (a folder without the libraries is an error);
2. the library folder recorded when the package was installed (in the generated
   module _install_paths, relative to the installed package, so an installed
   prefix may move as a whole);
3. the system's loader (LD_LIBRARY_PATH, the loader's cache, ...).

libcorral is loaded first, then libocrkernel, which needs it. The names are
libcorral.so.0 and libocrkernel.so.0 on Linux (then libcorral.so and
libocrkernel.so), corral.dll and ocrkernel.dll on Windows.

The folder of the code-table files is set when the libraries are loaded: the
environment variable OCRKERNEL_CODETABLE_DIR when set, else the code-table
folder recorded at install time when it exists, else none (code pages 932, 936,
949 and 950 then convert through the platform).

Both libraries are loaded as ctypes.PyDLL: a call into them keeps Python's
interpreter lock, so two Python threads never run kernel code at the same time.

libocrpage, the page reader over the kernel (read_page, read_card), is loaded
apart, on first use, once the two above are: from the folder named by
OCRPAGE_LIBRARY_DIR when that is set (only there), else from the folder the
other two came from, else by the system's loader (it finds them through its
own RPATH). Its names are libocrpage.so.0 and libocrpage.so on Linux. It is
bound twice: as a PyDLL, for the same reason as the others (it runs kernel
code), and as a CDLL, whose calls let go of the interpreter lock, for a process
whose other threads never call the kernel (a batch worker: its own threads
then answer the scheduler while a page is read).
"""

import ctypes
import os
import sys
import threading

from ._errors import ArgumentError, Error, LibraryNotFoundError

__all__ = ["kernel", "corral", "reader_library", "library_paths", "BankImage", "Rect", "CpntNode",
           "ProfileCuts", "set_code_table_dir", "code_table_dir"]

_PACKAGE_DIR = os.path.dirname(os.path.abspath(__file__))

if sys.platform == "win32":
    _NAMES = {"corral": ("corral.dll",), "ocrkernel": ("ocrkernel.dll",),
              "ocrpage": ("ocrpage.dll",)}
elif sys.platform == "darwin":
    _NAMES = {"corral": ("libcorral.0.dylib", "libcorral.dylib"),
              "ocrkernel": ("libocrkernel.0.dylib", "libocrkernel.dylib"),
              "ocrpage": ("libocrpage.0.dylib", "libocrpage.dylib")}
else:
    _NAMES = {"corral": ("libcorral.so.0", "libcorral.so"),
              "ocrkernel": ("libocrkernel.so.0", "libocrkernel.so"),
              "ocrpage": ("libocrpage.so.0", "libocrpage.so")}

# The longest code-table folder the kernel stores, in characters.
CODE_FOLDER_MAX = 259

i8, u8, i16, u16 = ctypes.c_int8, ctypes.c_uint8, ctypes.c_int16, ctypes.c_uint16
i32, u32, cint = ctypes.c_int32, ctypes.c_uint32, ctypes.c_int
ptr, voidp, charp = ctypes.POINTER, ctypes.c_void_p, ctypes.c_char_p


class Rect(ctypes.Structure):
    """ocr_rect: a box with inclusive bounds."""
    _fields_ = [("left", i32), ("top", i32), ("right", i32), ("bottom", i32)]


class BankImage(ctypes.Structure):
    """bank_image: a page held in a libcorral bank, one row per record."""
    _fields_ = [("handle", i32), ("bytes_per_row", i32), ("rows", i32)]


class CpntNode(ctypes.Structure):
    """cpnt_node: one connected component of the component pool."""


CpntNode._fields_ = [
    ("coord_left", i32), ("coord_right", i32), ("coord_top", i32), ("coord_bottom", i32),
    ("ori_left", i32), ("ori_right", i32), ("ori_top", i32), ("ori_bottom", i32),
    ("aux1", u8 * 8), ("run_count", i32), ("aux2", u8 * 4), ("pixel_count", u32),
    ("aux3", u8 * 4), ("next", ptr(CpntNode)), ("block_next", ptr(CpntNode))]


class ProfileCuts(ctypes.Structure):
    """profile_cuts: cut positions and kinds in libcorral heap blocks."""
    _fields_ = [("count", i16), ("pos", ptr(i16)), ("kind", ptr(i16))]


# name: (restype, argtypes) of every kernel function bound.
_KERNEL_PROTOTYPES = {
    "BIG5_to_index": (i32, [u32]), "GB_to_index": (i32, [u32]),
    "SJIS_to_index": (i32, [u32]), "KSC_to_index": (i32, [u32]),
    "Index_to_BIG5": (u16, [i32]), "Index_to_GB": (u16, [i32]),
    "Index_to_SJIS": (u16, [i32]), "Index_to_KSC": (u16, [i32]),
    "IndexPatch": (i32, [i32, i32]), "IndexReversePatch": (i32, [i32, i32]),
    "Code_to_index_for_train": (i32, [u32]),
    "Code_to_index_for_train_with_offset": (i32, [u32, ptr(i8)]),
    "Code_to_index": (i32, [u32]),
    "Index_to_code": (u16, [i32]), "Index_to_code_with_offset": (u16, [i32, i32]),
    "CodeToIndex": (i32, [u32]), "IndexToCode": (u16, [i32]),
    "OCR_MultiByteToWideChar": (i32, [u32, u32, voidp, i32, ptr(u16), i32]),
    "OCR_WideCharToMultiByte": (i32, [u32, u32, ptr(u16), i32, voidp, i32, charp, ptr(i32)]),
    "BIG5_to_GB": (i32, [u32, ptr(u16)]), "BIG5_to_GBs": (u16, [u32]),
    "GB_to_BIG5": (i32, [u32, ptr(u16)]), "GB_to_BIG5s": (u16, [u32]),
    "set_code_converte_path": (i32, [charp]), "close_code_converter": (i32, []),
    "SetCodeParameter": (i32, [i32, i32]), "GetCodeParameter": (i32, [ptr(u8), ptr(u8)]),
    "str_similarity": (i32, [charp, charp]),
    "most_similar_str_in_db": (cint, [charp, voidp, i32, i32, i32, i32, ptr(i32)]),
    "match_FLE": (voidp, [voidp, charp, ctypes.c_char]),
    "match_wordlist": (cint, [voidp, voidp, i16, ptr(i16)]),
    "GetComponentsByConnectedNeighborExt": (cint, [ptr(BankImage), ptr(Rect), cint,
                                                   ptr(ptr(CpntNode))]),
    "cpnt_free": (cint, [ptr(CpntNode)]),
    "binimg_profile": (cint, [ptr(BankImage), ptr(Rect), cint, cint, ptr(ProfileCuts), cint]),
    "img_profile": (cint, [voidp, cint, ptr(Rect), cint, ptr(ProfileCuts), cint, cint]),
}

# The page reader's C interface (include/ocrpage/ocrpage.h). The strings it
# hands out are taken as void pointers, so that they can be given back to
# ocrpage_free once copied.
_READER_PROTOTYPES = {
    "ocrpage_open": (voidp, [ptr(charp), ptr(voidp)]),
    "ocrpage_read_file": (voidp, [voidp, charp]),
    "ocrpage_read_pixels": (voidp, [voidp, voidp, cint, cint, cint, cint, cint, charp]),
    "ocrpage_last_error": (charp, [voidp]),
    "ocrpage_last_status": (cint, [voidp]),
    "ocrpage_free": (None, [voidp]),
    "ocrpage_close": (None, [voidp]),
    "ocrpage_version": (charp, []),
}

_CORRAL_PROTOTYPES = {
    "mem_create_bank": (cint, [charp, cint, cint]),
    "mem_get_bank": (voidp, [cint, cint, voidp, cint]),
    "mem_free_bank": (cint, [cint]),
    "OCR_free": (None, [voidp]),
}


class _Libraries:
    """The two loaded libraries, their paths and the code-table folder set."""

    def __init__(self):
        """Nothing loaded yet."""
        self.lock = threading.Lock()
        self.kernel = None
        self.corral = None
        self.paths = None
        self.code_table_dir = None
        self.reader = None
        self.reader_unlocked = None
        self.reader_path = None


_state = _Libraries()


def _installed_dir(attribute):
    """A folder recorded by the installation (absolute), or None outside one."""
    try:
        from . import _install_paths
    except ImportError:
        return None
    value = getattr(_install_paths, attribute, None)
    if not value:
        return None
    return os.path.normpath(os.path.join(_PACKAGE_DIR, value))


def _load_from(folder, names):
    """The library of the first of names present in folder, or None."""
    for name in names:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            if sys.platform == "win32":
                with os.add_dll_directory(folder):
                    return ctypes.PyDLL(path), path
            return ctypes.PyDLL(path), path
    return None


def _load_from_system(names):
    """The library of the first of names the system's loader finds, or None."""
    for name in names:
        try:
            return ctypes.PyDLL(name), name
        except OSError:
            continue
    return None


def _find_pair():
    """(corral, kernel, (corral path, kernel path)) by the search order."""
    env = os.environ.get("OCRKERNEL_LIBRARY_DIR")
    folders = [env] if env else [d for d in [_installed_dir("LIBRARY_DIR")] if d]
    for folder in folders:
        try:
            corral = _load_from(folder, _NAMES["corral"])
            kernel = corral and _load_from(folder, _NAMES["ocrkernel"])
        except OSError as e:
            raise LibraryNotFoundError("cannot load the libraries of %s: %s" % (folder, e)) from e
        if corral and kernel:
            return corral[0], kernel[0], (corral[1], kernel[1])
        if env:
            raise LibraryNotFoundError(
                "OCRKERNEL_LIBRARY_DIR=%s holds no %s and %s"
                % (env, _NAMES["corral"][0], _NAMES["ocrkernel"][0]))
    corral = _load_from_system(_NAMES["corral"])
    kernel = corral and _load_from_system(_NAMES["ocrkernel"])
    if not (corral and kernel):
        raise LibraryNotFoundError(
            "cannot find %s and %s: set OCRKERNEL_LIBRARY_DIR to their folder"
            % (_NAMES["corral"][0], _NAMES["ocrkernel"][0]))
    return corral[0], kernel[0], (corral[1], kernel[1])


def _bind(library, prototypes):
    """Gives each function of a library its result and argument types."""
    for name, (restype, argtypes) in prototypes.items():
        function = getattr(library, name)
        function.restype = restype
        function.argtypes = argtypes


def _load():
    """Loads both libraries once and sets the code-table folder."""
    with _state.lock:
        if _state.kernel is not None:
            return
        corral, kernel, paths = _find_pair()
        _bind(corral, _CORRAL_PROTOTYPES)
        _bind(kernel, _KERNEL_PROTOTYPES)
        _state.corral, _state.kernel, _state.paths = corral, kernel, paths
    folder = os.environ.get("OCRKERNEL_CODETABLE_DIR")
    if not folder:
        folder = _installed_dir("CODETABLE_DIR")
        if folder and not os.path.isdir(folder):
            folder = None
    if folder:
        set_code_table_dir(folder)


def kernel():
    """libocrkernel, loaded on first use."""
    if _state.kernel is None:
        _load()
    return _state.kernel


def corral():
    """libcorral, loaded on first use."""
    if _state.corral is None:
        _load()
    return _state.corral


def _find_reader():
    """(libocrpage, its path or name) by the search order of the module's note."""
    env = os.environ.get("OCRPAGE_LIBRARY_DIR")
    if env:
        try:
            found = _load_from(env, _NAMES["ocrpage"])
        except OSError as e:
            raise LibraryNotFoundError("cannot load the page reader of %s: %s" % (env, e)) from e
        if not found:
            raise LibraryNotFoundError("OCRPAGE_LIBRARY_DIR=%s holds no %s"
                                       % (env, _NAMES["ocrpage"][0]))
        return found
    kernel_path = _state.paths[1]
    if os.path.isabs(kernel_path):
        try:
            found = _load_from(os.path.dirname(kernel_path), _NAMES["ocrpage"])
        except OSError as e:
            raise LibraryNotFoundError("cannot load the page reader beside %s: %s"
                                       % (kernel_path, e)) from e
        if found:
            return found
    found = _load_from_system(_NAMES["ocrpage"])
    if not found:
        raise LibraryNotFoundError(
            "cannot find %s: set OCRPAGE_LIBRARY_DIR to its folder" % _NAMES["ocrpage"][0])
    return found


def reader_library(unlocked=False):
    """libocrpage, loaded on first use (after libcorral and libocrkernel, so that
    it takes the same ones): bound as a PyDLL, or with unlocked as a CDLL whose
    calls let go of the interpreter lock (the same library and functions).
    Raises LibraryNotFoundError when it cannot be found or loaded."""
    if _state.reader is None:
        kernel()
        with _state.lock:
            if _state.reader is None:
                library, path = _find_reader()
                _bind(library, _READER_PROTOTYPES)
                unlocked_library = ctypes.CDLL(path)
                _bind(unlocked_library, _READER_PROTOTYPES)
                _state.reader_unlocked, _state.reader_path = unlocked_library, path
                _state.reader = library
    return _state.reader_unlocked if unlocked else _state.reader


def reader_library_path():
    """The path or name of the libocrpage that was loaded; loads it when it is not
    yet loaded."""
    reader_library()
    return _state.reader_path


def library_paths():
    """The (libcorral, libocrkernel) paths or names that were loaded; loads them
    when they are not yet loaded. Raises LibraryNotFoundError when they cannot be
    found."""
    kernel()
    return _state.paths


def set_code_table_dir(folder):
    """Names the folder of the code-table files (big5.bin, gb.bin, sjis.bin,
    ksc.bin) for the code-page conversions of code pages 950, 936, 932 and 949;
    None empties it (close_code_converter), so that a file name alone is opened.

    folder is a str or bytes path; a path separator is added when it does not end
    in one. The folder is not checked: conversions of a code page whose file is
    missing there go to the platform. Raises ArgumentError for an empty folder or
    one longer than 259 characters with its separator (the kernel keeps the
    previous folder then)."""
    if folder is None:
        kernel().close_code_converter()
        _state.code_table_dir = None
        return
    raw = os.fsencode(folder)
    if not raw:
        raise ArgumentError("the code-table folder is empty")
    if not raw.endswith(os.fsencode(os.sep)) and not raw.endswith(b"/"):
        raw += os.fsencode(os.sep)
    if len(raw) > CODE_FOLDER_MAX:
        raise ArgumentError("the code-table folder is longer than %d characters: %r"
                            % (CODE_FOLDER_MAX, folder))
    if b"\0" in raw:
        raise ArgumentError("the code-table folder holds a zero byte")
    if kernel().set_code_converte_path(raw) != 1:
        raise Error("the kernel refused the code-table folder %r" % (folder,))
    _state.code_table_dir = os.fsdecode(raw)


def code_table_dir():
    """The code-table folder last set through this module (with its trailing
    separator), or None when none was set or it was emptied; loads the libraries
    when they are not yet loaded."""
    kernel()
    return _state.code_table_dir
