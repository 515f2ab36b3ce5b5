"""Page images: connected components and profile cuts of a binary page.

A page is a packed bitmap: height rows of bytes_per_row bytes, one bit per
pixel, the most significant bit leftmost (pixel x of row y is bit 0x80 >> x % 8
of byte y * bytes_per_row + x // 8), 1 = ink. A 2-D NumPy array of bools or
integers (height, width), nonzero = ink, is taken too when NumPy is installed.
Coordinates are pixels, x the column and y the row; boxes and regions are
(left, top, right, bottom) with inclusive bounds.

PageImage copies the page into a libcorral memory bank of rows of
ceil(width / 8) bytes, the bits past width cleared, and gives it back when it
is closed (or collected). The kernel sees that bank's rows: it clears the
outermost rows and columns of the packed rows before labelling, so ink on the
first and last rows, the first column, and the last column when width is a
multiple of 8, never belongs to a component.

Components come from the kernel's component pool (at most 100000 at a time,
shared by the process); they are read and given back within the call.

Every integer argument (sizes, region bounds, min_pixels, method, parameter,
threshold, a direction given as a number) must be an int or an integer type
with __index__ (not a bool, not a float), within the range of the C type it
becomes (int32 for all of them), else ArgumentError is raised; a region is
exactly four such values. Nothing out of range is passed on cut to the type's
bits.
"""

import ctypes
from typing import NamedTuple, Optional

from . import _checks, _native
from ._errors import ArgumentError, OutOfResourcesError

__all__ = ["PageImage", "Component", "Cut", "connected_components", "profile_cuts",
           "CUT_BLANK", "CUT_STRONG", "CUT_WEAK", "HORIZONTAL", "VERTICAL"]

#: Cut kinds of methods 2 and 3: no ink on the cut line, a strong cut through
#: ink, a weak cut.
CUT_BLANK, CUT_STRONG, CUT_WEAK = 32, 24, 16
#: The directions: "h" (measure rows, cut between rows) and "v" (measure
#: columns, cut between columns: a horizontal line into characters).
HORIZONTAL, VERTICAL = 104, 118

# Positions are 16-bit in the kernel's cut records.
_POSITION_MAX = 32767


class Component(NamedTuple):
    """One connected component: its bounding box (inclusive) and ink pixels."""
    left: int
    top: int
    right: int
    bottom: int
    pixel_count: int

    @property
    def width(self):
        """right - left + 1."""
        return self.right - self.left + 1

    @property
    def height(self):
        """bottom - top + 1."""
        return self.bottom - self.top + 1


class Cut(NamedTuple):
    """One proposed cut: a page column ("v") or row ("h"), and its kind
    (CUT_BLANK, CUT_STRONG or CUT_WEAK for methods 2 and 3, None for method 1)."""
    pos: int
    kind: Optional[int]


def _direction(direction):
    """VERTICAL or HORIZONTAL for "v", "h" or the kernel's values."""
    if not isinstance(direction, str):
        direction = _checks.integer(direction, _native.cint, "the direction")
    if direction in ("v", "V", VERTICAL):
        return VERTICAL
    if direction in ("h", "H", HORIZONTAL):
        return HORIZONTAL
    raise ArgumentError("a direction is 'h' or 'v', not %r" % (direction,))


def _packed_from_array(array):
    """(bytes, width, height) of a 2-D NumPy array, nonzero = ink."""
    import numpy
    array = numpy.asarray(array)
    if array.ndim != 2:
        raise ArgumentError("a page array is 2-D (rows, columns), not %d-D" % array.ndim)
    height, width = array.shape
    packed = numpy.packbits(array != 0, axis=1, bitorder="big")
    return numpy.ascontiguousarray(packed).tobytes(), width, height


def _is_array(data):
    """Whether data is an array (NumPy's) rather than packed bytes."""
    return hasattr(data, "__array_interface__") and not isinstance(data, (bytes, bytearray,
                                                                           memoryview))


def _repacked(data, width, height, bytes_per_row):
    """data as rows of (width + 7) // 8 bytes with the bits past width cleared."""
    row = (width + 7) // 8
    if bytes_per_row is None:
        bytes_per_row = row
    if bytes_per_row < row:
        raise ArgumentError("%d bytes a row cannot hold %d pixels" % (bytes_per_row, width))
    if len(data) < bytes_per_row * height:
        raise ArgumentError("%d bytes cannot hold %d rows of %d bytes"
                            % (len(data), height, bytes_per_row))
    tail = (0xFF << (8 - width % 8)) & 0xFF if width % 8 else 0xFF
    out = bytearray(row * height)
    for y in range(height):
        start = y * bytes_per_row
        out[y * row:(y + 1) * row] = data[start:start + row]
        out[(y + 1) * row - 1] &= tail
    return bytes(out)


class PageImage:
    """A binary page held for the kernel in a libcorral memory bank.

    PageImage(data, width, height, bytes_per_row=None): data is the packed
    bitmap (bytes-like; bytes_per_row defaults to (width + 7) // 8), or a 2-D
    NumPy array, whose shape gives width and height. Use it in a with-block, or
    call close(), to give the bank back at once.

    Raises ArgumentError for sizes that are not positive integers of int32 or
    data too short, and OutOfResourcesError when the bank cannot be had."""

    def __init__(self, data, width=None, height=None, bytes_per_row=None):
        """Packs the page and copies it into a new bank."""
        if _is_array(data):
            data, width, height = _packed_from_array(data)
            bytes_per_row = None
        elif width is None or height is None:
            raise ArgumentError("a packed page needs its width and height")
        width = _checks.integer(width, _native.i32, "the page width", 1)
        height = _checks.integer(height, _native.i32, "the page height", 1)
        if bytes_per_row is not None:
            bytes_per_row = _checks.integer(bytes_per_row, _native.i32, "bytes_per_row", 1)
        self.width, self.height = width, height
        #: the bytes of one row of the bank
        self.bytes_per_row = (width + 7) // 8
        self._bank = -1
        packed = _repacked(memoryview(data).cast("B"), width, height, bytes_per_row)
        self._buffer = ctypes.create_string_buffer(packed, len(packed))
        self._corral = _native.corral()
        handle = self._corral.mem_create_bank(b"PYTHON_PAGE", self.bytes_per_row, height)
        if handle <= 0:
            raise OutOfResourcesError("no bank for a page of %d rows of %d bytes"
                                      % (height, self.bytes_per_row))
        self._bank = handle
        base = ctypes.addressof(self._buffer)
        for y in range(height):
            record = self._corral.mem_get_bank(handle, y, None, 1)
            ctypes.memmove(record, base + y * self.bytes_per_row, self.bytes_per_row)

    def close(self):
        """Gives the bank back; the page can no longer be used. Closing twice
        does nothing."""
        if self._bank > 0:
            self._corral.mem_free_bank(self._bank)
            self._bank = -1

    def __enter__(self):
        """The page itself."""
        return self

    def __exit__(self, *exc):
        """Closes the page."""
        self.close()

    def __del__(self):
        """Gives the bank back when the page was not closed."""
        if getattr(self, "_bank", -1) > 0:
            self.close()

    def _image(self):
        """The bank_image record of the page; ArgumentError once closed."""
        if self._bank <= 0:
            raise ArgumentError("the page image is closed")
        return _native.BankImage(self._bank, self.bytes_per_row, self.height)

    def components(self, region=None, min_pixels=0):
        """The eight-connected components of the page, as Component tuples in
        the order in which a row-by-row scan meets them.

        With a region (left, top, right, bottom), only the region is scanned,
        and every component met while scanning it (every one with a pixel in
        the region) is reported, each whole: its box may reach out of the
        region. A component with no pixel in the region is not reported. A
        region past the page is cut to it. A component is kept when it has more
        pixels than min_pixels.

        Raises ArgumentError for a region that is not four int32 values or a
        min_pixels outside int32; OutOfResourcesError when the kernel cannot
        have its memory or the component pool gives out (the kernel prints
        why)."""
        rect = None if region is None else ctypes.byref(_checks.rect(region))
        min_pixels = _checks.integer(min_pixels, _native.cint, "min_pixels")
        image = self._image()
        head = ctypes.POINTER(_native.CpntNode)()
        kernel = _native.kernel()
        if kernel.GetComponentsByConnectedNeighborExt(ctypes.byref(image), rect, min_pixels,
                                                      ctypes.byref(head)) != 1:
            raise OutOfResourcesError("the components of a %d x %d page could not be had"
                                      % (self.width, self.height))
        found, records = [], []
        address = ctypes.cast(head, ctypes.c_void_p).value
        while address:
            c = _native.CpntNode.from_address(address)
            found.append(Component(c.ori_left, c.ori_top, c.ori_right, c.ori_bottom,
                                   c.pixel_count))
            records.append(address)
            address = ctypes.cast(c.next, ctypes.c_void_p).value
        for address in records:
            kernel.cpnt_free(ctypes.cast(address, ctypes.POINTER(_native.CpntNode)))
        return found

    def _region(self, region, direction):
        """A profile region as a Rect, refused outside the page or past 16-bit positions."""
        rect = _checks.rect(region)
        left, top, right, bottom = rect.left, rect.top, rect.right, rect.bottom
        if not (0 <= left <= right < self.width and 0 <= top <= bottom < self.height):
            raise ArgumentError("the region %r is not inside the %d x %d page"
                                % ((left, top, right, bottom), self.width, self.height))
        if (right if direction == VERTICAL else bottom) > _POSITION_MAX:
            raise ArgumentError("positions past %d cannot be cut" % _POSITION_MAX)
        return rect

    def _cuts(self, call, with_kinds):
        """The cuts a kernel call writes into a fresh record, its arrays given
        back; ok is what the call answered."""
        cuts = _native.ProfileCuts(0, None, None)
        try:
            ok = call(ctypes.byref(cuts))
            found = [Cut(cuts.pos[i], cuts.kind[i] if with_kinds else None)
                     for i in range(cuts.count if ok == 1 else 0)]
        finally:
            self._corral.OCR_free(ctypes.cast(cuts.pos, ctypes.c_void_p))
            self._corral.OCR_free(ctypes.cast(cuts.kind, ctypes.c_void_p))
        if ok != 1:
            raise OutOfResourcesError("the kernel could not have the memory of a profile")
        return found

    def profile_cuts(self, region, direction="v", method=1, parameter=40):
        """Cuts proposed across a region (binimg_profile), as Cut tuples in page
        coordinates: between columns with direction "v" (a line into
        characters), between rows with "h".

        method 1 cuts between the runs of the ink profile, parameter being the
        threshold in per cent of the normalised profile (kinds None); method 2
        takes every strong peak of a cut score from emptiness and openness, and
        method 3 the one best cut near the middle, parameter / 5 being the low
        margins left out on each side (kinds CUT_BLANK, CUT_STRONG, CUT_WEAK).

        Raises ArgumentError for a region outside the page, one 9 pixels wide
        or narrower, positions past 32767, a method other than 1, 2 and 3 or a
        parameter outside int32; OutOfResourcesError when the kernel cannot
        have its memory."""
        direction = _direction(direction)
        rect = self._region(region, direction)
        if rect.right - rect.left <= 8:
            raise ArgumentError("a region is at least 10 pixels wide, not %d"
                                % (rect.right - rect.left + 1))
        method = _checks.integer(method, _native.cint, "the profile method", 1, 3)
        parameter = _checks.integer(parameter, _native.cint, "the profile parameter")
        image = self._image()
        kernel = _native.kernel()
        return self._cuts(lambda cuts: kernel.binimg_profile(
            ctypes.byref(image), ctypes.byref(rect), direction, method, cuts, parameter),
            method != 1)

    def ink_profile_cuts(self, region, direction="v", threshold=40, invert=False):
        """Cuts between the runs of the ink profile of a region (img_profile,
        on the page's packed rows), as Cut tuples with kind None: the counts of
        each column ("v") or row ("h") are normalised to per cent of a level
        holding 95 % of the ink, positions at or above threshold form runs, and
        one cut goes at the first smallest count between each two runs. With
        invert, a clear bit is ink.

        Raises ArgumentError for a region outside the page, positions past
        32767 or a threshold outside int32."""
        direction = _direction(direction)
        rect = self._region(region, direction)
        threshold = _checks.integer(threshold, _native.cint, "the threshold")
        self._image()
        kernel = _native.kernel()
        return self._cuts(lambda cuts: kernel.img_profile(
            self._buffer, self.bytes_per_row, ctypes.byref(rect), direction, cuts,
            threshold, 1 if invert else 0), False)


def connected_components(data, width=None, height=None, bytes_per_row=None, *, region=None,
                         min_pixels=0):
    """The connected components of a page given as for PageImage (packed bytes
    with width, height and bytes_per_row, or a 2-D NumPy array):
    PageImage(...).components(region, min_pixels), the bank given back."""
    with PageImage(data, width, height, bytes_per_row) as page:
        return page.components(region, min_pixels)


def profile_cuts(data, width=None, height=None, bytes_per_row=None, *, region=None,
                 direction="v", method=1, parameter=40):
    """Cuts across a region (the whole page by default) of a page given as for
    PageImage: PageImage(...).profile_cuts(region, direction, method,
    parameter), the bank given back."""
    with PageImage(data, width, height, bytes_per_row) as page:
        if region is None:
            region = (0, 0, page.width - 1, page.height - 1)
        return page.profile_cuts(region, direction, method, parameter)
