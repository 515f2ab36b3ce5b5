"""The checks of the integers the wrappers hand to the kernel.

ctypes converts a Python int to a C integer by keeping its low bits, so 2**32 + 5
would reach an int32 argument as 5 without a word. Every integer a wrapper
passes on, as an argument or as a field of a record such as Rect, goes through
integer() (or rect()) first, with the ctypes type it becomes there, and a value
that type cannot hold raises ArgumentError instead.

An integer is an int or any object with __index__ (a NumPy integer, an IntEnum
such as CodeSet). bool is refused like a float, a str or None: True where a
count, a code or a position is asked for is taken for a mistake, and refusing it
everywhere keeps the rule the same for every argument.
"""

import ctypes
import functools
import operator

from ._errors import ArgumentError
from ._native import Rect

__all__ = ["integer", "rect"]


@functools.lru_cache(maxsize=None)
def _range(ctype):
    """(name, smallest, largest) of a ctypes integer type, e.g. ("int32", ...)."""
    bits = 8 * ctypes.sizeof(ctype)
    if ctype(-1).value < 0:
        return "int%d" % bits, -(1 << (bits - 1)), (1 << (bits - 1)) - 1
    return "uint%d" % bits, 0, (1 << bits) - 1


def _is_bool(value):
    """Whether value is a bool, Python's or NumPy's."""
    kind = type(value)
    return isinstance(value, bool) or (kind.__module__ == "numpy" and kind.__name__ in
                                       ("bool_", "bool"))


def integer(value, ctype, what, low=None, high=None):
    """value as an int that the ctypes integer type ctype holds and, when low or
    high is given, within low..high too (what the kernel accepts, when that is
    narrower than the type). Raises ArgumentError, naming the argument by what,
    for anything else."""
    if _is_bool(value):
        raise ArgumentError("%s must be an integer, not the bool %r" % (what, value))
    try:
        number = operator.index(value)
    except TypeError:
        raise ArgumentError("%s must be an integer, not %s %r"
                            % (what, type(value).__name__, value)) from None
    name, smallest, largest = _range(ctype)
    if not smallest <= number <= largest:
        raise ArgumentError("%s is %d, outside the %s range %d..%d"
                            % (what, number, name, smallest, largest))
    if (low is not None and number < low) or (high is not None and number > high):
        raise ArgumentError("%s is %d, not in %s..%s"
                            % (what, number, smallest if low is None else low,
                               largest if high is None else high))
    return number


def rect(region, what="the region"):
    """A region (left, top, right, bottom) as a Rect, each of the four values
    checked against the type of its field. Raises ArgumentError for anything but
    exactly four integers the fields hold."""
    try:
        values = tuple(region)
    except TypeError:
        raise ArgumentError("%s must be (left, top, right, bottom), not %r"
                            % (what, region)) from None
    fields = Rect._fields_
    if len(values) != len(fields):
        raise ArgumentError("%s must be %d values (left, top, right, bottom), not %d: %r"
                            % (what, len(fields), len(values), region))
    return Rect(*(integer(value, ctype, "%s's %s" % (what, name))
                  for value, (name, ctype) in zip(values, fields)))
