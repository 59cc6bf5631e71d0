#!/usr/bin/env python3
"""Checks the built installer's resources on the host.

The package resource is taken out of the installer with the packager, decoded with the independent
xz tool, and its container parsed here; entries, layout and contents are compared with the package
table and with the files the package was built from. The installer window's dialog, the icons, the
documents, the manifest and the version resource are decoded from the executable as well. The
package builder is also run on small manifests of its own.
"""
import argparse
import os
import struct
import subprocess
import sys
import tempfile
import unittest

# The package as the installer expects it, in container order: name, group (16: none), platform.
PACKAGE_TABLE = [
    ("uninst.exe", 1, "both"),
    ("Draxel32.dll", 4, "both"),
    ("CryptoPP530Fips32.dll", 2, "both"),
    ("Draxel64.dll", 16, "0x02"),
    ("CryptoPP530Fips64.dll", 16, "0x02"),
    ("TnSshServer.exe", 16, "0x01"),
    ("TnSshServer.exe", 16, "0x02"),
    ("TnLsa.dll", 8, "0x01"),
    ("TnLsa.dll", 8, "0x02"),
    ("TssCtrl.exe", 16, "both"),
    ("velso.exe", 16, "both"),
    ("ScpServer.exe", 16, "both"),
    ("SftpServer.exe", 16, "both"),
    ("pelvars.exe", 16, "0x01"),
    ("pelvars.exe", 16, "0x02"),
    ("pelvarh32.dll", 16, "both"),
    ("pelvarh64.dll", 16, "0x02"),
    ("TssCfg.exe", 16, "both"),
    ("TssCfgManip.exe", 16, "both"),
    ("TssCfgManip.idl", 16, "both"),
    ("tnPwd.exe", 16, "both"),
    ("tnRun.exe", 16, "both"),
    ("TssStat.exe", 16, "both"),
    ("TssStat.cpp", 16, "both"),
] + [("TermInfo\\" + t, 16, "both") for t in (
    "ansi", "cygwin", "linux", "scoansi", "screen", "vt100", "vt102", "vt220", "vt320", "wyse50", "wyse60",
    "xterm", "xterm-16color")]

GROUP_TAGS = {2: 1, 3: 2, 4: 4, 5: 8}
NAME, PLATFORM, DATA = 1, 100, 101
PLATFORM_BYTES = {"0x01": 1, "0x02": 2}

# Dialog 103: id, class, style, extended style, x, y, cx, cy, text.
DIALOG_ITEMS = [
    (1006, "Static", 0x50010200, 0, 7, 5, 91, 10, "What's in the package"),
    (1002, "Static", 0x50010300, 0x1000, 152, 5, 130, 10, "Visit the Tandrel SSH Server web page"),
    (1011, "Static", 0x50000010, 0, 1, 18, 287, 1, ""),
    (1003, "RichEdit20W", 0x50210804, 0x20000, 7, 23, 275, 88, "EULA"),
    (1004, "Button", 0x50030003, 0, 7, 116, 275, 10, "I agree to accept all the terms of this License Agreement"),
    (1007, "Static", 0x50000010, 0, 1, 129, 287, 1, ""),
    (1013, "Button", 0x50030009, 0, 7, 134, 275, 12, "Upgrade or replace existing Tandrel SSH Server (Halvern) site:"),
    (1014, "Button", 0x50000009, 0, 7, 162, 275, 12, "Install new Tandrel SSH Server site:"),
    (1012, "SysListView32", 0x5003C00D, 0x4000, 21, 149, 261, 12, "List1"),
    (1015, "Button", 0x50030009, 0, 21, 174, 153, 12, "Install new default site (Tandrel SSH Server)"),
    (1016, "Button", 0x50000009, 0, 21, 186, 92, 12, "Install new named site:"),
    (1009, "Static", 0x50000202, 0, 112, 186, 68, 12, "Tandrel SSH Server -"),
    (1017, "Edit", 0x50830080, 0, 182, 186, 100, 12, ""),
    (1005, "Static", 0x50030200, 0, 7, 203, 36, 12, "Location:"),
    (1001, "Edit", 0x50830080, 0, 50, 203, 232, 12, ""),
    (1010, "Button", 0x50010003, 0, 7, 220, 275, 10, "Run Tandrel SSH Server Control Panel when done"),
    (1008, "Static", 0x50000010, 0, 1, 234, 287, 1, ""),
    (1, "Button", 0x50010001, 0, 82, 242, 60, 14, "Install"),
    (2, "Button", 0x50010000, 0, 147, 242, 60, 14, "Cancel"),
]
PREDEFINED_CLASSES = {0x80: "Button", 0x81: "Edit", 0x82: "Static", 0x83: "ListBox", 0x84: "ScrollBar", 0x85: "ComboBox"}

ARGS = None


def run(*command):
    return subprocess.run(command, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE).stdout


def installer_resource(kind, ident):
    with tempfile.TemporaryDirectory() as scratch:
        out = os.path.join(scratch, "resource")
        run(ARGS.packager, "resource", ARGS.installer, kind, str(ident), out)
        with open(out, "rb") as f:
            return f.read()


def read_manifest():
    rows = []
    with open(ARGS.manifest, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if line:
                name, group, platform, source = line.split("\t")
                rows.append((name, int(group), platform, source))
    return rows


def parse_container(data):
    """Entries as (name, group, platform text, content, message types) with the strict layout of the package."""
    messages = []
    offset = 0
    while offset < len(data):
        if len(data) - offset < 5:
            raise AssertionError("truncated message at %d" % offset)
        kind = data[offset]
        length = struct.unpack(">I", data[offset + 1:offset + 5])[0]
        body = data[offset + 5:offset + 5 + length]
        if len(body) != length:
            raise AssertionError("truncated body at %d" % offset)
        messages.append((kind, body))
        offset += 5 + length
    entries = []
    current = None
    for kind, body in messages:
        if current is None or current["data"] is not None:
            if kind != NAME:
                raise AssertionError("entry %d does not start with a name message (type %d)" % (len(entries), kind))
            current = {"name": body.decode("utf-8"), "group": 16, "platform": "both", "data": None, "types": []}
            entries.append(current)
        elif kind == NAME:
            raise AssertionError("second name message in entry %r" % current["name"])
        current["types"].append(kind)
        if kind in GROUP_TAGS:
            if body:
                raise AssertionError("group tag with a body in %r" % current["name"])
            current["group"] = GROUP_TAGS[kind]
        elif kind == PLATFORM:
            if len(body) != 1:
                raise AssertionError("platform message of %d bytes in %r" % (len(body), current["name"]))
            current["platform"] = {1: "0x01", 2: "0x02", 3: "0x03"}.get(body[0], "0x%02X" % body[0])
        elif kind == DATA:
            current["data"] = body
        elif kind != NAME:
            raise AssertionError("unknown message type %d" % kind)
    if current is not None and current["data"] is None:
        raise AssertionError("last entry has no data")
    return entries


def pe_machine(content):
    if content[:2] != b"MZ":
        return None
    pe = struct.unpack("<I", content[0x3C:0x40])[0]
    if content[pe:pe + 4] != b"PE\0\0":
        return None
    return struct.unpack("<H", content[pe + 4:pe + 6])[0]


def dictionary_for(size):
    """The smallest dictionary an LZMA header can give (2^n or 3 * 2^n bytes, 4 KiB at least) that holds size
    bytes, 32 MiB at most."""
    sizes = sorted(f << n for n in range(11, 24) for f in (2, 3))
    return min([d for d in sizes if d >= size and d <= 32 << 20] or [32 << 20])


class PackageStream(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stream = installer_resource("BINARY", 130)
        cls.container = subprocess.run(["xz", "--format=lzma", "-d", "-c"], input=cls.stream, check=True,
                                       stdout=subprocess.PIPE).stdout
        cls.entries = parse_container(cls.container)

    def test_resource_is_the_built_stream(self):
        with open(ARGS.stream, "rb") as f:
            self.assertEqual(self.stream, f.read())

    def test_header_has_package_properties_and_true_size(self):
        properties, dictionary, size = struct.unpack("<BIQ", self.stream[:13])
        self.assertEqual(properties, 0x5D)
        self.assertEqual(dictionary, dictionary_for(len(self.container)))
        self.assertNotEqual(size, 0xFFFFFFFFFFFFFFFF)
        self.assertEqual(size, len(self.container))

    def test_entries_follow_the_package_table(self):
        self.assertEqual([(e["name"], e["group"], e["platform"]) for e in self.entries], PACKAGE_TABLE)

    def test_each_entry_is_name_tags_platform_and_one_data_message(self):
        for entry in self.entries:
            expected = [NAME]
            if entry["group"] != 16:
                expected.append({v: k for k, v in GROUP_TAGS.items()}[entry["group"]])
            if entry["platform"] != "both":
                expected.append(PLATFORM)
            expected.append(DATA)
            self.assertEqual(entry["types"], expected, entry["name"])

    def test_entry_contents_are_the_input_files(self):
        rows = read_manifest()
        self.assertEqual([(r[0], r[1], r[2]) for r in rows], PACKAGE_TABLE)
        for entry, (name, _, _, source) in zip(self.entries, rows):
            with open(source, "rb") as f:
                content = f.read()
            self.assertEqual(len(entry["data"]), len(content), name)
            self.assertEqual(entry["data"], content, name)

    def test_programs_are_built_for_their_platform(self):
        for entry in self.entries:
            if not entry["name"].endswith((".exe", ".dll")):
                continue
            expected = 0x8664 if entry["platform"] == "0x02" else 0x14C
            self.assertEqual(pe_machine(entry["data"]), expected, entry["name"] + " " + entry["platform"])

    def test_terminfo_entries_are_compiled_terminfo_files(self):
        for entry in self.entries:
            if entry["name"].startswith("TermInfo\\"):
                magic = struct.unpack("<H", entry["data"][:2])[0]
                self.assertIn(magic, (0o432, 0o1036), entry["name"])

    def test_integrity_record_131_is_the_streams_digest_and_entry_count(self):
        import hashlib
        record = installer_resource("BINARY", 131)
        self.assertEqual(record, hashlib.sha256(self.stream).digest() + struct.pack("<I", len(self.entries)))
        with open(ARGS.stream + ".integrity", "rb") as f:
            self.assertEqual(f.read(), record)

    def test_packager_listing_matches_the_container(self):
        with tempfile.TemporaryDirectory() as scratch:
            path = os.path.join(scratch, "stream")
            with open(path, "wb") as f:
                f.write(self.stream)
            lines = run(ARGS.packager, "list", path).decode("utf-8").splitlines()
        self.assertEqual(lines[0], "properties 0x5D dictionary %d size %d"
                         % (dictionary_for(len(self.container)), len(self.container)))
        self.assertEqual(lines[1:], ["%s\t%d\t%s\t%d" % (e["name"], e["group"], e["platform"], len(e["data"]))
                                     for e in self.entries])


class Packager(unittest.TestCase):
    """The package builder on manifests of its own."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def path(self, name):
        return os.path.join(self.scratch.name, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def packager(self, *args):
        return subprocess.run([ARGS.packager] + list(args), stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def test_builds_the_entries_of_a_manifest(self):
        first = self.write("first.bin", bytes(range(256)) * 40)
        second = self.write("second.txt", b"")
        manifest = self.write("manifest.txt", ("a\\b.bin\t2\t0x02\t%s\nempty\t16\tboth\t%s\n" % (first, second)).encode())
        stream = self.path("out.lzma")
        self.assertEqual(self.packager("build", manifest, stream).returncode, 0)
        with open(stream, "rb") as f:
            data = f.read()
        container = subprocess.run(["xz", "--format=lzma", "-d", "-c"], input=data, check=True,
                                   stdout=subprocess.PIPE).stdout
        self.assertEqual(struct.unpack("<BIQ", data[:13]), (0x5D, dictionary_for(len(container)), len(container)))
        entries = parse_container(container)
        self.assertEqual([(e["name"], e["group"], e["platform"], e["data"]) for e in entries],
                         [("a\\b.bin", 2, "0x02", bytes(range(256)) * 40), ("empty", 16, "both", b"")])

    def test_writes_the_integrity_record_beside_the_stream(self):
        import hashlib
        data = self.write("data.bin", b"content")
        manifest = self.write("manifest.txt", ("a\t16\tboth\t%s\nb\t16\t0x01\t%s\n" % (data, data)).encode())
        stream = self.path("out.lzma")
        self.assertEqual(self.packager("build", manifest, stream).returncode, 0)
        with open(stream, "rb") as f:
            digest = hashlib.sha256(f.read()).digest()
        with open(stream + ".integrity", "rb") as f:
            self.assertEqual(f.read(), digest + struct.pack("<I", 2))

    def test_refuses_entry_names_that_leave_the_target_folder(self):
        existing = self.write("file.bin", b"x")
        for name in ["..\\x", "a\\..\\..\\x", "\\rooted", "C:x", "C:\\x", "a:stream", "a/b", "a\\\\b", ".", "a.",
                     "a "]:
            result = self.packager("build", self.write("bad.txt", ("%s\t16\tboth\t%s\n" % (name, existing)).encode()),
                                   self.path("bad.lzma"))
            self.assertEqual(result.returncode, 1, name)
            self.assertIn(b"is not a relative path below the target folder", result.stderr, name)
            self.assertFalse(os.path.exists(self.path("bad.lzma")), name)

    def test_refuses_a_stream_without_its_size(self):
        unsized = subprocess.run(["xz", "--format=lzma", "-c"], input=b"\x01\0\0\0\x01x\x65\0\0\0\0", check=True,
                                 stdout=subprocess.PIPE).stdout
        result = self.packager("list", self.write("unsized.lzma", unsized))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"without its decompressed size", result.stderr)

    def test_reports_the_manifest_line_in_error(self):
        existing = self.write("file.bin", b"x")
        cases = [
            ("x\t3\tboth\t%s\n" % existing, b":1: invalid group '3'"),
            ("x\t1\t0x04\t%s\n" % existing, b":1: invalid platform '0x04'"),
            ("x\t1\tboth\t%s\ny\t1\tboth\t%s\n" % (existing, self.path("missing")), b":2: cannot open"),
            ("x\t1\tboth\n", b":1: expected 4 tab-separated fields"),
        ]
        for text, message in cases:
            result = self.packager("build", self.write("bad.txt", text.encode()), self.path("bad.lzma"))
            self.assertEqual(result.returncode, 1, text)
            self.assertIn(message, result.stderr, text)
            self.assertFalse(os.path.exists(self.path("bad.lzma")), text)


def read_sz_or_ord(data, offset):
    word = struct.unpack("<H", data[offset:offset + 2])[0]
    if word == 0xFFFF:
        return struct.unpack("<H", data[offset + 2:offset + 4])[0], offset + 4
    end = offset
    while data[end:end + 2] != b"\0\0":
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


class InstallerWindowResources(unittest.TestCase):
    def test_dialog_103_is_the_installer_window(self):
        data = installer_resource("#5", 103)
        version, signature, _, ex_style, style, count, x, y, cx, cy = struct.unpack("<HHIIIHhhhh", data[:26])
        self.assertEqual((version, signature), (1, 0xFFFF))
        self.assertEqual(style, 0x92CD0048)
        self.assertEqual(ex_style, 0x40000)
        self.assertEqual((x, y, cx, cy), (0, 0, 289, 262))
        menu, offset = read_sz_or_ord(data, 26)
        window_class, offset = read_sz_or_ord(data, offset)
        caption, offset = read_sz_or_ord(data, offset)
        self.assertEqual((menu, window_class, caption), ("", "", "Tandrel SSH Server Installer"))
        points, weight, italic, charset = struct.unpack("<HHBB", data[offset:offset + 6])
        face, offset = read_sz_or_ord(data, offset + 6)
        self.assertEqual((points, weight, italic, charset, face), (8, 0, 0, 1, "MS Shell Dlg"))
        items = []
        for _ in range(count):
            offset = (offset + 3) & ~3
            _, item_ex, item_style, ix, iy, icx, icy, ident = struct.unpack("<IIIhhhhI", data[offset:offset + 24])
            item_class, offset = read_sz_or_ord(data, offset + 24)
            text, offset = read_sz_or_ord(data, offset)
            extra = struct.unpack("<H", data[offset:offset + 2])[0]
            offset += 2 + extra
            item_class = PREDEFINED_CLASSES.get(item_class, item_class)
            items.append((ident, item_class.lower(), item_style, item_ex, ix, iy, icx, icy, text))
        expected = [(i[0], i[1].lower()) + i[2:] for i in DIALOG_ITEMS]
        self.assertEqual(items, expected)

    def test_icons_117_and_119_have_their_sizes(self):
        for ident, size in ((117, 32), (119, 16)):
            group = installer_resource("#14", ident)
            _, kind, count = struct.unpack("<HHH", group[:6])
            self.assertEqual((kind, count), (1, 1))
            width, height, colours, _, planes, bits, _, image_id = struct.unpack("<BBBBHHIH", group[6:20])
            self.assertEqual((width, height, colours, bits), (size, size, 16, 4), ident)
            image = installer_resource("#3", image_id)
            self.assertEqual(struct.unpack("<IiiHH", image[:16]), (40, size, 2 * size, 1, 4))

    def test_rtf_documents_129_and_130(self):
        for ident in (129, 130):
            text = installer_resource("RTF", ident)
            self.assertTrue(text.startswith(b"{\\rtf1"), ident)
            self.assertEqual(text.count(b"{"), text.count(b"}"), ident)
        self.assertIn(b"HYPERLINK", installer_resource("RTF", 130))

    def test_manifest_requires_administrator_and_common_controls_6(self):
        manifest = installer_resource("#24", 1).decode("utf-8")
        self.assertIn('<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>', manifest)
        self.assertIn('name="Microsoft.Windows.Common-Controls" version="6.0.0.0"', manifest)

    def test_version_resource_is_6_31(self):
        info = installer_resource("#16", 1)
        fixed = info.find(struct.pack("<I", 0xFEEF04BD))
        self.assertGreaterEqual(fixed, 0)
        file_ms, file_ls = struct.unpack("<II", info[fixed + 8:fixed + 16])
        self.assertEqual((file_ms, file_ls), ((6 << 16) | 31, 0))
        self.assertIn("6.31".encode("utf-16-le"), info)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--stream", required=True)
    parser.add_argument("--packager", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
