"""The protocol thread keeps reading while the search runs on threads of its own: the
lines that need no search are answered at once, in mid-search, the others end it, and
every line is handled in the order it came. Run at each thread count in THREADS.

    python3 test_search_thread.py ENGINE_PATH
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402

THREADS = [1, 4, 8]
MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
BESTMOVE = re.compile(r"^bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder \S+)?$")
INFO = re.compile(r"^info depth \d+ ")
THINKING = re.compile(r"^ *(\d+) +(-?\d+) +(\d+) +(\d+)  ")
V2_MOVE = re.compile(r"^move [a-h][1-8][a-h][1-8][nbrq]?$")
# A generous bound on an answer given at once: far above the few milliseconds it takes,
# far below any search here, so it catches a line left until the search ends.
AT_ONCE_S = 2.0


def uci(engine, threads, style):
    e = Engine(engine, timeout=30)
    e.send("uci")
    e.read_until("uciok")
    e.send("setoption name Threads value %d" % threads)
    e.send("setoption name Search value %s" % style)
    e.send("isready")
    e.read_until("readyok")
    return e


def timed(e, line, predicate):
    """Sends line and reads to the first line predicate accepts; returns (seconds, lines)."""
    start = time.monotonic()
    e.send(line)
    lines = e.read_until(predicate)
    return time.monotonic() - start, lines


def case_uci_lines_in_mid_search(engine):
    for threads in THREADS:
        for style in ("classic", "selective"):
            e = uci(engine, threads, style)
            e.send("position fen " + MIDDLEGAME)
            e.send("go infinite")
            e.read_until(lambda l: INFO.match(l) is not None)
            took, lines = timed(e, "isready", lambda l: l == "readyok")
            expect(took < AT_ONCE_S, "isready answered after %.2f s" % took)
            expect(not any(BESTMOVE.match(l) for l in lines), "isready ended the search")
            took, lines = timed(e, "stop", lambda l: BESTMOVE.match(l) is not None)
            print("  stop at Threads %d (%s): bestmove after %.0f ms" %
                  (threads, style, took * 1000))
            expect(took < AT_ONCE_S, "stop answered after %.2f s" % took)
            # Ponder, then the hit: the search goes on as the engine's own on its clock.
            e.send("position fen " + MIDDLEGAME)
            e.send("go ponder wtime 4000 btime 4000")
            e.read_until(lambda l: INFO.match(l) is not None)
            took, lines = timed(e, "isready", lambda l: l == "readyok")
            expect(took < AT_ONCE_S, "isready while pondering after %.2f s" % took)
            took, lines = timed(e, "ponderhit", lambda l: BESTMOVE.match(l) is not None)
            expect(took < 2.5, "ponderhit on a 4 s clock took %.2f s" % took)
            # A line that belongs to the next search ends this one, and the lines after
            # it wait for it: the readyok comes after the first go's bestmove.
            e.send("go infinite")
            e.read_until(lambda l: INFO.match(l) is not None)
            e.send("position startpos")
            e.send("isready")
            lines = e.read_until(lambda l: l == "readyok")
            expect(sum(1 for l in lines if BESTMOVE.match(l)) == 1,
                   "one bestmove before readyok: %r" % lines[-3:])
            e.send("quit")
            expect(e.wait() == 0, "exit status 0")


def xboard(engine, threads, style):
    e = Engine(engine, args=["--search", style], timeout=30)
    e.send("xboard")
    e.send("protover 2")
    e.read_until(lambda l: l.startswith("feature done=1"))
    e.send("cores %d" % threads)
    return e


def case_xboard_lines_in_mid_search(engine):
    for threads in THREADS:
        for style in ("classic", "selective"):
            e = xboard(engine, threads, style)
            e.send("force")
            e.send("setboard " + MIDDLEGAME)
            e.send("post")
            e.send("analyze")
            e.read_until(lambda l: THINKING.match(l) is not None)
            for line, answer in (("ping 7", "pong 7"), (".", "stat01: "), ("hint", "Hint: ")):
                took, lines = timed(e, line, lambda l: l.startswith(answer))
                expect(took < AT_ONCE_S, "%s answered after %.2f s" % (line, took))
            # nopost silences the thinking lines at once, and the analysis goes on.
            e.send("nopost")
            e.send("ping 8")
            e.read_until("pong 8")
            expect(not any(THINKING.match(l) for l in e.read_quiet(0.5)),
                   "thinking lines after nopost")
            e.send("post")
            e.read_until(lambda l: THINKING.match(l) is not None)
            e.send("exit")
            # The engine's own move on a long clock: "?" asks for it now; a ping during
            # the search is answered after the move.
            e.send("level 0 5 0")
            e.send("time 30000")
            e.send("go")
            e.read_until(lambda l: THINKING.match(l) is not None)
            e.send("ping 9")
            took, lines = timed(e, "?", lambda l: l == "pong 9")
            expect(took < AT_ONCE_S, "? answered after %.2f s" % took)
            moves = [l for l in lines if V2_MOVE.match(l)]
            expect(len(moves) == 1, "one move before the pong: %r" % lines[-3:])
            e.send("quit")
            expect(e.wait() == 0, "exit status 0")


CASES = [case_uci_lines_in_mid_search, case_xboard_lines_in_mid_search]

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
