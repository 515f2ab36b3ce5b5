#!/usr/bin/env python3
"""check_includes_test.py - the include check fails on what it must refuse.

Runs tools/check_includes.py over the small tree tests/data/include_check/ (a
public header reaching into another subsystem's header, a forbidden arrow, an
allowed one, a kernel header named by its folder, a caller and a public suite
reaching into the kernel, includes climbing out of their folder) with the real
architecture note, over the same tree with a note whose arrows run in a circle,
over the tree with a kernel folder and with an apps folder the note has no row
for, and over the whole source tree, which must pass."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent.parent
CHECK = SOURCE / "tools" / "check_includes.py"
FIXTURE = SOURCE / "tests" / "data" / "include_check"
NOTE = SOURCE / "docs" / "architecture.md"


def run(root, note):
    done = subprocess.run([sys.executable, str(CHECK), "--root", str(root), "--note", str(note)],
                          capture_output=True, text=True)
    return done.returncode, done.stdout.splitlines() + done.stderr.splitlines()


class IncludeCheck(unittest.TestCase):
    def test_fixture_faults(self):
        code, lines = run(FIXTURE, NOTE)
        self.assertEqual(code, 1)
        self.assertEqual(lines, [
            'include/ocrkernel/image.h:3: #include "layout.h": image -> layout is not an arrow '
            'of the architecture note',
            'kernel/layout/metrics.cpp:3: #include "internal.h": a kernel source names headers '
            'by their place on the search path (subsystem/header.h), not by its own folder',
            'kernel/records/pools.cpp:3: #include "layout/internal.h": records -> layout is not '
            'an arrow of the architecture note',
            'apps/ocrpage/tool.c:3: #include "layout/internal.h": ocrpage -> layout is not an '
            'arrow of the architecture note',
            'apps/ocrpage/tool.c:4: #include "../include/ocrkernel/records.h": climbs out of its '
            'folder; name the header by its place',
            'tests/layout/metrics_test.cpp:3: #include "layout/internal.h": tests -> layout is '
            'not an arrow of the architecture note',
            'bench/metrics_bench.cpp:2: #include "../tests/layout/metrics_test.cpp": climbs out '
            'of its folder; name the header by its place',
            '7 of 13 includes break the architecture note',
        ])

    def test_circle_in_the_note(self):
        text = NOTE.read_text(encoding="utf-8").replace(
            "records:        include corral\n", "records:        include corral results\n")
        with tempfile.TemporaryDirectory() as folder:
            note = Path(folder) / "architecture.md"
            note.write_text(text, encoding="utf-8")
            code, lines = run(FIXTURE, note)
        self.assertEqual(code, 1)
        self.assertEqual(len(lines), 1)
        self.assertRegex(lines[0], r"the arrows run in a circle: (\w+ -> )+\w+$")
        self.assertIn("records -> results", lines[0])

    def test_the_tree_itself(self):
        code, lines = run(SOURCE, NOTE)
        self.assertEqual(code, 0, "\n".join(lines))

    def test_folder_without_a_row(self):
        cases = [  # (a new folder of the fixture tree, a source in it, its include)
            ("kernel/forms", "forms.cpp", "records/pools.h"),
            ("apps/reader", "reader.cpp", "ocrkernel/records.h"),
        ]
        for where, source, include in cases:
            with self.subTest(where), tempfile.TemporaryDirectory() as folder:
                tree = Path(folder) / "tree"
                shutil.copytree(FIXTURE, tree)
                (tree / where).mkdir()
                (tree / where / source).write_text(f'#include "{include}"\n')
                code, lines = run(tree, NOTE)
                self.assertEqual(code, 1)
                self.assertEqual(lines, [f"{NOTE}: no arrows row for {Path(where).name}"])

if __name__ == "__main__":
    unittest.main()
