#!/usr/bin/env python3
"""The include rules hold for src/, and the checker does catch each kind of breach."""
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import include_rules  # noqa: E402

SRC = pathlib.Path(__file__).resolve().parents[2] / "src"


class IncludeRules(unittest.TestCase):
    def test_source_tree_keeps_the_rules(self):
        self.assertEqual(include_rules.violations(SRC), [])

    def test_each_kind_of_breach_is_found(self):
        breaches = [
            ("runtime", '#include "terminal/terminal.h"'),
            ("steps", '#include "render/palette.h"'),
            ("render", '#include "capture/vga_raster.h"'),
            ("render", "#include <unistd.h>"),
            ("steps", '#include "../host/machine.h"'),
            ("runtime", '#include "local.h"'),
        ]
        for room, line in breaches:
            with self.subTest(room=room, line=line), tempfile.TemporaryDirectory() as tmp:
                src = pathlib.Path(tmp) / "src"
                for name in include_rules.RULES:
                    (src / name).mkdir(parents=True)
                (src / room / "x.cpp").write_text(line + "\n#include <vector>\n")
                found = include_rules.violations(src)
                self.assertEqual(len(found), 1, found)
                self.assertIn(line.split()[1], found[0])

    def test_allowed_includes_pass(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = pathlib.Path(tmp) / "src"
            for name in include_rules.RULES:
                (src / name).mkdir(parents=True)
            (src / "render" / "x.cpp").write_text('#include "runtime/text_screen.h"\n#include <array>\n')
            (src / "host" / "y.cpp").write_text('#include "steps/start_up.h"\n#include <unistd.h>\n')
            self.assertEqual(include_rules.violations(src), [])


if __name__ == "__main__":
    unittest.main()
