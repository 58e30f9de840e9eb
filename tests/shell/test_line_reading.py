"""How both protocols read their input lines over a pipe: a line is measured in bytes as
they arrive, and a line holding a NUL byte is consumed to its line end and refused whole,
so no part of it runs as a command of its own.

    python3 test_line_reading.py ENGINE_PATH
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402

XBOARD_NUL = "Error (NUL byte in line): line ignored"
XBOARD_LONG = "Error (line too long): "
UCI_NUL = "info string line holding a NUL byte ignored"
UCI_LONG = "info string line longer than 16382 characters ignored"


# Each: the bytes of one physical line (its line end added), the one answer it must get.
XBOARD_CASES = [
    # A NUL first: a length taken from the text would see an empty line and read the
    # rest as a line of its own.
    (b"\x00" + b"a" * 253 + b"ping 2", XBOARD_NUL),
    (b"\x00ping 3", XBOARD_NUL),                    # short, the command right after NUL
    (b"ping 4\x00", XBOARD_NUL),                    # a command with a NUL behind it
    (b"a" * 300 + b"\x00ping 5", XBOARD_NUL),       # the NUL beyond the buffer
    (b"b" * 300 + b"ping 6", XBOARD_LONG + "b" * 254),  # no NUL: too long, as before
]


def xboard_nul_lines_are_refused_whole(engine):
    with Engine(engine) as e:
        e.send("force")
        for data, answer in XBOARD_CASES:
            e.send_raw(data + b"\n")
            got = e.sync()
            expect(got == [answer], "%r: answered %r" % (data[:12], got))
        # The reading stays in step: the next ping is answered as usual.
        e.send("ping 7")
        expect(e.read_line() == "pong 7", "ping after the refused lines")


UCI_CASES = [
    (b"\x00" + b"a" * 16390 + b" isready", UCI_NUL),
    (b"\x00isready", UCI_NUL),
    (b"isready\x00", UCI_NUL),
    (b"c" * 16390 + b" isready", UCI_LONG),
]


def uci_nul_lines_are_refused_whole(engine):
    with Engine(engine, args=["--uci"]) as e:
        for data, answer in UCI_CASES:
            e.send_raw(data + b"\n")
            e.send("isready")
            got = e.read_until(lambda l: l == "readyok")
            expect(got == [answer, "readyok"], "%r: answered %r" % (data[:12], got))


def nul_lines_while_searching(engine):
    # The poll of a running search reads lines too: a refused line leaves it running.
    with Engine(engine, args=["--uci"]) as e:
        e.send("go infinite")
        e.send_raw(b"\x00stop\n")
        e.send("isready")
        got = e.read_until(lambda l: l == "readyok" or l.startswith("bestmove"), timeout=20)
        expect(UCI_NUL in got and got[-1] == "readyok", "while searching: %r" % got)
        e.send("stop")
        e.read_until("bestmove", timeout=20)
    with Engine(engine) as e:
        e.send("analyze")
        e.send_raw(b"\x00exit\n")
        e.send("exit")
        e.send("force")
        got = e.sync()
        expect(XBOARD_NUL in got, "while analysing: %r" % got)


if __name__ == "__main__":
    sys.exit(run_cases([xboard_nul_lines_are_refused_whole, uci_nul_lines_are_refused_whole,
                        nul_lines_while_searching]))
