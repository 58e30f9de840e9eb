"""What the UCI side offers analysts and testers beyond the search: "go perft N" prints
the same divide and total as quorvane-perft, and UCI_ShowWDL adds a win/draw/loss
estimate to every info line, only when asked for.

    python3 test_analysis_aids.py ENGINE_PATH      (quorvane-perft is built next to it)
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, EngineError, expect, run_cases  # noqa: E402

# Castling both ways, en passant and promotions within three plies.
KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
WDL = re.compile(r" wdl (\d+) (\d+) (\d+) ")
SCORE = re.compile(r" score (cp|mate) (-?\d+)")


def uci(engine):
    e = Engine(engine, args=["--uci"], timeout=60)
    e.send("uci")
    e.read_until("uciok")
    return e


def tool_divide(engine, depth, fen):
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-perft")
    out = subprocess.run([tool, str(depth), fen], stdout=subprocess.PIPE, text=True,
                         timeout=60).stdout
    return [l for l in out.splitlines() if not l.startswith("Time:")]


def case_go_perft_matches_the_tool(engine):
    # Each: the depth, the position command's words, the same position as a FEN.
    cases = [
        (1, "startpos", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
        (3, "fen " + KIWIPETE, KIWIPETE),
        (4, "startpos moves e2e4", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"),
    ]
    with uci(engine) as e:
        for depth, position, fen in cases:
            e.send("position " + position)
            e.send("go perft %d" % depth)
            got = e.read_until("Nodes searched: ")
            wanted = tool_divide(engine, depth, fen)
            expect(got == wanted, "go perft %d, %s: %r, the tool %r" % (depth, position,
                                                                         got, wanted))
        # A count is no search: no bestmove follows it.
        e.send("isready")
        lines = e.read_until("readyok")
        expect(not any(l.startswith("bestmove") for l in lines), "%r" % lines)
        e.send("go perft 0")
        expect(e.read_line().startswith("info string go perft: the depth is from 1 to"),
               "perft 0 refused")


def case_wdl_only_when_asked(engine):
    # Each: a position, the side to move's prospects (win, about even, loss).
    positions = [
        ("7k/8/8/8/8/8/8/R6K w - - 0 1", "win"),
        ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", "even"),
        ("7k/8/8/8/8/8/8/r6K w - - 0 1", "loss"),
        ("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1", "mate"),
    ]
    with uci(engine) as e:
        e.send("position startpos")
        e.send("go depth 3")
        lines = e.read_until("bestmove")
        expect(not any(" wdl " in l for l in lines), "no wdl by default: %r" % lines)
        e.send("setoption name UCI_ShowWDL value true")
        for fen, prospect in positions:
            e.send("ucinewgame")
            e.send("position fen " + fen)
            e.send("go depth 4")
            infos = [l for l in e.read_until("bestmove") if l.startswith("info depth")]
            expect(infos and all(WDL.search(l) for l in infos), "%s: %r" % (fen, infos))
            win, draw, loss = (int(x) for x in WDL.search(infos[-1]).groups())
            expect(win + draw + loss == 1000, "%s: %r" % (fen, infos[-1]))
            ok = {"win": win > 900, "loss": loss > 900, "mate": win == 1000,
                  "even": abs(win - loss) < 150 and draw > 200}[prospect]
            expect(ok, "%s (%s): %r" % (fen, prospect, infos[-1]))


if __name__ == "__main__":
    sys.exit(run_cases([case_go_perft_matches_the_tool, case_wdl_only_when_asked]))
