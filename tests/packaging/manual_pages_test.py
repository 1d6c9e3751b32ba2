"""Every program's manual page says what its --help says: each option, command, board of
--simulate, register field and exit status that the help lists appears in the page as built."""

import re
import subprocess
import sys
import unittest

# Pairs of a built program and its built manual page.
PAGES = list(zip(sys.argv[1::2], sys.argv[2::2]))
del sys.argv[1:]

# An option stands after a space, a bracket, a bar or a comma.
OPTION = re.compile(r"(?:^|(?<=[\s\[|,]))(--?[a-z][a-z0-9-]*)", re.M)
# A command opens a line with two spaces before it, a board of --simulate one with 24.
COMMAND = re.compile(r"^  ([a-z][a-z0-9-]*)(?= |$)", re.M)
BOARD = re.compile(r"^ {24}([a-z][a-z-]*)  ", re.M)
EXIT_STATUS = re.compile(r"^  ([0-9])  ", re.M)


def help_items(text):
    items = set(OPTION.findall(text)) | set(COMMAND.findall(text)) | set(BOARD.findall(text))
    fields = re.search(r"^Fields:\n(.*?)\n\n", text, re.S | re.M)
    if fields:
        items |= set(fields.group(1).split())
    return items


def plain_page(page):
    """The page's text without troff's escapes for hyphens, fonts and fixed spaces."""
    text = page.replace("\\-", "-").replace("\\~", " ")
    return re.sub(r"\\f[BIRP]", "", text)


class ManualPagesTest(unittest.TestCase):
    def test_each_page_describes_everything_its_help_lists(self):
        self.assertTrue(PAGES)
        for program, page_path in PAGES:
            with self.subTest(program=program):
                usage = subprocess.run([program, "--help"], capture_output=True, text=True,
                                       check=True).stdout
                with open(page_path, encoding="utf-8") as page_file:
                    page = plain_page(page_file.read())
                items = help_items(usage)
                self.assertIn("--version", items)
                for item in sorted(items):
                    named = re.search(r"(?<![\w-])" + re.escape(item) + r"(?![\w-])", page)
                    self.assertTrue(named, f"{page_path} says nothing of {item}")
                exit_section = page.split(".SH EXIT STATUS", 1)[-1].split(".SH", 1)[0]
                for status in EXIT_STATUS.findall(usage):
                    self.assertIn(f"\n.B {status}\n", exit_section,
                                  f"{page_path} says nothing of exit status {status}")


if __name__ == "__main__":
    unittest.main()
