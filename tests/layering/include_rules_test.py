#!/usr/bin/env python3
"""The source tree and the code map keep the build's room table, and the checker does catch
each kind of breach. INTRO_ROOMS names the build's rooms.json."""
import os
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import include_rules  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]

# A small table of the same shape as the build's.
TABLE = {
    "runtime": {"dir": "src/runtime", "pure": True, "depends": []},
    "steps": {"dir": "src/steps", "pure": True, "depends": ["runtime"]},
    "render": {"dir": "src/render", "pure": True, "depends": ["runtime"]},
    "terminal": {"dir": "src/terminal", "pure": False, "depends": ["runtime", "render"]},
    "host": {"dir": "src/host", "pure": False, "depends": ["steps", "terminal"]},
    "tools": {"dir": "tools", "pure": False, "depends": ["host"]},
}


def tree(tmp):
    root = pathlib.Path(tmp)
    for facts in TABLE.values():
        (root / facts["dir"]).mkdir(parents=True, exist_ok=True)
    return root


class IncludeRules(unittest.TestCase):
    def test_source_tree_and_code_map_keep_the_build_table(self):
        rooms = include_rules.load_rooms(os.environ["INTRO_ROOMS"])
        self.assertEqual(include_rules.violations(ROOT, rooms), [])
        code_map = (ROOT / "docs" / "code-map.md").read_text(encoding="utf-8")
        self.assertEqual(include_rules.code_map_mismatches(code_map, rooms), [])

    def test_each_kind_of_breach_is_found(self):
        breaches = [
            ("src/runtime", '#include "terminal/terminal.h"'),
            ("src/render", "#include <unistd.h>"),
            ("src/steps", '#include "../host/machine.h"'),
            ("src/runtime", '#include "local.h"'),
            # reached only through host/, so not named by tools/
            ("tools", '#include "terminal/terminal.h"'),
        ]
        for folder, line in breaches:
            with self.subTest(folder=folder, line=line), tempfile.TemporaryDirectory() as tmp:
                root = tree(tmp)
                (root / folder / "x.h").write_text(line + "\n#include <vector>\n")
                found = include_rules.violations(root, TABLE)
                self.assertEqual(len(found), 1, found)
                self.assertIn(line.split()[1], found[0])

    def test_allowed_includes_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            root = tree(tmp)
            (root / "src/render/x.cpp").write_text('#include "runtime/text_screen.h"\n#include <array>\n')
            (root / "src/host/y.cpp").write_text('#include "steps/start_up.h"\n#include <unistd.h>\n')
            (root / "tools/z.cpp").write_text('#include "host/machine.h"\n#include "tools/z.h"\n')
            self.assertEqual(include_rules.violations(root, TABLE), [])

    def test_code_map_rows_are_held_to_the_table(self):
        table = {"render": TABLE["render"], "terminal": TABLE["terminal"]}
        good = ("| `src/render/` | bytes | `runtime/`, the C++ standard library |\n"
                "| `src/terminal/` | the terminal | `runtime/`, `render/`, POSIX |\n")
        self.assertEqual(include_rules.code_map_mismatches(good, table), [])
        wrong = [
            good.replace("`runtime/`, the C++", "`runtime/`, `terminal/`, the C++"),
            good.replace("`runtime/`, `render/`, POSIX", "`render/`, POSIX"),
            good.replace("the C++ standard library", "POSIX"),
            good.splitlines(keepends=True)[0],
        ]
        for text in wrong:
            with self.subTest(text=text):
                self.assertEqual(len(include_rules.code_map_mismatches(text, table)), 1)


if __name__ == "__main__":
    unittest.main()
