#!/usr/bin/env python3
"""What the compiler cannot see of the room table, checked on the source itself.

The table of rooms is written once, in CMake (cmake/rooms.cmake), and the build writes it
out as rooms.json. The build already rejects an include of a room that a library does not
link, and every header that does not compile on its own. This check adds what an include
path cannot show: a relative include that walks into another folder, an include of a room
reached only through another one (a room names every room it includes), an
operating-system header in a pure room, and a code map whose table says otherwise.

    include_rules.py BUILD/rooms.json SOURCE_DIR [--code-map docs/code-map.md]
"""
import json
import pathlib
import re
import sys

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


def load_rooms(path):
    """name -> {"dir": folder, "pure": bool, "depends": [names]} as the build wrote it."""
    return json.loads(pathlib.Path(path).read_text(encoding="utf-8"))


def violations(root, rooms):
    found = []
    for room, facts in rooms.items():
        allowed = {room, *facts["depends"]}
        for path in sorted((root / facts["dir"]).glob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for kind, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
                closing = '"' if kind == '"' else ">"
                where = f"{path.relative_to(root)}: #include {kind}{name}{closing}"
                if kind == '"':
                    first = name.split("/")[0]
                    if "/" not in name or first not in allowed:
                        found.append(f"{where}: {room} may include only {sorted(allowed)}")
                elif facts["pure"] and name not in STANDARD_HEADERS:
                    found.append(f"{where}: {room} is pure and may include only the C++ standard library")
    return found


ROW = re.compile(r"^\|\s*`([^`]+)/`\s*\|[^|]*\|([^|]*)\|\s*$", re.MULTILINE)


def code_map_mismatches(text, rooms):
    """Each room has a row in the code map whose last cell names exactly the rooms it may
    include, and says the C++ standard library alone for a pure room."""
    rows = {folder: cell for folder, cell in ROW.findall(text)}
    found = []
    for room, facts in rooms.items():
        cell = rows.get(facts["dir"])
        if cell is None:
            found.append(f"code map: no row for `{facts['dir']}/` (room {room})")
            continue
        named = set(re.findall(r"`([a-z_]+)/`", cell))
        if named != set(facts["depends"]):
            found.append(f"code map: `{facts['dir']}/` says it may include {sorted(named)}, "
                         f"the build says {sorted(facts['depends'])}")
        if facts["pure"] and ("POSIX" in cell or "C++ standard library" not in cell):
            found.append(f"code map: `{facts['dir']}/` is pure: the C++ standard library only")
        if not facts["pure"] and "POSIX" not in cell:
            found.append(f"code map: `{facts['dir']}/` is no pure room: say what of the system it uses")
    return found


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    rooms = load_rooms(argv[1])
    root = pathlib.Path(argv[2])
    found = violations(root, rooms)
    if "--code-map" in argv:
        path = pathlib.Path(argv[argv.index("--code-map") + 1])
        found += code_map_mismatches(path.read_text(encoding="utf-8"), rooms)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
