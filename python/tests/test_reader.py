"""read_page and read_card through libocrpage: a path, the file's bytes and NumPy
pages give what the page tool gives for the same page, and failures come as
the module's exceptions."""

import json
import os
import shutil
import subprocess
import threading

import pytest

import ocrkernel
from ocrkernel import _native

SAMPLES = os.path.join(os.path.dirname(__file__), "..", "..", "data", "samples")
CARD = os.path.normpath(os.path.join(SAMPLES, "card_tc.pbm"))
PAGE = os.path.normpath(os.path.join(SAMPLES, "page_en.pbm"))


def _reader_or_skip():
    """libocrpage, or the test skipped when this build has no page reader."""
    try:
        return _native.reader_library()
    except ocrkernel.LibraryNotFoundError as e:
        pytest.skip("no libocrpage (the apps were not built): %s" % e)


def page_tool():
    """The page tool beside the libraries: OCRPAGE_TOOL, else the install's
    bin/ocrpage, else the one on PATH; None when there is none."""
    tool = os.environ.get("OCRPAGE_TOOL")
    if tool:
        return tool
    kernel = _native.library_paths()[1]
    if os.path.isabs(kernel):
        beside = os.path.join(os.path.dirname(kernel), "..", "bin", "ocrpage")
        if os.path.isfile(beside):
            return os.path.normpath(beside)
    return shutil.which("ocrpage")


def tool_lines(images, *options):
    """The page tool's JSON Lines (--json -j 1 --no-times) of IMAGEs, as bytes."""
    tool = page_tool()
    if not tool:
        pytest.skip("no ocrpage to compare with (set OCRPAGE_TOOL)")
    run = subprocess.run([tool, "--json", "--no-times", "-j", "1", *options, *images],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    assert run.returncode == 0, run.stderr.decode(errors="replace")
    return run.stdout


def pbm_pixels(path):
    """The pixels of a binary PBM as a 2-D NumPy bool array, True ink."""
    np = pytest.importorskip("numpy")
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P4"
    width, height = int(fields[1]), int(fields[2])
    rows = np.frombuffer(data[at + 1:], dtype=np.uint8)[:height * ((width + 7) // 8)]
    rows = rows.reshape(height, (width + 7) // 8)
    return np.unpackbits(rows, axis=1)[:, :width].astype(bool)


def grey_card():
    """The sample card as grey pixels, 0 ink and 255 paper."""
    np = pytest.importorskip("numpy")
    return np.where(pbm_pixels(CARD), 0, 255).astype(np.uint8)


@pytest.fixture(scope="module")
def card_read(tmp_path_factory):
    """The tool's pages of the sample card read with --read, as dicts: "binary"
    of the PBM, and "grey" of the same card as a PGM when NumPy is there."""
    _reader_or_skip()
    pages = {"binary": json.loads(tool_lines([CARD], "--read"))}
    try:
        grey = grey_card()
    except pytest.skip.Exception:
        return pages
    pgm = tmp_path_factory.mktemp("grey") / "card.pgm"
    pgm.write_bytes(b"P5\n%d %d\n255\n" % (grey.shape[1], grey.shape[0]) + grey.tobytes())
    pages["grey"] = json.loads(tool_lines([str(pgm)], "--read"))
    return pages


# Everything of a page but its source: what an array or bytes must give alike.
_PAGE_KEYS = ("width", "height", "binarization", "skew_degrees", "blocks", "subblocks",
              "lines", "words", "characters", "components", "subblock_list", "line_list",
              "graphics", "pools", "text", "fields")


def _card_sources():
    """(what, source, name) of the sample card in every form a caller has it."""
    with open(CARD, "rb") as f:
        data = f.read()
    cases = [("path", CARD, None), ("bytes", data, "card.pbm"),
             ("bytearray", bytearray(data), "card.pbm")]
    try:
        import numpy as np
    except ImportError:
        return cases
    ink = pbm_pixels(CARD)
    grey = grey_card()
    wide = np.full((grey.shape[0], grey.shape[1] + 13), 255, dtype=np.uint8)
    wide[:, 5:5 + grey.shape[1]] = grey
    return cases + [
        ("bool array", ink, "card"),
        ("0/1 uint16 array", ink.astype(np.uint16), "card"),
        ("grey array", grey, "card"),
        ("grey view of a wider array (row stride > width)", wide[:, 5:5 + grey.shape[1]], "card"),
        ("grey array in column order", np.asfortranarray(grey), "card"),
        ("bool view with a column step", np.repeat(ink, 2, axis=1)[:, ::2], "card"),
    ]


CARD_SOURCES = _card_sources()


@pytest.mark.parametrize("what, source, name", CARD_SOURCES, ids=[c[0] for c in CARD_SOURCES])
def test_read_card_of_every_source_is_the_tools_page(card_read, what, source, name):
    kwargs = {"name": name} if name is not None else {}
    card = ocrkernel.read_card(source, **kwargs)
    expected = card_read["grey" if "grey" in what else "binary"]
    if what == "path":
        assert card == expected  # the tool's page, file and format included
        return
    assert card["file"] == name
    assert card["format"] == (expected["format"] if "bytes" in what or what == "bytearray"
                              else "pixels")
    for key in _PAGE_KEYS:
        assert card[key] == expected[key], key
    assert card["fields"]["phone"] == ["(02) 2736-5108"]


def test_read_page_gives_a_dict_or_a_list_and_follows_the_options():
    _reader_or_skip()
    expected = [json.loads(line) for line in
                tool_lines([CARD, PAGE], "-c", "english", "--no-deskew").splitlines()]
    got = [ocrkernel.read_page(p, read=False, codeset="english", deskew=False)
           for p in (CARD, PAGE)]
    assert got == expected
    assert "text" not in got[0]["line_list"][0]
    # the reader is reopened when the options change, and back
    assert ocrkernel.read_page(CARD, read=False)["codeset"] == "big5"
    assert ocrkernel.read_page(CARD, read=False, codeset="gb")["codeset"] == "gb"


def test_threads_take_turns_and_each_gets_its_own_page():
    _reader_or_skip()
    want = {p: ocrkernel.read_page(p, read=False) for p in (CARD, PAGE)}
    got, errors = [], []

    def work(path):
        try:
            for _ in range(5):
                got.append((path, ocrkernel.read_page(path, read=False)))
        except Exception as e:  # shown by the assertion below
            errors.append(e)

    threads = [threading.Thread(target=work, args=(p,)) for p in (CARD, PAGE, CARD, PAGE)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not errors
    assert len(got) == 20 and all(page == want[path] for path, page in got)


def _damaged():
    """A PBM whose data ends early."""
    with open(CARD, "rb") as f:
        return f.read(200)


@pytest.mark.parametrize("call, kinds, status", [
    (lambda tmp: ocrkernel.read_page(os.path.join(tmp, "none.pbm"), read=False),
     (ocrkernel.PageFileNotFoundError, ocrkernel.PageInputError, FileNotFoundError), 2),
    (lambda tmp: ocrkernel.read_page(_damaged(), read=False, name="cut.pbm"),
     (ocrkernel.PageInputError,), 2),
    (lambda tmp: ocrkernel.read_page(tmp, read=False), (ocrkernel.PageInputError,), 2),
    (lambda tmp: ocrkernel.read_page(b"not an image at all", read=False),
     (ocrkernel.PageInputError,), 2),
    (lambda tmp: ocrkernel.read_page(CARD, codeset="klingon"),
     (ocrkernel.ArgumentError, ValueError), None),
    (lambda tmp: ocrkernel.read_page(CARD, no_such_option=1), (ocrkernel.ArgumentError,), None),
    (lambda tmp: ocrkernel.read_page(CARD, threshold=2.5), (ocrkernel.ArgumentError,), None),
    (lambda tmp: ocrkernel.read_page(CARD, read=False, page=2), (ocrkernel.ArgumentError,), None),
    (lambda tmp: ocrkernel.read_page(42), (ocrkernel.ArgumentError,), None),
    (lambda tmp: ocrkernel.read_page("", read=False), (ocrkernel.ArgumentError,), None),
    (lambda tmp: ocrkernel.read_page(CARD, dpi=300), (ocrkernel.ArgumentError,), None),
    (lambda tmp: ocrkernel.read_card([CARD]), (ocrkernel.ArgumentError,), None),
], ids=["missing file", "damaged bytes", "a folder", "bytes of no image", "bad code set",
        "unknown option", "float option", "page beyond the image", "not a page",
        "empty path", "dpi of a file", "a card of a list"])
def test_failures_raise_the_modules_exceptions(tmp_path, call, kinds, status):
    _reader_or_skip()
    with pytest.raises(kinds) as caught:
        call(str(tmp_path))
    assert isinstance(caught.value, ocrkernel.Error)
    if status is not None:
        assert caught.value.status == status
    # the temporary file of the bytes is gone, and the reader still reads
    assert ocrkernel.read_page(CARD, read=False)["page"] == 1


@pytest.mark.parametrize("array, why", [
    (lambda np: np.zeros((4, 4, 3), np.uint8), "3-D"),
    (lambda np: np.zeros((0, 8), np.uint8), "no rows"),
    (lambda np: np.zeros((8, 8), np.float32), "float"),
    (lambda np: np.full((8, 8), 7, np.int32), "int32 beyond 0/1"),
], ids=["3-D", "no rows", "float", "int32 beyond 0-1"])
def test_arrays_the_reader_cannot_take(array, why):
    np = pytest.importorskip("numpy")
    _reader_or_skip()
    with pytest.raises(ocrkernel.ArgumentError):
        ocrkernel.read_page(array(np), read=False)
