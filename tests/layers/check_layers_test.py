#!/usr/bin/env python3
"""The layer check passes the tree as it is and catches each planted upward include or link.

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
COPIED = ["CMakeLists.txt", "cmake", "foundation", "winsys", "core", "InstallLib", "upgrade", "ui", "installer",
          "programs", "packager", "package"]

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


def run_check(tree: Path):
    return subprocess.run([sys.executable, str(CHECK), str(tree)], capture_output=True, text=True)


def copy_tree(target: Path):
    for name in COPIED:
        source = ROOT / name
        if source.is_dir():
            shutil.copytree(source, target / name)
        elif source.exists():
            shutil.copy2(source, target / name)


def main() -> int:
    failures = 0
    result = run_check(ROOT)
    if result.returncode != 0:
        print(f"FAIL: the tree itself: {result.stderr}")
        failures += 1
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
    print(f"{len(CASES) + 1 - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
