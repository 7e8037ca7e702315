"""Skips for want of an optional part, recorded so that a test run ends with the list of
what it skipped and the Debian package that brings it.

Each skip is one JSON line in the folder INTRO_SKIPPED names (CTest sets it; the build's
CTestCustom.cmake empties it before a run and lists it after, by running this file). The
package must be a line of dist/optional-packages, the one list of optional packages, so a
skip never names a package the README's install line does not install. The unit tests
write the same lines (tests/support/skips.h).

    python3 skips.py REPORT_FOLDER [NOT_BUILT_FILE]   prints the list of one run"""

import json
import os
import shutil
import sys
import unittest
from collections import defaultdict

PACKAGES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist",
                        "optional-packages")


def optional_packages():
    """The package names of dist/optional-packages."""
    with open(PACKAGES, encoding="utf-8") as lines:
        return {line.split()[0] for line in lines if line.strip() and not line.startswith("#")}


def record(package, reason, case=""):
    """Adds one skip to the run's list; returns the reason as a test shows it."""
    if package not in optional_packages():
        raise AssertionError(f"{package} is not in dist/optional-packages")
    folder = os.environ.get("INTRO_SKIPPED")
    if folder:
        os.makedirs(folder, exist_ok=True)
        test = os.environ.get("INTRO_TEST_NAME", os.path.basename(sys.argv[0]))
        line = json.dumps({"test": test, "case": case, "reason": reason, "package": package})
        with open(os.path.join(folder, f"{test}-{os.getpid()}.jsonl"), "a",
                  encoding="utf-8") as out:
            out.write(line + "\n")
    return f"{reason} (Debian: {package})"


def skip(test, package, reason):
    """Skips the unittest case `test`: `reason` is missing, which `package` brings."""
    raise unittest.SkipTest(record(package, reason, test.id()))


def need_tools(test, package, *tools):
    """Skips `test` unless every one of `tools` is on the PATH."""
    missing = [tool for tool in tools if not shutil.which(tool)]
    if missing:
        skip(test, package, f"no {', '.join(missing)}")


# What the intro says where it refuses an output for want of an optional part, and the
# part (in the build's table) or the package and the reason.
REFUSALS = (
    (b"no PNG support", "PNG"),
    (b"no GIF support", "GIF"),
    (b"cannot read gzip-compressed files", "ZLIB"),
    (b"no 8x16 console font found", ("console-setup-linux", "no 8x16 console font")),
)


def refusal(output):
    """The package and the reason where the intro's `output` (bytes) refuses an output file
    for want of an optional part, else None."""
    for words, why in REFUSALS:
        if words in output:
            if isinstance(why, tuple):
                return why
            entry = parts().get(why, {"package": PART_PACKAGES[why], "brings": why})
            return entry["package"], f"built without {entry['brings']}"
    return None


# The packages of the parts, where the build's table is not at hand (outside CTest).
PART_PACKAGES = {"PNG": "libpng-dev", "GIF": "libgif-dev", "ZLIB": "zlib1g-dev"}


def skip_if_refused(test, output):
    """Skips `test` where the intro's `output` (bytes) refuses an output file for want of
    an optional part, with the intro's own words."""
    refused = refusal(output)
    if refused:
        skip(test, *refused)


def parts():
    """The optional parts of the build (optional-parts.json in the build folder)."""
    path = os.environ.get("INTRO_PARTS")
    if not path:
        return {}
    with open(path, encoding="utf-8") as table:
        return json.load(table)


def has_part(part):
    """Whether the build has the optional part (true outside CTest, where nothing says)."""
    entry = parts().get(part)
    return entry is None or entry["built"]


def need_part(test, part):
    """Skips `test` unless the build has the optional part `part` (PNG, ARCHIVES, ...)."""
    if not has_part(part):
        entry = parts()[part]
        skip(test, entry["package"], f"built without {entry['brings']}")


def cases_need_part(test, part):
    """Whether the build has `part`; where not, the cases of `test` that need it are
    recorded as skipped while the others run."""
    if has_part(part):
        return True
    entry = parts()[part]
    record(entry["package"], f"built without {entry['brings']}", test.id())
    return False


def cases_need_tool(test, package, tool):
    """Whether `tool` is on the PATH; where not, the cases of `test` that need it are
    recorded as skipped while the others run."""
    if shutil.which(tool):
        return True
    record(package, f"no {tool}", test.id())
    return False


def _read(path):
    with open(path, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def report(folder, not_built=None):
    """The lines of one run: one for each reason and package, with the tests it cost and
    how many of their cases."""
    entries = []
    if not_built and os.path.exists(not_built):
        entries += _read(not_built)
    if os.path.isdir(folder):
        for name in sorted(os.listdir(folder)):
            entries += _read(os.path.join(folder, name))
    cases = defaultdict(lambda: defaultdict(set))
    for entry in entries:
        cases[(entry["package"], entry["reason"])][entry["test"]].add(entry["case"])
    lines = []
    for (package, reason), tests in sorted(cases.items()):
        where = []
        for test, of in sorted(tests.items()):
            count = len(of - {""})
            where.append(f"{test} ({count} case{'s' if count != 1 else ''})" if count else test)
        lines.append(f"  {', '.join(where)}: {reason} (Debian: {package})")
    return lines


if __name__ == "__main__":
    found = report(*sys.argv[1:3])
    if found:
        print("Skipped for want of an optional part (dist/optional-packages has them all):")
        print("\n".join(found))
