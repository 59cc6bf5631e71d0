#!/usr/bin/env python3
"""Fails when a source file includes a header of a layer it may not use.

Layers from the bottom: foundation, winsys, core, InstallLib, upgrade, ui, installer. A layer may include
its own headers and those of the layers below it. The package's programs may use foundation, winsys, core
and their own folder; the host-side package builder its own folder and the plain C++ headers of core
and foundation that describe the package. The resource identifiers (package/ResourceIds.h) are shared by the
resource script and the code that loads the resources: the interface and the installer may include them.
"""
import re
import sys
from pathlib import Path

LAYERS = ["foundation", "winsys", "core", "InstallLib", "upgrade", "ui", "installer"]
ALLOWED = {layer: set(LAYERS[: i + 1]) for i, layer in enumerate(LAYERS)}
ALLOWED["programs"] = {"foundation", "winsys", "core", "programs"}
ALLOWED["packager"] = {"packager", "core", "foundation"}
KNOWN_FOLDERS = set(ALLOWED) | {"package", "testsupport", "tests", "benchmarks"}
SHARED_HEADERS = {"package/ResourceIds.h": {"ui", "installer"}}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(([^"/]+)/[^"]*)"')


def violations(root: Path):
    for folder, allowed in ALLOWED.items():
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c", ".rc"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match or folder in SHARED_HEADERS.get(match.group(1), ()):
                    continue
                if match.group(2) in KNOWN_FOLDERS and match.group(2) not in allowed:
                    yield f"{path.relative_to(root)}:{number}: {folder}/ may not include {match.group(2)}/"


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    found = list(violations(root))
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"{len(found)} include(s) run against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
