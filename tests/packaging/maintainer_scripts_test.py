"""The package's postinst and postrm: udev is told of the rule where it runs, and nothing
fails where it does not. A stand-in udevadm on an otherwise empty PATH records what it is
asked and answers as the case says."""

import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPTS = sys.argv.pop(1)  # the folder with the built postinst and postrm
RULE = sys.argv.pop(1)     # the udev rule, whose identities the scripts must trigger

FAKE_UDEVADM = """#!/bin/sh
echo "$*" >> "$UDEVADM_LOG"
case "$*" in
    "control --timeout=5 --ping") exit "${PING_STATUS:-0}" ;;
    "control --timeout=5 --reload") exit "${RELOAD_STATUS:-0}" ;;
    trigger*) exit "${TRIGGER_STATUS:-0}" ;;
esac
exit 0
"""

FAKE_ISCHROOT = """#!/bin/sh
exit "${CHROOT_STATUS:-1}"
"""


def rule_identities():
    with open(RULE, encoding="utf-8") as rule:
        return re.findall(r'idVendor\}=="([0-9a-f]{4})".*idProduct\}=="([0-9a-f]{4})"',
                          rule.read())


def write_program(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as program:
        program.write(text)
    os.chmod(path, stat.S_IRWXU)


class MaintainerScriptsTest(unittest.TestCase):
    def run_script(self, script, action, udevadm=True, **answers):
        with tempfile.TemporaryDirectory() as folder:
            write_program(folder, "ischroot", FAKE_ISCHROOT)
            if udevadm:
                write_program(folder, "udevadm", FAKE_UDEVADM)
            log = os.path.join(folder, "udevadm.log")
            env = {"PATH": folder, "UDEVADM_LOG": log}
            env.update({name: str(value) for name, value in answers.items()})
            result = subprocess.run(["/bin/sh", os.path.join(SCRIPTS, script), action],
                                    env=env, capture_output=True, text=True, check=False)
            self.assertEqual(result.returncode, 0, result.stderr)
            if not os.path.exists(log):
                return []
            with open(log, encoding="utf-8") as calls:
                return calls.read().splitlines()

    def expected_calls(self):
        triggers = [f"trigger --action=change --subsystem-match=usb "
                    f"--attr-match=idVendor={vendor} --attr-match=idProduct={product}"
                    for vendor, product in rule_identities()]
        return ["control --timeout=5 --ping", "control --timeout=5 --reload"] + triggers

    def test_the_rule_is_read_again_and_applied_to_every_identity(self):
        self.assertEqual(len(rule_identities()), 4)
        for script, action in [("postinst", "configure"), ("postinst", "abort-upgrade"),
                               ("postinst", "abort-remove"), ("postrm", "remove"),
                               ("postrm", "abort-install")]:
            with self.subTest(script=script, action=action):
                self.assertEqual(self.run_script(script, action), self.expected_calls())

    def test_actions_that_leave_the_rule_as_it_was_tell_udev_nothing(self):
        for script, action in [("postrm", "purge"), ("postrm", "upgrade"),
                               ("postrm", "disappear"), ("postrm", "failed-upgrade")]:
            with self.subTest(script=script, action=action):
                self.assertEqual(self.run_script(script, action), [])

    def test_nothing_fails_where_udev_does_not_run(self):
        for script, action in [("postinst", "configure"), ("postrm", "remove")]:
            with self.subTest(script=script, case="no udevadm"):
                self.assertEqual(self.run_script(script, action, udevadm=False), [])
            with self.subTest(script=script, case="a chroot"):
                self.assertEqual(self.run_script(script, action, CHROOT_STATUS=0), [])
            with self.subTest(script=script, case="no daemon"):
                self.assertEqual(self.run_script(script, action, PING_STATUS=1),
                                 ["control --timeout=5 --ping"])

    def test_a_failing_udev_does_not_fail_the_install(self):
        calls = self.run_script("postinst", "configure", RELOAD_STATUS=1)
        self.assertEqual(calls, ["control --timeout=5 --ping", "control --timeout=5 --reload"])
        calls = self.run_script("postinst", "configure", TRIGGER_STATUS=1)
        self.assertEqual(calls, self.expected_calls())


if __name__ == "__main__":
    unittest.main()
