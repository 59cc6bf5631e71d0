#!/usr/bin/env python3
"""Checks the Ansible examples of docs/deploy/ansible with the tools they are for, offline.

Each playbook passes `ansible-playbook --syntax-check` and `ansible-lint --offline` (no collection installs,
no update checks). ansible-lint cannot load the Windows modules (they are PowerShell) to check their
options, so every option a task gives is also looked up in the module's own documentation in the installed
collection. A broken copy of a playbook must fail each check, so that a check that passes everything is seen.
"""
import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import yaml

ARGS = None


def tool_env(home):
    env = dict(os.environ)
    env.update({"HOME": home, "XDG_CACHE_HOME": os.path.join(home, "cache"), "ANSIBLE_HOME": home,
                "ANSIBLE_LOCAL_TEMP": os.path.join(home, "tmp"), "ANSIBLE_NOCOLOR": "1", "NO_COLOR": "1",
                "ANSIBLE_LINT_SKIP_VERSION_CHECK": "1"})
    return env


def run(command, cwd, home):
    return subprocess.run(command, cwd=cwd, env=tool_env(home), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)


def module_options(fqcn):
    """The documented options of a module of an installed collection (namespace.collection.module)."""
    namespace, collection, module = fqcn.split(".")
    for root in ARGS.collections:
        path = os.path.join(root, "ansible_collections", namespace, collection, "plugins", "modules", module + ".py")
        if os.path.exists(path):
            break
    else:
        raise AssertionError("module %s is not installed" % fqcn)
    with open(path, encoding="utf-8") as f:
        source = f.read()
    start = source.index("DOCUMENTATION")
    text = source[source.index("'''", start) + 3:]
    text = text[:text.index("'''")] if "'''" in text else text
    documentation = yaml.safe_load(text)
    return set(documentation.get("options", {}))


def unknown_options(playbook_path):
    with open(playbook_path, encoding="utf-8") as f:
        plays = yaml.safe_load(f)
    unknown = []
    for play in plays:
        for task in play.get("tasks", []):
            for key, value in task.items():
                if key.count(".") == 2:
                    options = module_options(key)
                    for option in (value or {}):
                        if option not in options:
                            unknown.append("%s: %s" % (key, option))
    return unknown


class AnsibleExamples(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tn-ansible-")
        cls.playbooks = sorted(glob.glob(os.path.join(ARGS.source, "docs", "deploy", "ansible", "*.yml")))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def copy(self, source, name=None, replace=None):
        folder = tempfile.mkdtemp(dir=self.work)
        target = os.path.join(folder, name or os.path.basename(source))
        with open(source, encoding="utf-8") as f:
            text = f.read()
        if replace:
            self.assertIn(replace[0], text)
            text = text.replace(replace[0], replace[1], 1)
        with open(target, "w", encoding="utf-8") as f:
            f.write(text)
        return folder, os.path.basename(target)

    def syntax_check(self, folder, name):
        return run(["ansible-playbook", "--syntax-check", "-i", "localhost,", name], folder, folder)

    def lint(self, folder, name):
        return run(["ansible-lint", "--offline", "--nocolor", name], folder, folder)

    def test_the_installation_and_the_removal_are_there(self):
        names = [os.path.basename(p) for p in self.playbooks]
        self.assertEqual(names, ["tandrel-sshserver-remove.yml", "tandrel-sshserver.yml"])

    def test_each_playbook_passes_the_syntax_check_and_the_linter(self):
        for playbook in self.playbooks:
            folder, name = self.copy(playbook)
            checked = self.syntax_check(folder, name)
            self.assertEqual(checked.returncode, 0, checked.stdout.decode(errors="replace"))
            linted = self.lint(folder, name)
            self.assertEqual(linted.returncode, 0, linted.stdout.decode(errors="replace"))

    def test_each_task_gives_only_options_its_module_documents(self):
        for playbook in self.playbooks:
            self.assertEqual(unknown_options(playbook), [], playbook)

    def test_the_removal_uses_the_quiet_uninstallation_and_its_codes(self):
        with open(self.playbooks[0], encoding="utf-8") as f:
            tasks = yaml.safe_load(f)[0]["tasks"]
        package = tasks[0]["ansible.windows.win_package"]
        self.assertEqual(package["state"], "absent")
        self.assertEqual(package["product_id"], "Tandrel SSH Server")
        self.assertEqual(package["arguments"], "-unat")
        self.assertEqual(package["expected_return_code"], [0, 3010])

    def test_broken_copies_fail_each_check(self):
        install = self.playbooks[1]
        folder, name = self.copy(install, replace=("  tasks:\n", "  tasks\n"))
        self.assertNotEqual(self.syntax_check(folder, name).returncode, 0)
        folder, name = self.copy(install, replace=("- name: Tandrel SSH Server\n", "- hosts: all\n  name: x\n"))
        self.assertNotEqual(self.lint(folder, name).returncode, 0, "a duplicated key is a lint failure")
        folder, name = self.copy(install, replace=("state: present", "statee: present"))
        self.assertEqual(unknown_options(os.path.join(folder, name))[0], "ansible.windows.win_package: statee")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    parser.add_argument("--collections", nargs="+", default=["/usr/lib/python3/dist-packages"])
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest)
