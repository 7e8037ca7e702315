"""Starting the intro on a fresh pseudo-terminal without forking the measuring Python
process: posix_spawn (vfork and exec) into a new session whose controlling terminal is
the pty's slave side, so that the time from spawn to the first byte is the intro's own,
not that of tearing down a copy of the interpreter.

The reader sleeps in select() and stamps each read as it wakes. (A reader that polls
instead is worse on a shared machine: the scheduler treats it as a CPU hog, and whatever
else runs on its CPU delays it by milliseconds.)"""

import fcntl
import json
import os
import select
import struct
import termios
import time

TICK = 65536 / 1193180  # seconds


def now():
    """The clock the intro's tick counter counts: CLOCK_MONOTONIC."""
    return time.clock_gettime(time.CLOCK_MONOTONIC)


def spawn(argv, rows=25, columns=80, env_extra=None):
    """Returns (pid, master fd, the moment just before the spawn)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))
    name = os.ttyname(slave)
    env = dict(os.environ, TERM="xterm-256color", COLORTERM="truecolor")
    env.pop("NO_COLOR", None)
    env.update(env_extra or {})
    actions = [(os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
               (os.POSIX_SPAWN_DUP2, 0, 1),
               (os.POSIX_SPAWN_DUP2, 0, 2)]
    started = now()
    pid = os.posix_spawn(argv[0], argv, env, file_actions=actions, setsid=True)
    os.close(slave)
    return pid, master, started


def read_all(pid, master, timeout=10):
    """Reads until the intro ends. Returns (output, [(time, length of output so far)],
    wait status, resource usage, the moment it ended)."""
    out, reads = b"", []
    while True:
        ready, _, _ = select.select([master], [], [], timeout)
        if not ready:
            break
        try:
            chunk = os.read(master, 65536)
        except OSError:  # EIO: the last writer is gone
            chunk = b""
        if not chunk:
            break
        out += chunk
        reads.append((now(), len(out)))
    _, status, usage = os.wait4(pid, 0)
    ended = now()
    os.close(master)
    return out, reads, status, usage, ended


def report_summary(summary, problems, width, json_path=None):
    """Prints the figures and the targets missed, and keeps them as JSON when asked."""
    for k, v in summary.items():
        if k != "problems":
            print(f"{k:{width}} {v:.3f}" if isinstance(v, float) else f"{k:{width}} {v}")
    for x in problems:
        print("PROBLEM:", x)
    print("targets:", "met" if not problems else "NOT MET")
    if json_path:
        with open(json_path, "w") as f:
            json.dump(summary, f, indent=2)
