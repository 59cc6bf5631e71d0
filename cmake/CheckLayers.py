#!/usr/bin/env python3
"""Fails when a source file includes a header, or a library links a library, of a layer it may not use.

Layers from the bottom: foundation, winsys, core, InstallLib, upgrade, ui, installer. A layer may include
its own headers and those of the layers below it, and link the libraries of the layers below it. The
package's programs may use foundation, winsys, core and their own folder; the host-side package builder its
own folder and the plain C++ headers of core and foundation that describe the package. The resource
identifiers (package/ResourceIds.h) are shared by the resource script and the code that loads the
resources: the interface and the installer may include them.

An include is resolved as the compiler resolves a quoted one here: beside the including file first, then
from the root, so `"../core/X.h"` and `"X.h"` are checked like `"core/X.h"`. Includes found through other
include folders (angle brackets, the SDKs, a program's own include folder) are not checked. Links are read
from the `tn_layer(...)` and `target_link_libraries(...)` calls of the build's CMake files; a library named
through a variable is not seen.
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
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

LIBRARY_OF = {"foundation": "tn_foundation", "winsys": "tn_winsys", "core": "tn_core",
              "InstallLib": "tn_installlib", "upgrade": "tn_upgrade", "ui": "tn_ui", "installer": "tn_installer"}
LAYER_OF_LIBRARY = {library: layer for layer, library in LIBRARY_OF.items()}
CMAKE_FILES = ["CMakeLists.txt", "cmake/Common.cmake", "cmake/InstallerLayers.cmake", "programs/CMakeLists.txt",
               "packager/CMakeLists.txt"]
LINK_CALL = re.compile(r"\b(tn_layer|target_link_libraries)\s*\(([^)]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE"}


def included_folder(root: Path, source: Path, include: str):
    """The top folder and root-relative path of the file an include names, or None when it is not in the tree."""
    for candidate in (source.parent / include, root / include):
        try:
            resolved = candidate.resolve().relative_to(root.resolve())
        except ValueError:
            continue
        if candidate.exists() and len(resolved.parts) > 1:
            return resolved.parts[0], resolved.as_posix()
    return None


def include_violations(root: Path):
    for folder, allowed in ALLOWED.items():
        base = root / folder
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c", ".rc"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8", errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                found = match and included_folder(root, path, match.group(1))
                if not found or folder in SHARED_HEADERS.get(found[1], ()):
                    continue
                if found[0] in KNOWN_FOLDERS and found[0] not in allowed:
                    yield f"{path.relative_to(root)}:{number}: {folder}/ may not include {found[0]}/"


def link_violations(root: Path):
    for name in CMAKE_FILES:
        path = root / name
        if not path.is_file():
            continue
        text = path.read_text(encoding="utf-8", errors="replace")
        # Outside programs/ and packager/, only the layer libraries themselves are checked.
        owner_folder = name.split("/")[0] if name.split("/")[0] in ("programs", "packager") else None
        for match in LINK_CALL.finditer(text):
            words = [w for w in re.sub(r"#[^\n]*", "", match.group(2)).split() if w not in LINK_KEYWORDS]
            if not words:
                continue
            target, deps = words[0], words[2:] if match.group(1) == "tn_layer" else words[1:]
            folder = LAYER_OF_LIBRARY.get(target, owner_folder)
            if folder is None:
                continue
            number = text.count("\n", 0, match.start()) + 1
            for dep in deps:
                layer = LAYER_OF_LIBRARY.get(dep)
                if layer is not None and layer not in ALLOWED[folder]:
                    yield f"{name}:{number}: {target} may not link {dep}"


def main() -> int:
    root = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent
    found = list(include_violations(root)) + list(link_violations(root))
    for line in found:
        print(line, file=sys.stderr)
    if found:
        print(f"{len(found)} include(s) or link(s) run against the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
