#!/usr/bin/env python3
"""check_includes.py - every quoted #include of every folder with C or C++ code
against the arrows of docs/architecture.md.

The folders read are include/, kernel/, corral/, platform/, apps/, examples/,
tests/ (but for tests/data/, which holds fixtures), bench/ and fuzz/. Each include
is resolved as the compilers of the build resolve it (the including file's own
folder first, then include/, corral/include/, kernel/, the top of the tree,
corral/, each folder of apps/ and the test kit tests/testkit/) and mapped to the
part of the tree it lands in: a kernel subsystem (kernel/<name>/, or its public
header include/ocrkernel/<name>.h), include (the other public headers), corral,
platform, a folder of apps/ (one per build target, named by its folder), examples,
the test kit (tests/testkit/), the public suites (tests/<name>/), the internal
suites (tests/<name>/internal/), bench or fuzz. An include from one part into
another must be an arrow of the note's table (the fenced block marked `arrows`),
where the target `public` stands for every header under include/ and nothing
else; every part must have a row, and the table must run one way (no cycle). The
spelling is checked too: a kernel source names every header by its place on the
search path ("image/internal.h", "codecvt/tables/cp1250_table.inc",
"platform/...h"), never relative to its own folder, and no include climbs out of
a folder ("../").

Usage: check_includes.py [--root DIR] [--note FILE]
  --root  the tree to check (default: the tree this script lives in)
  --note  the architecture note (default: ROOT/docs/architecture.md)
Prints one line per fault and exits 1 when there is any, else prints a summary
and exits 0.
"""
import argparse
import re
import sys
from pathlib import Path

# and a subsystem per folder of kernel/, a part per folder of apps/
FIXED_PARTS = ("include", "corral", "platform", "examples", "testkit", "tests", "tests_internal",
               "bench", "fuzz")
PUBLIC = "public"  # a target only: every header under include/
SCANNED = ("include", "kernel", "corral", "platform", "apps", "examples", "tests", "bench", "fuzz")
SKIPPED = (("tests", "data"),)  # fixtures, not code of the tree
# public headers kept under a former name, each forwarding to its subsystem's
HEADER_ALIASES = {"support": "settings"}
# headers the build writes into its own folders (the export lists of the
# Windows loader test), found on no folder of the source tree
GENERATED = ("kernel_exports.inc", "corral_exports.inc")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_arrows(note, folders):
    """The table of the note: part -> the parts it may include and call. The rows
    name the parts: the fixed ones, the kernel subsystems, of which every folder of
    kernel/ must be one, and the folders of apps/; a target is a part or
    `public`."""
    text = note.read_text(encoding="utf-8")
    blocks = re.findall(r"^```arrows\n(.*?)^```", text, re.S | re.M)
    if len(blocks) != 1:
        raise SystemExit(f"{note}: expected one fenced block marked arrows, found {len(blocks)}")
    arrows = {}
    for number, line in enumerate(blocks[0].splitlines(), 1):
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if ":" not in line:
            raise SystemExit(f"{note}: arrows line {number}: expected 'part: parts...'")
        part, targets = line.split(":", 1)
        part = part.strip()
        names = targets.split()
        if part == PUBLIC:
            raise SystemExit(f"{note}: arrows line {number}: '{PUBLIC}' is a target only")
        if part in arrows:
            raise SystemExit(f"{note}: arrows line {number}: '{part}' has two rows")
        arrows[part] = set(names)
    missing = [p for p in FIXED_PARTS + tuple(folders) if p not in arrows]
    if missing:
        raise SystemExit(f"{note}: no arrows row for {', '.join(missing)}")
    for part, targets in arrows.items():
        unknown = sorted(t for t in targets if t not in arrows and t != PUBLIC)
        if unknown:
            raise SystemExit(f"{note}: the row of {part} names no part: {', '.join(unknown)}")
    return arrows


def find_cycle(arrows):
    """A cycle of the table as a list of parts, or None when it runs one way."""
    state = {}

    def visit(part, path):
        state[part] = "open"
        for target in sorted(arrows[part] - {part, PUBLIC}):
            if state.get(target) == "open":
                return path[path.index(target):] + [target]
            if target not in state:
                cycle = visit(target, path + [target])
                if cycle:
                    return cycle
        state[part] = "done"
        return None

    for part in sorted(arrows):
        if part not in state:
            cycle = visit(part, [part])
            if cycle:
                return cycle
    return None


def folders_of(root, top):
    """The folders of kernel/ or apps/: each must be a part of the note."""
    where = root / top
    return sorted(p.name for p in where.iterdir() if p.is_dir()) if where.is_dir() else []


def part_of(root, path, subsystems, apps):
    """The part of the tree a file belongs to, or None outside every part."""
    rel = path.relative_to(root).parts
    if rel[0] == "kernel":
        return rel[1] if len(rel) > 2 and rel[1] in subsystems else None
    if rel[0] == "include":
        stem = Path(rel[-1]).stem
        stem = HEADER_ALIASES.get(stem, stem)
        return stem if len(rel) == 3 and rel[1] == "ocrkernel" and stem in subsystems else "include"
    if rel[0] == "apps":
        return rel[1] if len(rel) > 2 and rel[1] in apps else None
    if rel[0] == "tests":
        if len(rel) > 2 and rel[1] == "testkit":
            return "testkit"
        if len(rel) > 3 and rel[2] == "internal":
            return "tests_internal"
        return "tests" if len(rel) > 2 else None
    if rel[0] in ("corral", "platform", "examples", "bench", "fuzz"):
        return rel[0]
    return None


def search_path(root):
    """The folders an include is looked for in after the including file's own."""
    return ([root / f for f in ("include", "corral/include", "kernel", ".", "corral")] +
            [root / "apps" / f for f in folders_of(root, "apps")] + [root / "tests" / "testkit"])


def resolve(source, name, path):
    """The file an include names and whether it was found beside the source."""
    beside = source.parent / name
    if beside.is_file():
        return beside.resolve(), True
    for folder in path:
        candidate = folder / name
        if candidate.is_file():
            return candidate.resolve(), False
    return None, False


def check(root, arrows, subsystems, apps):
    """The faults of every include under the scanned folders, and how many includes were read."""
    faults, count = [], 0
    path = search_path(root)
    for top in SCANNED:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            if source.relative_to(root).parts[:2] in SKIPPED:
                continue
            own = part_of(root, source, subsystems, apps)
            where = source.relative_to(root)
            if own is None:
                faults.append(f"{where}: lies in no part of the tree (a subsystem folder of "
                              f"kernel/, a target folder of apps/, a folder of tests/)")
                continue
            lines = source.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, 1):
                match = INCLUDE_RE.match(line)
                if not match:
                    continue
                count += 1
                name = match.group(1)
                at = f'{where}:{number}: #include "{name}"'
                if ".." in Path(name).parts:
                    faults.append(f"{at}: climbs out of its folder; name the header by its place")
                    continue
                target, beside = resolve(source, name, path)
                if target is None and name in GENERATED:
                    continue
                if target is None:
                    faults.append(f"{at}: no such header on the search path")
                    continue
                if top == "kernel" and beside:
                    faults.append(f"{at}: a kernel source names headers by their place on the "
                                  f"search path (subsystem/header.h), not by its own folder")
                    continue
                into = part_of(root, target, subsystems, apps)
                public = target.relative_to(root).parts[0] == "include"
                if into is None:
                    faults.append(f"{at}: lands outside the parts of the library "
                                  f"({target.relative_to(root)})")
                elif into != own and into not in arrows[own] and not (
                        public and PUBLIC in arrows[own]):
                    faults.append(f"{at}: {own} -> {into} is not an arrow of the architecture note")
    return faults, count


def main():
    """Checks the tree against the note; 1 on any fault, else 0."""
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--note", type=Path)
    args = parser.parse_args()
    root = args.root.resolve()
    note = args.note or root / "docs" / "architecture.md"
    kernel, apps = folders_of(root, "kernel"), folders_of(root, "apps")
    arrows = read_arrows(note, kernel + apps)
    subsystems = set(arrows) - set(FIXED_PARTS) - set(apps)
    cycle = find_cycle(arrows)
    if cycle:
        print(f"{note}: the arrows run in a circle: {' -> '.join(cycle)}")
        return 1
    faults, count = check(root, arrows, subsystems, set(apps))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} of {count} includes break the architecture note")
        return 1
    print(f"{count} includes follow the architecture note")
    return 0


if __name__ == "__main__":
    sys.exit(main())
