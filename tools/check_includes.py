#!/usr/bin/env python3
"""check_includes.py - every quoted #include of kernel/, corral/, platform/ and
apps/ against the arrows of docs/architecture.md.

Each include is resolved as the compiler resolves it (the including file's own
folder first, then include/, corral/include/, kernel/, the top of the tree and
corral/) and mapped to the part of the tree it lands in: a kernel subsystem
(kernel/<name>/, or its public header include/ocrkernel/<name>.h), include (the
other public headers), corral, platform or apps. An include from one part into
another must be an arrow of the note's table (the fenced block marked
`arrows`), where the target `public` stands for every header under include/ and
nothing else; the table itself must run one way (no cycle). The spelling is checked
too: a kernel source names every header by its place on the search path
("image/internal.h", "codecvt/tables/cp1250_table.inc", "platform/...h"), never
relative to its own folder, and no include climbs out of a folder ("../").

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

FIXED_PARTS = ("include", "corral", "platform", "apps")  # and a subsystem per folder of kernel/
PUBLIC = "public"  # a target only: every header under include/
SCANNED = ("kernel", "corral", "platform", "apps")
SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".inc")
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def read_arrows(note, folders):
    """The table of the note: part -> the parts it may include and call. The rows
    name the parts: the fixed ones and the kernel subsystems, of which every
    folder of kernel/ must be one; a target is a part or `public`."""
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


def kernel_folders(root):
    """The folders of kernel/: each must be a subsystem of the note."""
    kernel = root / "kernel"
    return sorted(p.name for p in kernel.iterdir() if p.is_dir()) if kernel.is_dir() else []


def part_of(root, path, subsystems):
    """The part of the tree a file belongs to, or None outside the four parts and include/."""
    rel = path.relative_to(root).parts
    if rel[0] == "kernel" and len(rel) > 2 and rel[1] in subsystems:
        return rel[1]
    if rel[0] == "include":
        stem = Path(rel[-1]).stem
        return stem if len(rel) == 3 and rel[1] == "ocrkernel" and stem in subsystems else "include"
    if rel[0] in ("corral", "platform", "apps"):
        return rel[0]
    return None


def resolve(root, source, name):
    """The file an include names and whether it was found beside the source."""
    beside = source.parent / name
    if beside.is_file():
        return beside.resolve(), True
    for folder in ("include", "corral/include", "kernel", ".", "corral"):
        candidate = root / folder / name
        if candidate.is_file():
            return candidate.resolve(), False
    return None, False


def check(root, arrows, subsystems):
    """The faults of every include under the scanned folders, and how many includes were read."""
    faults, count = [], 0
    for top in SCANNED:
        for source in sorted((root / top).rglob("*")):
            if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
                continue
            own = part_of(root, source, subsystems)
            where = source.relative_to(root)
            if own is None:
                faults.append(f"{where}: lies in no subsystem folder of kernel/")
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
                target, beside = resolve(root, source, name)
                if target is None:
                    faults.append(f"{at}: no such header on the search path")
                    continue
                if top == "kernel" and beside:
                    faults.append(f"{at}: a kernel source names headers by their place on the "
                                  f"search path (subsystem/header.h), not by its own folder")
                    continue
                into = part_of(root, target, subsystems)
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
    arrows = read_arrows(note, kernel_folders(root))
    subsystems = set(arrows) - set(FIXED_PARTS)
    cycle = find_cycle(arrows)
    if cycle:
        print(f"{note}: the arrows run in a circle: {' -> '.join(cycle)}")
        return 1
    faults, count = check(root, arrows, subsystems)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} of {count} includes break the architecture note")
        return 1
    print(f"{count} includes follow the architecture note")
    return 0


if __name__ == "__main__":
    sys.exit(main())
