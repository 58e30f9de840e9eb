"""The playing style chosen on the command line: "--search selective" anywhere among the
arguments, with the xboard -sd analysis and with --uci alike; the engine then answers
with a legal move under both protocols, each protocol advertises the chosen style and
evaluation as its options' defaults, and a word that names no style is refused.

    python3 test_search_style.py ENGINE_PATH
"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, EngineError, run_cases  # noqa: E402

# White mates at once with the rook on the back rank; both styles must say so.
BACK_RANK = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"
MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"


def depth_analysis_finds_the_mate(engine):
    # Each: the arguments around "-sd 4 FEN".
    for before, after in ([], ["--search", "selective"]), (["--search", "selective"], []), \
            ([], ["--search", "classic"]):
        e = Engine(engine, args=before + ["-sd", "4", BACK_RANK] + after)
        try:
            e.send("xboard")
            e.send("protover 2")
            e.send("go")
            line = e.read_until(lambda l: l.startswith("move "), timeout=20)[-1]
            if line != "move d1d8":
                raise EngineError("%s: %r" % (before + after, line))
            e.send("quit")
        finally:
            e.close()


def uci_session_in_the_selective_style(engine):
    e = Engine(engine, args=["--search", "selective", "--uci"])
    try:
        e.send("uci")
        e.read_until(lambda l: l == "uciok")
        e.send("position fen " + BACK_RANK)
        e.send("go depth 6")
        lines = e.read_until(lambda l: l.startswith("bestmove"), timeout=20)
        if lines[-1].split()[:2] != ["bestmove", "d1d8"]:
            raise EngineError("%r" % lines[-1])
        if not any("score mate 1 " in l for l in lines):
            raise EngineError("no line with the mate: %r" % lines[-3:])
        e.send("quit")
    finally:
        e.close()


def seconds_to_answer(engine, setup, ask, answered):
    """Seconds from the line `ask` to the first line `answered` accepts, in a selective
    engine that was sent the `setup` lines first."""
    e = Engine(engine, args=["--search", "selective"])
    try:
        for line in setup:
            e.send(line)
        sent = time.monotonic()
        e.send(ask)
        e.read_until(answered, timeout=20)
        took = time.monotonic() - sent
        e.send("quit")
        return took
    finally:
        e.close()


def selective_spends_a_fixed_time_whole(engine):
    # The time is the interface's to give: the search runs to the limit (a tenth and the
    # overhead kept back), not idle after a settled iteration, in both protocols.
    uci = seconds_to_answer(engine, ["uci", "position fen " + MIDDLEGAME], "go movetime 600",
                            lambda l: l.startswith("bestmove"))
    xboard = seconds_to_answer(engine, ["xboard", "protover 2", "new", "st 0.6",
                                        "setboard " + MIDDLEGAME], "go",
                               lambda l: l.startswith("move "))
    for name, took in ("uci movetime 600", uci), ("xboard st 0.6", xboard):
        if not 0.45 < took < 0.6:
            raise EngineError("%s took %.3f s" % (name, took))


# The command line, and the Search and Eval options each protocol then advertises.
DEFAULT_CASES = [
    ([], [
        "option name Search type combo default classic var classic var selective",
        "option name Eval type combo default network var described var tuned var network",
    ], [
        'feature option="Search -combo *classic /// selective"',
        'feature option="Eval -combo described /// tuned /// *network"',
    ]),
    (["--search", "selective", "--eval", "described"], [
        "option name Search type combo default selective var classic var selective",
        "option name Eval type combo default described var described var tuned var network",
    ], [
        'feature option="Search -combo classic /// *selective"',
        'feature option="Eval -combo *described /// tuned /// network"',
    ]),
    (["--eval", "tuned"], [
        "option name Search type combo default classic var classic var selective",
        "option name Eval type combo default tuned var described var tuned var network",
    ], [
        'feature option="Search -combo *classic /// selective"',
        'feature option="Eval -combo described /// *tuned /// network"',
    ]),
]


def defaults_are_the_command_lines_choice(engine):
    # An interface that sends every default back at start-up (or shows it) must see the
    # style the engine plays.
    for args, uci_lines, xboard_lines in DEFAULT_CASES:
        with Engine(engine, args=args) as e:
            e.send("uci")
            got = e.read_until(lambda l: l == "uciok")
            for line in uci_lines:
                if line not in got:
                    raise EngineError("%s: %r not in %r" % (args, line, got))
        with Engine(engine, args=args) as e:
            e.send("xboard")
            e.send("protover 2")
            got = e.read_until(lambda l: l == "feature done=1")
            for line in xboard_lines:
                if line not in got:
                    raise EngineError("%s: %r not in %r" % (args, line, got))


def unknown_style_is_refused(engine):
    e = Engine(engine, args=["--search", "fastest"])
    try:
        status = e.wait()
        if status != 2:
            raise EngineError("status %r" % status)
    finally:
        e.close()


if __name__ == "__main__":
    sys.exit(run_cases([depth_analysis_finds_the_mate, uci_session_in_the_selective_style,
                        selective_spends_a_fixed_time_whole,
                        defaults_are_the_command_lines_choice, unknown_style_is_refused]))
