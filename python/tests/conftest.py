"""Shared fixtures: the kernel's process-wide settings put back after every test,
and libcorral's test controls where the loaded library has them."""

import ctypes

import pytest

import ocrkernel


@pytest.fixture(autouse=True)
def kernel_settings():
    """Every test starts with both code sets BIG5 and leaves the code parameters
    and the code-table folder as it found them."""
    parameters = ocrkernel.get_code_parameter()
    folder = ocrkernel.code_table_dir()
    ocrkernel.set_code_parameter(ocrkernel.CodeSet.BIG5, ocrkernel.CodeSet.BIG5)
    yield
    ocrkernel.set_code_parameter(*parameters)
    ocrkernel.set_code_table_dir(folder)


class CorralControls:
    """libcorral's fault injection and live counts, through ctypes."""
    BANK_CREATE, BANK_GET, HEAP = 0, 1, 2

    def __init__(self, library):
        """The controls of a loaded libcorral, typed."""
        self.lib = library
        library.corral_fault_arm.argtypes = [ctypes.c_int, ctypes.c_long, ctypes.c_int]
        library.corral_fault_arm.restype = None
        library.corral_fault_disarm_all.restype = None
        library.corral_live_heap_blocks.restype = ctypes.c_long
        library.corral_live_banks.restype = ctypes.c_int

    def fail(self, kind, nth=1, sticky=False):
        """Makes the nth call of a kind fail (every later one too when sticky)."""
        self.lib.corral_fault_arm(kind, nth, 1 if sticky else 0)

    def live(self):
        """(live heap blocks, live banks)."""
        return self.lib.corral_live_heap_blocks(), self.lib.corral_live_banks()


@pytest.fixture
def corral():
    """libcorral's test controls; the test is skipped when the loaded libcorral
    was built without them (an installed one)."""
    from ocrkernel import _native
    library = _native.corral()
    if not hasattr(library, "corral_fault_arm"):
        pytest.skip("the loaded libcorral has no test controls")
    controls = CorralControls(library)
    yield controls
    library.corral_fault_disarm_all()
