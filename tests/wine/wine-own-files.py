#!/usr/bin/env python3
"""Lists the files of a Wine prefix that are byte for byte one of Wine's own installed files (its DLLs and
programs, national-language tables), one relative path a line. Wine never writes them in a prefix, so
copies of a prefix may share them.
    wine-own-files.py PREFIX"""
import filecmp
import glob
import os
import sys

SOURCES = ['/usr/lib/*/wine/*-windows', '/usr/share/wine/nls', '/usr/share/wine/fonts']


def installed_files():
    by_name_and_size = {}
    for pattern in SOURCES:
        for folder in glob.glob(pattern):
            for entry in os.scandir(folder):
                if entry.is_file(follow_symlinks=False):
                    key = (entry.name.lower(), entry.stat().st_size)
                    by_name_and_size.setdefault(key, []).append(entry.path)
    return by_name_and_size


def main(prefix):
    installed = installed_files()
    found = []
    for folder, _, names in os.walk(prefix):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            candidates = installed.get((name.lower(), os.path.getsize(path)), [])
            if any(filecmp.cmp(path, source, shallow=False) for source in candidates):
                found.append(os.path.relpath(path, prefix))
    for path in sorted(found):
        print(path)


if __name__ == '__main__':
    main(sys.argv[1])
