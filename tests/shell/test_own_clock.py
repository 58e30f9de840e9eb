"""Interfaces that send no clock: the engine keeps its own, over pipes.

gnome-chess sends no "level" and no "time" (only what its engines.conf entry adds), then
"force", the move and "go" on every turn; Knights sends one "level" line and no "time".
Each game here is played with that interface's sequence against a second engine at
depth 1, and the test keeps the clock the interface would keep: no move of the engine may
take it past zero.

    python3 test_own_clock.py ENGINE_PATH
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402

MOVE_LINE = re.compile(r"^move (\S+)$")
RESULT_LINE = re.compile(r"^(1-0|0-1|1/2-1/2) ")
# The interface's own delays are the engine's to allow for: an interface sets the
# overhead, and a loaded machine (or a sanitizer build) needs a wider one than the default.
OVERHEAD = "option Move Overhead=150"


def opponent(engine):
    """A second engine that answers every move at depth 1, playing white."""
    o = Engine(engine)
    for line in ("xboard", "protover 2", "new", "sd 1", "go"):
        o.send(line)
    return o


def next_move(e, timeout=30):
    """The engine's move, or None when it announced the end of the game."""
    lines = e.read_until(lambda l: MOVE_LINE.match(l) is not None or RESULT_LINE.match(l),
                         timeout=timeout)
    m = MOVE_LINE.match(lines[-1])
    return m.group(1) if m else None


def play_timed(engine, setup, turn_lines, base_s, moves_per_session, increment_s, moves):
    """Plays up to `moves` moves of the engine (black) with `setup` sent first and
    turn_lines(move) before each of its moves; returns the least clock left (s), keeping
    the interface's clock: each move's time off and the increment on, the base again
    after every session of moves_per_session moves."""
    clock = base_s
    least = float("inf")
    with Engine(engine) as e, opponent(engine) as o:
        for line in setup:
            e.send(line)
        white = next_move(o)
        for n in range(1, moves + 1):
            lines = turn_lines(white)
            for line in lines[:-1]:
                e.send(line)
            sent = time.monotonic()
            e.send(lines[-1])
            black = next_move(e)
            # The increment comes with the move: at "level 40 0 2" it is all there is.
            clock += increment_s - (time.monotonic() - sent)
            least = min(least, clock)
            expect(clock > 0, "move %d ran the clock out: %.3f s left" % (n, clock))
            if black is None:
                break
            if moves_per_session and n % moves_per_session == 0:
                clock += base_s
            o.send(black)
            white = next_move(o)
            if white is None:
                break
    return least


def case_gnome_chess(engine):
    # gnome-chess's own lines, the clock named by the engines.conf entry README gives.
    least = play_timed(engine, ["xboard", "random", "hard", OVERHEAD, "level 0 0:03 0"],
                       lambda move: ["force", move, "go"], 3.0, 0, 0.0, 30)
    print("     gnome-chess, 3 s a game: least clock left %.2f s" % least)


def case_knights_sessions(engine):
    # Knights' one level line: two seconds for every four moves.
    least = play_timed(engine, ["xboard", "protover 2", "new", OVERHEAD, "level 4 0:02 0"],
                       lambda move: [move], 2.0, 4, 0.0, 12)
    print("     Knights, 2 s per 4 moves: least clock left %.2f s" % least)


def case_knights_increment_only(engine):
    # Knights at "level 40 0 2": no base time at all, the increment is each move's time.
    least = play_timed(engine, ["xboard", "protover 2", "new", OVERHEAD, "level 40 0 0.4"],
                       lambda move: [move], 0.0, 40, 0.4, 6)
    print("     Knights, 0.4 s a move: least clock left %.2f s" % least)


CASES = [case_gnome_chess, case_knights_sessions, case_knights_increment_only]


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
