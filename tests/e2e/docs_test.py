"""--help, the manual page and the README name the same options."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
INTRO = harness.INTRO
OPTION = re.compile(r"(?<![\w-])(-C|--[a-z][a-z-]*[a-z])")


def options(text):
    return set(OPTION.findall(text))


class DocsTest(unittest.TestCase):
    def test_help_manual_and_readme_agree_on_the_options(self):
        help_text = subprocess.run([INTRO, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        with open(os.path.join(ROOT, "docs", "intro.1"), encoding="utf-8") as f:
            manual = f.read().replace("\\-", "-")
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        in_help = options(help_text)
        self.assertIn("--record", in_help)
        self.assertIn("--font", in_help)
        self.assertEqual(options(manual), in_help)
        table = "\n".join(line for line in readme.splitlines() if line.startswith("| `-"))
        self.assertEqual(options(table), in_help)

    def test_manual_page_tells_the_version_the_program_tells(self):
        version = subprocess.run([INTRO, "--version"], capture_output=True, text=True,
                                 check=True).stdout.strip()
        with open(os.path.join(ROOT, "docs", "intro.1"), encoding="utf-8") as f:
            heading = f.readline()
        self.assertIn(f'"{version}"', heading)

    def test_the_tools_manual_page_and_help_agree_on_the_options(self):
        tool = os.path.join(os.path.dirname(os.path.abspath(INTRO)), "intro-module")
        help_text = subprocess.run([tool, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        with open(os.path.join(ROOT, "docs", "intro-module.1"), encoding="utf-8") as f:
            manual = f.read().replace("\\-", "-")
        self.assertIn("--signature", options(help_text))
        # Its examples run intro -C on the packed module.
        self.assertEqual(options(manual) - {"-C"}, options(help_text))

    def test_the_gallerys_help_manual_page_and_readme_agree_on_the_options(self):
        gallery = os.path.join(os.path.dirname(os.path.abspath(INTRO)), "intro-gallery")
        if not os.path.exists(gallery):
            self.skipTest("intro-gallery is not built (it needs libpng and nettle)")
        help_text = subprocess.run([gallery, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        with open(os.path.join(ROOT, "docs", "intro-gallery.1"), encoding="utf-8") as f:
            manual = f.read().replace("\\-", "-")
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        section = readme[readme.index("## A gallery"):]
        section = section[:section.index("\n## ", 1)]
        # Its list of options; the prose around it names the intro's too.
        listed = "\n".join(line for line in section.splitlines() if line.startswith(("- `-", "  ")))
        in_help = options(help_text)
        self.assertIn("--disk-memory", in_help)
        self.assertEqual(options(manual), in_help)
        self.assertEqual(options(listed) | {"--instant", "--headless", "--no-handover"}, in_help)
        version = subprocess.run([gallery, "--version"], capture_output=True, text=True,
                                 check=True).stdout.split()[-1]
        self.assertIn(f'"intro {version}"', manual.splitlines()[0])

    def test_the_colour_rule_is_told_beside_colors_in_all_three(self):
        help_text = subprocess.run([INTRO, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        with open(os.path.join(ROOT, "docs", "intro.1"), encoding="utf-8") as f:
            manual = re.sub(r"\n\.[A-Z]+ ?", " ", f.read().replace("\\-", "-"))
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name, text, anchor in (("--help", help_text, "--colors DEPTH"),
                                   ("intro.1", manual, '--colors " DEPTH"'),
                                   ("README", readme, "| `--colors DEPTH`")):
            start = text.index(anchor)
            rule = " ".join(text[start:start + 900].split())
            for word in ("truecolor", "24bit", "direct", "linux", "brown", "xterm"):
                self.assertIn(word, rule, f"{name}: the --colors default names {word}")

    def test_help_manual_and_readme_name_the_same_file_endings(self):
        help_text = subprocess.run([INTRO, "--help"], capture_output=True, text=True,
                                   check=True).stdout
        with open(os.path.join(ROOT, "docs", "intro.1"), encoding="utf-8") as f:
            manual = f.read().replace("\\-", "-").replace("\\fB", "").replace("\\fR", "")
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        for name, text in (("--help", help_text), ("intro.1", manual), ("README.md", readme)):
            for ending in (".bin", ".ans", ".html", ".png", ".txt", ".cast", ".gif"):
                self.assertIn(ending, text, f"{name} names {ending}")
            self.assertNotIn("any other name", text, f"{name}: no format for any other name")
            self.assertIn("2 s", text.replace("2 seconds", "2 s"),
                          f"{name}: the final screen's hold in a recording")


if __name__ == "__main__":
    sys.exit(unittest.main())
