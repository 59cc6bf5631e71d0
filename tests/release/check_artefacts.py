#!/usr/bin/env python3
"""Checks the shipped files of a build on the host.

Every program of the package and the installer must be stripped, carry a working link to its debug file
(a crash address resolves to a function and a source line with it), have the build's PE time stamp, and be
signed with a signature that verifies; the programs inside the installer's package must be exactly the
signed files.
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e", "package"))
from check_package_resource import parse_container  # noqa: E402

ARGS = None
MACHINE_TRIPLES = {0x14C: "i686-w64-mingw32", 0x8664: "x86_64-w64-mingw32"}
# Folders of the sources built here, as the debug files name them.
OWN_SOURCE = re.compile(r"\./(installer|programs|foundation|winsys|InstallLib|upgrade|ui)/")


class PeFile:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        data = self.data
        if data[:2] != b"MZ":
            raise AssertionError("%s is not an executable" % path)
        pe = struct.unpack("<I", data[0x3C:0x40])[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise AssertionError("%s has no PE header" % path)
        (self.machine, count, self.timestamp, symbols_at, self.symbol_count,
         optional_size, _) = struct.unpack("<HHIIIHH", data[pe + 4:pe + 24])
        optional = pe + 24
        self.entry_point = struct.unpack("<I", data[optional + 16:optional + 20])[0]
        self.image_base = (struct.unpack("<I", data[optional + 28:optional + 32])[0] if self.machine == 0x14C
                           else struct.unpack("<Q", data[optional + 24:optional + 32])[0])
        strings_at = symbols_at + 18 * self.symbol_count
        self.sections = {}
        for i in range(count):
            header = data[optional + optional_size + 40 * i:optional + optional_size + 40 * (i + 1)]
            name = header[:8].rstrip(b"\0").decode("ascii")
            if name.startswith("/"):
                start = strings_at + int(name[1:])
                name = data[start:data.index(b"\0", start)].decode("ascii")
            raw_size, raw_at = struct.unpack("<II", header[16:24])
            self.sections[name] = data[raw_at:raw_at + raw_size]

    def debug_link(self):
        """(file name, CRC-32) of the .gnu_debuglink section."""
        section = self.sections[".gnu_debuglink"]
        end = section.index(b"\0")
        crc_at = (end + 4) & ~3
        return section[:end].decode("utf-8"), struct.unpack("<I", section[crc_at:crc_at + 4])[0]


def run(*command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)


def verify_signature(path):
    command = [ARGS.osslsigncode, "verify"]
    if ARGS.ca_file:
        command += ["-CAfile", ARGS.ca_file]
    return run(*command, "-in", path)


def shipped_files():
    """The installer and every program of the package manifest, by path."""
    files = [ARGS.installer]
    with open(ARGS.manifest, encoding="utf-8") as f:
        for line in f:
            source = line.rstrip("\n").split("\t")[-1]
            if source.endswith((".exe", ".dll")):
                files.append(source)
    return files


def package_entries():
    with tempfile.TemporaryDirectory() as scratch:
        stream = os.path.join(scratch, "stream")
        subprocess.run([ARGS.packager, "resource", ARGS.installer, "BINARY", "130", stream], check=True)
        container = subprocess.run(["xz", "--format=lzma", "-d", "-c", stream], check=True,
                                   stdout=subprocess.PIPE).stdout
    return parse_container(container)


class ShippedFiles(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = shipped_files()

    def test_the_manifest_names_the_programs_of_both_platforms(self):
        machines = {PeFile(path).machine for path in self.files}
        self.assertEqual(machines, {0x14C, 0x8664})

    def test_no_debug_sections_and_no_symbols(self):
        for path in self.files:
            pe = PeFile(path)
            self.assertEqual([name for name in pe.sections if name.startswith(".debug")], [], path)
            self.assertEqual(pe.symbol_count, 0, path)

    def test_debug_link_names_the_debug_file_beside_it_with_its_checksum(self):
        for path in self.files:
            name, crc = PeFile(path).debug_link()
            self.assertEqual(name, os.path.basename(path) + ".debug", path)
            with open(os.path.join(os.path.dirname(path), name), "rb") as f:
                self.assertEqual(zlib.crc32(f.read()), crc, path)

    def test_debug_file_resolves_addresses_of_the_stripped_file(self):
        for path in self.files:
            pe = PeFile(path)
            debug = path + ".debug"
            self.assertIn(".debug_info", PeFile(debug).sections, debug)
            triple = MACHINE_TRIPLES[pe.machine]
            # The entry point of the stripped file is the runtime's start-up function in the debug file.
            entry = run(triple + "-addr2line", "-f", "-e", debug, hex(pe.image_base + pe.entry_point))
            self.assertRegex(entry.stdout.decode().splitlines()[0], r"CRTStartup", path)
            # The product's own functions come with their source lines.
            symbols = run(triple + "-nm", "-l", "--defined-only", debug).stdout.decode()
            own = [line for line in symbols.splitlines() if " T " in line and OWN_SOURCE.search(line)]
            self.assertNotEqual(own, [], path)
            address = own[0].split()[0]
            line = run(triple + "-addr2line", "-e", debug, "0x" + address).stdout.decode().strip()
            self.assertRegex(line, OWN_SOURCE.pattern + r".*:[0-9]+", path)

    def test_pe_time_stamp_is_the_build_time(self):
        for path in self.files:
            self.assertEqual(PeFile(path).timestamp, ARGS.time, path)

    def test_every_signature_verifies(self):
        for path in self.files:
            result = verify_signature(path)
            self.assertEqual(result.returncode, 0, path + "\n" + result.stdout.decode(errors="replace"))
            self.assertIn("Signature verification: ok", result.stdout.decode(errors="replace"), path)

    def test_a_changed_byte_fails_verification(self):
        with open(ARGS.installer, "rb") as f:
            data = bytearray(f.read())
        text = PeFile(ARGS.installer).sections[".text"]
        data[data.index(text) + len(text) // 2] ^= 0x01
        with tempfile.TemporaryDirectory() as scratch:
            changed = os.path.join(scratch, "changed.exe")
            with open(changed, "wb") as f:
                f.write(data)
            self.assertNotEqual(verify_signature(changed).returncode, 0)


class PackagedPrograms(unittest.TestCase):
    def test_programs_in_the_installer_are_the_signed_files(self):
        entries = [e for e in package_entries() if e["name"].endswith((".exe", ".dll"))]
        programs = shipped_files()[1:]
        self.assertEqual(len(entries), len(programs))
        with tempfile.TemporaryDirectory() as scratch:
            for entry, path in zip(entries, programs):
                with open(path, "rb") as f:
                    self.assertEqual(entry["data"], f.read(), entry["name"] + " " + path)
                extracted = os.path.join(scratch, os.path.basename(entry["name"]))
                with open(extracted, "wb") as f:
                    f.write(entry["data"])
                self.assertEqual(verify_signature(extracted).returncode, 0, entry["name"] + " " + path)


class FinishingSteps(unittest.TestCase):
    """cmake/artefact.sh on a copy of a linked, unstripped program."""

    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.file = os.path.join(scratch.name, "linked.exe")
        shutil.copyfile(ARGS.linked_program, self.file)
        self.objcopy = MACHINE_TRIPLES[PeFile(self.file).machine] + "-objcopy"

    def step(self, *args, password_file=None):
        command = ["bash", ARGS.artefact_script, args[0], self.objcopy, self.file, str(ARGS.time)]
        if args[0] == "seal":
            command += [ARGS.osslsigncode, ARGS.pkcs12, password_file or ARGS.password_file]
        return run(*command)

    def test_the_linked_program_has_debug_sections(self):
        self.assertIn(".debug_info", PeFile(self.file).sections)
        self.assertNotEqual(PeFile(self.file).symbol_count, 0)

    def test_split_leaves_a_patchable_file_and_the_debug_file(self):
        self.assertEqual(self.step("split").returncode, 0)
        stripped = PeFile(self.file)
        self.assertEqual(stripped.symbol_count, 0)
        self.assertEqual([n for n in stripped.sections if len(n) > 8 or n.startswith("/")], [])
        self.assertEqual([n for n in stripped.sections if n.startswith(".debug")], [])
        self.assertIn(".debug_info", PeFile(self.file + ".debug").sections)
        self.assertEqual(stripped.timestamp, ARGS.time)

    def test_seal_links_the_debug_file_and_signs(self):
        self.assertEqual(self.step("split").returncode, 0)
        self.assertEqual(self.step("seal").returncode, 0)
        name, crc = PeFile(self.file).debug_link()
        self.assertEqual(name, "linked.exe.debug")
        with open(self.file + ".debug", "rb") as f:
            self.assertEqual(zlib.crc32(f.read()), crc)
        self.assertEqual(verify_signature(self.file).returncode, 0)

    def test_a_failing_step_removes_the_file_so_that_it_is_linked_again(self):
        self.assertEqual(self.step("split").returncode, 0)
        with tempfile.NamedTemporaryFile("w", suffix=".txt") as wrong:
            wrong.write("not the password")
            wrong.flush()
            result = self.step("seal", password_file=wrong.name)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn(b"PKCS#12", result.stdout)
        self.assertFalse(os.path.exists(self.file))
        self.assertEqual([n for n in os.listdir(os.path.dirname(self.file)) if n != "linked.exe.debug"], [])


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True)
    parser.add_argument("--manifest", required=True)
    parser.add_argument("--packager", required=True)
    parser.add_argument("--osslsigncode", required=True)
    parser.add_argument("--ca-file", default="")
    parser.add_argument("--time", type=int, required=True)
    parser.add_argument("--artefact-script", required=True)
    parser.add_argument("--linked-program", required=True, help="a linked program that is not stripped")
    parser.add_argument("--pkcs12", required=True)
    parser.add_argument("--password-file", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
