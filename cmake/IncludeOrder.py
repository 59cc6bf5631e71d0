#!/usr/bin/env python3
"""Fails when a block of quoted includes is not in layer order; with --fix, puts every block in order.

A block is a run of consecutive `#include "..."` lines. Within one, the headers stand by the layer of the
file they name, from the bottom (foundation, winsys, core, InstallLib, upgrade, ui, installer), then the
package's identifiers, the package builder, the programs, the test support, the tests and the benchmarks,
and by path within one folder, each once. A source file's own header, when the block holds it, stays first. A header
that is not in the tree (generated, or from an SDK) goes after those that are, in the order it had.
Angle-bracket includes are left as they stand: the Windows headers need theirs.

    IncludeOrder.py [--fix] [ROOT]
"""
import re
import sys
from pathlib import Path

ORDER = ["foundation", "winsys", "core", "InstallLib", "upgrade", "ui", "installer", "package", "packager",
         "programs", "testsupport", "tests", "benchmarks"]
SOURCE_SUFFIXES = (".h", ".cpp", ".c", ".rc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def resolved(root: Path, source: Path, include: str):
    """The root-relative path of the file an include names, as the compiler finds a quoted one here."""
    for candidate in (source.parent / include, root / include):
        if candidate.exists():
            try:
                return candidate.resolve().relative_to(root.resolve()).as_posix()
            except ValueError:
                continue
    return None


def sort_key(root: Path, source: Path, position: int, include: str):
    path = resolved(root, source, include)
    if path is None or path.split("/")[0] not in ORDER:
        return (len(ORDER), "", position)
    return (ORDER.index(path.split("/")[0]), path.lower(), position)


def ordered(root: Path, source: Path, lines):
    own = f"{source.stem}.h" if source.suffix in (".cpp", ".c") else None
    keyed = []
    for position, line in enumerate(lines):
        include = INCLUDE.match(line).group(1)
        first = own is not None and position == 0 and Path(include).name == own
        keyed.append(((-1, "", 0) if first else sort_key(root, source, position, include), line))
    lines = [line for _, line in sorted(keyed, key=lambda pair: pair[0])]
    return [line for number, line in enumerate(lines) if number == 0 or line != lines[number - 1]]


def blocks(lines):
    """(start, end) of each run of two or more quoted includes."""
    start = None
    for number, line in enumerate(lines + [""]):
        if INCLUDE.match(line):
            start = number if start is None else start
            continue
        if start is not None and number - start > 1:
            yield start, number
        start = None


def source_files(root: Path):
    for folder in ORDER:
        base = root / folder
        if base.is_dir():
            yield from (path for path in sorted(base.rglob("*")) if path.suffix in SOURCE_SUFFIXES)


def main() -> int:
    arguments = [a for a in sys.argv[1:] if a != "--fix"]
    fix = len(arguments) != len(sys.argv) - 1
    root = Path(arguments[0]) if arguments else Path(__file__).resolve().parent.parent
    unordered = []
    for path in source_files(root):
        text = path.read_text(encoding="utf-8", errors="surrogateescape")
        lines = text.split("\n")
        changed = False
        for start, end in blocks(lines):
            wanted = ordered(root, path, lines[start:end])
            if wanted != lines[start:end]:
                unordered.append(f"{path.relative_to(root)}:{start + 1}: includes not in layer order, or one twice")
                lines[start:end] = wanted
                changed = True
        if fix and changed:
            path.write_text("\n".join(lines), encoding="utf-8", errors="surrogateescape")
    if fix:
        print(f"{len(unordered)} block(s) put in order")
        return 0
    for line in unordered:
        print(line, file=sys.stderr)
    if unordered:
        print(f"{len(unordered)} block(s) of includes not in layer order (cmake/IncludeOrder.py --fix orders them)",
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
