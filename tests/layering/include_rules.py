#!/usr/bin/env python3
"""Fails when a file under src/ includes a room it must not know.

The build already hides the rooms a library does not link; this check also catches what
an include path cannot: a relative include that walks into another folder, and an
operating-system header in a room that must build for any target.
"""
import pathlib
import re
import sys

# Each room, the rooms it may include, and whether headers beyond the C++ standard
# library (POSIX, libpng, ...) are allowed in it.
RULES = {
    "runtime": ({"runtime"}, False),
    "steps": ({"runtime", "steps"}, False),
    "render": ({"runtime", "render"}, False),
    "disk": ({"runtime", "disk"}, False),
    "terminal": ({"runtime", "render", "terminal"}, True),
    "capture": ({"runtime", "render", "terminal", "capture"}, True),
    "host": ({"runtime", "steps", "render", "disk", "terminal", "host"}, True),
    "output": ({"runtime", "steps", "render", "disk", "terminal", "capture", "host", "output"},
               True),
}

STANDARD_HEADERS = set("""
algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv chrono cinttypes
climits clocale cmath compare complex concepts condition_variable cstddef cstdint cstdio
cstdlib cstring ctime cwchar cwctype deque exception execution expected filesystem format
forward_list fstream functional initializer_list iomanip ios iosfwd iostream istream iterator
limits list locale map memory memory_resource mutex new numbers numeric optional ostream
queue random ranges ratio regex scoped_allocator set shared_mutex source_location span
sstream stack stdexcept stop_token streambuf string string_view system_error thread tuple
type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant vector
version
""".split())

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def violations(src):
    found = []
    for room, (allowed, system) in RULES.items():
        for path in sorted((src / room).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                closing = '"' if kind == '"' else ">"
                where = f"{path.relative_to(src.parent)}: #include {kind}{name}{closing}"
                if kind == '"':
                    first = name.split("/")[0]
                    if "/" not in name or first not in allowed:
                        found.append(f"{where}: {room}/ may include only {sorted(allowed)}")
                elif not system and name not in STANDARD_HEADERS:
                    found.append(f"{where}: {room}/ may include only the C++ standard library")
    return found


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    missing = [room for room in RULES if not (src / room).is_dir()]
    if missing:
        print(f"no such rooms under {src}: {missing}")
        return 1
    found = violations(src)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
