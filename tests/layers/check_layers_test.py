#!/usr/bin/env python3
"""The layer check passes the tree as it is and catches each planted upward include or link; the include
order check passes the tree, catches a block put out of layer order and its --fix gives the ordered text back.

Each case copies the checked folders and CMake files of the tree into a temporary folder, changes one file
and expects the check to fail naming that file.
"""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(sys.argv[1]).resolve()
CHECK = ROOT / "cmake" / "CheckLayers.py"
ORDER_CHECK = ROOT / "cmake" / "IncludeOrder.py"
COPIED = ["CMakeLists.txt", "cmake", "foundation", "winsys", "core", "InstallLib", "upgrade", "ui", "installer",
          "programs", "packager", "package", "testsupport", "tests", "benchmarks"]

# (what, file, text appended, or (old, new) replaced, expected in the output)
CASES = [
    ("layer form include", "core/SiteKey.cpp", '#include "ui/DlgBox.h"\n', "core/SiteKey.cpp"),
    ("relative include", "winsys/Path.cpp", '#include "../installer/Options.h"\n', "winsys/Path.cpp"),
    ("program includes the installer", "programs/uninst/main.cpp", '#include "../../InstallLib/OperationList.h"\n',
     "programs/uninst/main.cpp"),
    ("layer links upward", "cmake/Common.cmake",
     ("tn_layer(tn_core core tn_winsys)", "tn_layer(tn_core core tn_winsys tn_installlib)"), "tn_core may not link"),
    ("program links the interface", "programs/CMakeLists.txt",
     ("target_link_libraries(program_site PUBLIC tn_core)", "target_link_libraries(program_site PUBLIC tn_core tn_ui)"),
     "program_site may not link tn_ui"),
    ("layer library linked upward later", "cmake/InstallerLayers.cmake", "target_link_libraries(tn_upgrade PUBLIC tn_ui)\n",
     "tn_upgrade may not link tn_ui"),
]


def run_check(tree: Path, check: Path = CHECK, *options):
    return subprocess.run([sys.executable, str(check), *options, str(tree)], capture_output=True, text=True)


def include_order_failures() -> int:
    """A core include moved above a foundation one in a layer file is caught, and --fix moves it back."""
    name = "InstallLib/SetupTnLsa.cpp"
    with tempfile.TemporaryDirectory() as temp:
        tree = Path(temp)
        copy_tree(tree)
        path = tree / name
        ordered = path.read_text(encoding="utf-8")
        lines = ordered.split("\n")
        first = next(i for i, line in enumerate(lines) if line.startswith('#include "foundation/'))
        core = next(i for i, line in enumerate(lines) if i > first and line.startswith('#include "core/'))
        lines.insert(first, lines.pop(core))
        path.write_text("\n".join(lines), encoding="utf-8")
        result = run_check(tree, ORDER_CHECK)
        if result.returncode == 0 or name not in result.stderr:
            print(f"FAIL: include out of layer order: exit {result.returncode}, output: {result.stderr.strip()}")
            return 1
        run_check(tree, ORDER_CHECK, "--fix")
        if path.read_text(encoding="utf-8") != ordered:
            print("FAIL: --fix did not give the ordered includes back")
            return 1
    print("ok: include out of layer order, and its fix")
    return 0


def copy_tree(target: Path):
    for name in COPIED:
        source = ROOT / name
        if source.is_dir():
            shutil.copytree(source, target / name)
        elif source.exists():
            shutil.copy2(source, target / name)


def main() -> int:
    failures = 0
    for check in (CHECK, ORDER_CHECK):
        result = run_check(ROOT, check)
        if result.returncode != 0:
            print(f"FAIL: the tree itself ({check.name}): {result.stderr}")
            failures += 1
    failures += include_order_failures()
    for what, name, change, expected in CASES:
        with tempfile.TemporaryDirectory() as temp:
            tree = Path(temp)
            copy_tree(tree)
            path = tree / name
            text = path.read_text(encoding="utf-8")
            if isinstance(change, tuple):
                if change[0] not in text:
                    print(f"FAIL: {what}: '{change[0]}' not found in {name}")
                    failures += 1
                    continue
                text = text.replace(change[0], change[1])
            else:
                text += change
            path.write_text(text, encoding="utf-8")
            result = run_check(tree)
            if result.returncode == 0 or expected not in result.stderr:
                print(f"FAIL: {what}: exit {result.returncode}, output: {result.stderr.strip()}")
                failures += 1
            else:
                print(f"ok: {what}")
    print(f"{len(CASES) + 3 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
