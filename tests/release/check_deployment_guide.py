#!/usr/bin/env python3
"""Checks the deployment guide and its examples against the built installer.

The exit codes come from the installer itself (-help-codes, run under Wine). Every code of the guide's
tables and of the example manifests must be one it prints, with the same meaning; every code it prints must
be in the guide; the groups of the guide and the responses of the manifests must agree. The package-manager
manifests are validated against the official schemas.
"""
import argparse
import functools
import json
import os
import re
import subprocess
import sys
import unittest

import jsonschema
import yaml

ARGS = None
HELP_CODE_LINE = re.compile(r"^ *(\d+)(?:-(\d+))? (.+)$")
GROUPS = ("success", "success, restart recommended", "restart required to finish", "retryable failure",
          "failure needing a person")
WARNING_RANGE = range(1, 64)
RESTART_RECOMMENDED_BIT = 16
RESTART_REQUIRED = 300


@functools.lru_cache(maxsize=None)
def help_codes():
    """{code text ("0", "1-63", "101"): meaning} as the installer prints them."""
    env = dict(os.environ, WINEDEBUG="-all", WINEDLLOVERRIDES="winemenubuilder.exe=d")
    result = subprocess.run(["wine", ARGS.installer, "-help-codes"], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env, timeout=120)
    if result.returncode != 201:
        raise AssertionError("-help-codes ended with %d: %r" % (result.returncode, result.stderr))
    codes = {}
    for line in result.stdout.decode("ascii").split("\r\n"):
        match = HELP_CODE_LINE.match(line)
        if match:
            codes[match.group(1) + ("-" + match.group(2) if match.group(2) else "")] = match.group(3)
    return codes


def markdown_tables(text):
    """Every table as (header cells, rows of cells)."""
    tables, current = [], None
    for line in text.splitlines():
        if line.startswith("|"):
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if current is None:
                current = (cells, [])
                tables.append(current)
            elif not all(re.fullmatch(r":?-+:?", c) for c in cells):
                current[1].append(cells)
        else:
            current = None
    return tables


def table_with_header(tables, *header):
    found = [rows for cells, rows in tables if tuple(c.split(" (")[0] for c in cells) == header]
    if len(found) != 1:
        raise AssertionError("expected one table headed %s, found %d" % (header, len(found)))
    return found[0]


def numbers_in(text):
    return [int(n) for n in re.findall(r"\b\d+\b", text)]


def is_restart_recommended(code):
    return code in WARNING_RANGE and code & RESTART_RECOMMENDED_BIT != 0


def is_printed(code, printed):
    """A code the installer can end with: one it lists, or a combination of warnings."""
    return str(code) in printed or code in WARNING_RANGE


def read(*parts):
    with open(os.path.join(ARGS.source, *parts), encoding="utf-8") as f:
        return f.read()


class DeploymentGuide(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.printed = help_codes()
        tables = markdown_tables(read("docs", "deployment.md"))
        cls.code_rows = table_with_header(tables, "code", "meaning", "group")
        cls.group_rows = table_with_header(tables, "group", "codes", "what to do")
        cls.groups = {row[0]: row[2].split(" (")[0] for row in cls.code_rows}

    def test_the_installer_prints_the_codes(self):
        self.assertEqual(self.printed.get("300"), "Windows restart is required before completing installation.")

    def test_every_code_of_the_guide_is_printed_with_its_meaning(self):
        for code, meaning, _ in self.code_rows:
            self.assertIn(code.strip("`"), self.printed, code)
            self.assertEqual(meaning, self.printed[code.strip("`")], code)

    def test_every_printed_code_is_in_the_guide(self):
        self.assertEqual(sorted(self.printed), sorted(row[0] for row in self.code_rows))

    def test_every_code_has_one_of_the_groups(self):
        for code, group in self.groups.items():
            self.assertIn(group, GROUPS, code)

    def test_group_summary_names_printed_codes_of_its_group(self):
        summary = {row[0]: row[1] for row in self.group_rows}
        self.assertEqual(sorted(summary), sorted(GROUPS))
        for group, codes in summary.items():
            for code in numbers_in(codes):
                self.assertTrue(is_printed(code, self.printed), "%s in %s" % (code, group))
        for group in ("restart required to finish", "retryable failure"):
            listed = sorted(numbers_in(summary[group]))
            self.assertEqual(listed, sorted(int(c) for c, g in self.groups.items() if g == group), group)
        self.assertEqual(numbers_in(summary["restart required to finish"]), [RESTART_REQUIRED])
        combinations = re.search(r"\(([^)]*)\)", summary["success, restart recommended"]).group(1)
        self.assertEqual([c for c in numbers_in(combinations) if not is_restart_recommended(c)], [])


class WingetManifest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        folder = os.path.join(ARGS.source, "docs", "deploy", "winget")
        cls.manifests = {}
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                document = yaml.safe_load(f)
            cls.manifests[document["ManifestType"]] = document
        cls.printed = help_codes()

    def schema(self, manifest_type):
        with open(os.path.join(ARGS.schemas, "manifest.%s.1.6.0.json" % manifest_type), encoding="utf-8") as f:
            return json.load(f)

    def schema_errors(self, document):
        schema = self.schema(document["ManifestType"])
        errors = []
        for validator in (jsonschema.validators.validator_for(schema), jsonschema.Draft202012Validator):
            validator.check_schema(schema)
            errors += ["%s: %s" % (validator.__name__, e.message) for e in validator(schema).iter_errors(document)]
        return errors

    def test_the_three_manifests_are_valid(self):
        self.assertEqual(sorted(self.manifests), ["defaultLocale", "installer", "version"])
        for document in self.manifests.values():
            self.assertEqual(self.schema_errors(document), [], document["ManifestType"])

    def test_the_schema_rejects_a_broken_manifest(self):
        broken = dict(self.manifests["installer"], InstallerType="setup", InstallerSuccessCodes=[0])
        self.assertEqual(len(self.schema_errors(broken)), 4)

    def test_manifests_describe_one_package(self):
        for document in self.manifests.values():
            self.assertEqual((document["PackageIdentifier"], document["PackageVersion"]), ("Tandrel.SshServer", "6.31"))

    def test_installer_is_a_silent_exe_with_the_uninstall_entry_as_product_code(self):
        installer = self.manifests["installer"]
        self.assertEqual(installer["InstallerType"], "exe")
        for switch in ("Silent", "SilentWithProgress"):
            self.assertIn("-acceptEULA", installer["InstallerSwitches"][switch].split())
        self.assertEqual(installer["AppsAndFeaturesEntries"][0]["ProductCode"], "Tandrel SSH Server")
        self.assertEqual(installer["Installers"][0]["ProductCode"], "Tandrel SSH Server")

    def test_codes_are_printed_and_responses_match_their_groups(self):
        installer = self.manifests["installer"]
        for code in installer["InstallerSuccessCodes"]:
            self.assertIn(code, WARNING_RANGE)
            self.assertFalse(is_restart_recommended(code), code)
        for entry in installer["ExpectedReturnCodes"]:
            code, response = entry["InstallerReturnCode"], entry["ReturnResponse"]
            self.assertTrue(is_printed(code, self.printed), code)
            self.assertEqual(response == "rebootRequiredToFinish", is_restart_recommended(code), code)
            self.assertEqual(response == "rebootRequiredForInstall", code == RESTART_REQUIRED, code)
            if code not in WARNING_RANGE:
                self.assertGreater(code, 99)


class OtherTools(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.printed = help_codes()

    def test_chocolatey_valid_exit_codes_are_the_successes(self):
        script = read("docs", "deploy", "chocolatey", "tools", "chocolateyInstall.ps1")
        match = re.search(r"validExitCodes\s*=\s*@\(([^)]*)\)", script)
        codes = []
        for part in match.group(1).split(","):
            bounds = [int(n) for n in part.strip().split("..")]
            codes += range(bounds[0], bounds[-1] + 1)
        self.assertEqual(sorted(codes), list(range(0, 64)))
        self.assertIn("'-acceptEULA -defaultSite", script)

    def test_ansible_task_accepts_successes_and_the_restart_code(self):
        with open(os.path.join(ARGS.source, "docs", "deploy", "ansible", "tandrel-sshserver.yml"),
                  encoding="utf-8") as f:
            play = yaml.safe_load(f)[0]
        packages = [t["ansible.windows.win_package"] for t in play["tasks"] if "ansible.windows.win_package" in t]
        self.assertEqual(packages[0]["product_id"], "Tandrel SSH Server")
        for package in packages:
            self.assertIn("-acceptEULA", package["arguments"].split())
            for code in package["expected_return_code"]:
                self.assertTrue(code == 0 or is_printed(code, self.printed), code)
                self.assertTrue(code in WARNING_RANGE or code in (0, RESTART_REQUIRED), code)
        self.assertIn(RESTART_REQUIRED, packages[0]["expected_return_code"])


def uninstaller_codes():
    """{name: code} of the uninstaller's codes for deployment tools, as the program defines them."""
    text = read("programs", "uninst", "ToolExitCode.h")
    return {name: int(code) for name, code in re.findall(r"constexpr DWORD (\w+) = (\d+);", text)}


class Uninstallation(unittest.TestCase):
    """The quiet uninstallation's codes and the entry's publisher, as the guide and the examples give them."""

    @classmethod
    def setUpClass(cls):
        tables = markdown_tables(read("docs", "deployment.md"))
        cls.rows = table_with_header(tables, "uninstaller code", "outcome", "what to do")
        cls.codes = uninstaller_codes()

    def test_the_guide_lists_exactly_the_uninstallers_codes(self):
        self.assertEqual(sorted(int(row[0]) for row in self.rows), sorted(self.codes.values()))

    def test_the_examples_accept_only_removal_and_absence(self):
        accepted = {self.codes["Removed"], self.codes["RemovedRestartFinishes"], self.codes["NoSuchSite"]}
        script = read("docs", "deploy", "chocolatey", "tools", "chocolateyUninstall.ps1")
        listed = re.search(r"validExitCodes\s*=\s*@\(([^)]*)\)", script).group(1)
        self.assertEqual({int(c) for c in listed.split(",")}, accepted)
        self.assertIn('"`"$keyName`" -unat"', script)
        with open(os.path.join(ARGS.source, "docs", "deploy", "ansible", "tandrel-sshserver-remove.yml"),
                  encoding="utf-8") as f:
            package = yaml.safe_load(f)[0]["tasks"][0]["ansible.windows.win_package"]
        self.assertTrue(set(package["expected_return_code"]) <= accepted)
        self.assertEqual(package["state"], "absent")

    def test_the_entry_names_the_manifests_publisher(self):
        product = read("core", "ProductInfo.h")
        publisher = re.search(r'ProductPublisher = L"([^"]*)"', product).group(1)
        locale = yaml.safe_load(read("docs", "deploy", "winget", "Tandrel.SshServer.locale.en-US.yaml"))
        installer = yaml.safe_load(read("docs", "deploy", "winget", "Tandrel.SshServer.installer.yaml"))
        self.assertEqual(locale["Publisher"], publisher)
        self.assertEqual(installer["AppsAndFeaturesEntries"][0]["Publisher"], publisher)
        self.assertEqual(installer["AppsAndFeaturesEntries"][0]["DisplayVersion"], "6.31")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--installer", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--schemas", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
