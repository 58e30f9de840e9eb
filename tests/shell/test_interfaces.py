"""The start and the first moves as the CECP interfaces that never say protover (GNOME
Chess, Knights) and a scripting client that says it at once (python-chess) drive the
engine, replayed over pipes.

    python3 test_interfaces.py ENGINE_PATH
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402

MOVE = re.compile(r"^move ([a-h][1-8][a-h][1-8][nbrq]?)$")

# Version-1 interfaces: the lines they send, and then the engine's colour. Neither sends
# post, so no thinking line may come: both would read a move in it.
SEQUENCES = [
    ("gnome-chess, engine black", ["xboard", "random", "hard", "force", "e2e4", "go"], "b"),
    ("gnome-chess, engine white", ["xboard", "random", "hard", "force", "go"], "w"),
    ("Knights, engine black", ["xboard", "e2e4"], "b"),
    ("Knights, engine white", ["xboard", "go"], "w"),
]
# The interface's answer to the engine's first move, by the engine's colour: legal after
# any first move of the engine's.
REPLY = {"b": "d2d4", "w": "e7e5"}


def only_a_move(e, name):
    """Reads the engine's next line: it must be its move, in the one form both read."""
    line = e.read_line(timeout=60)
    m = MOVE.match(line or "")
    expect(m is not None, "%s: %r instead of move MOVE" % (name, line))
    return m.group(1)


def version_one_interfaces(engine):
    for name, lines, colour in SEQUENCES:
        with Engine(engine) as e:
            e.send("st 1")  # a second a move instead of the default clock's eight
            for line in lines:
                e.send(line)
            first = only_a_move(e, name)
            expect(first[1] in ("78" if colour == "b" else "12"),
                   "%s: %s is no %s move" % (name, first, colour))
            # The game goes on: the interface's move is answered the same way.
            e.send(REPLY[colour])
            only_a_move(e, name)
            expect(e.sync() == [], "%s: nothing after the moves" % name)


def python_chess_start(engine):
    # The client sends both lines together, reads features up to the first done=1 and
    # requires ping=1 among them; it then pings before every command that matters.
    with Engine(engine) as e:
        e.send_raw("xboard\nprotover 2\n")
        features = {}
        while True:
            line = e.read_line()
            expect(line is not None and line.startswith("feature "), "not a feature: %r" % line)
            for key, value in re.findall(r'(\w+)=("[^"]*"|\S+)', line):
                features.setdefault(key, value)
            if "done=1" in line.split():
                break
        expect(features.get("ping") == "1", "ping=1 not declared before done=1: %r" % features)
        expect(features.get("setboard") == "1", "setboard=1 not declared: %r" % features)
        e.send("ping 1")
        e.expect_line("pong 1")


if __name__ == "__main__":
    sys.exit(run_cases([version_one_interfaces, python_chess_start]))
