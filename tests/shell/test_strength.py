"""The strength limit end to end over pipes: both options listed in both protocols, every
level answering a long clock at once with a legal move on its node budget, no level
giving away a queen, and the limit turned off leaving the search as it was, with the
choices made while it was on kept.

    python3 test_strength.py ENGINE_PATH
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402

NODES = re.compile(r"^info depth \d+ .* nodes (\d+) ")
LOWEST, HIGHEST = 1000, 2000

# A position, the legal moves in it and the ones every level must find.
POSITIONS = [
    # A lone rook and king: every quiet move is legal, none loses anything.
    ("6k1/8/8/8/8/8/8/K6R w - - 0 1",
     {"a1a2", "a1b1", "a1b2", "h1h2", "h1h3", "h1h4", "h1h5", "h1h6", "h1h7", "h1h8",
      "h1g1", "h1f1", "h1e1", "h1d1", "h1c1", "h1b1"}, None),
    # In check from a loose queen: taking it is worth far more than any level's margin.
    ("4k3/8/8/8/8/8/3q4/4K3 w - - 0 1", {"e1d2", "e1f1"}, {"e1d2"}),
    # Mate in one on the back rank: no other move comes near it.
    ("6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", None, {"a1a8"}),
]


def uci(engine):
    e = Engine(engine, args=["--uci"], timeout=10)
    e.send("uci")
    return e, e.read_until("uciok")


def go(e, fen, command="go wtime 600000 btime 600000"):
    """The node count of the last info line and the bestmove."""
    e.send("position fen " + fen)
    e.send(command)
    lines = e.read_until(lambda line: line.startswith("bestmove"))
    counts = [int(m.group(1)) for m in map(NODES.match, lines) if m]
    return (counts[-1] if counts else 0), lines[-1].split()[1]


def case_options_listed(engine):
    e, lines = uci(engine)
    with e:
        for option in ("option name UCI_LimitStrength type check default false",
                       "option name UCI_Elo type spin default 1500 min %d max %d"
                       % (LOWEST, HIGHEST)):
            expect(option in lines, "%s in %r" % (option, lines))


def case_levels_play_legal_moves_on_a_budget(engine):
    e, _ = uci(engine)
    with e:
        e.send("setoption name UCI_LimitStrength value true")
        budgets = []
        for elo in (LOWEST, 1500, 1800, HIGHEST):
            e.send("setoption name UCI_Elo value %d" % elo)
            used = 0
            for fen, legal, best in POSITIONS:
                # Ten minutes on the clock: a level that spent it would time the read out.
                nodes, move = go(e, fen)
                expect(legal is None or move in legal, "%d: %s in %s" % (elo, move, fen))
                expect(best is None or move in best, "%d: %s in %s" % (elo, move, fen))
                used = max(used, nodes)
            budgets.append(used)
        expect(budgets[0] < budgets[-1], "nodes by level %r" % budgets)
        nodes, _ = go(e, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
        expect(0 < nodes < 2000000, "the strongest level searched %d nodes" % nodes)


def case_limit_off_searches_as_before(engine):
    fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
    e, _ = uci(engine)
    with e:
        fresh = go(e, fen, "go depth 6")
    e, _ = uci(engine)
    with e:
        e.send("setoption name UCI_LimitStrength value true")
        go(e, fen)
        e.send("setoption name UCI_LimitStrength value false")
        e.send("ucinewgame")
        again = go(e, fen, "go depth 6")
    expect(again == fresh, "after the limit %r, fresh %r" % (again, fresh))


# Options set while the limit is on, those set after it is off, and the ones a fresh
# engine needs to search as the engine then does: the limit gives back only what it
# changed.
CHOICES_DURING_LIMIT = [
    # Chosen again while on: the selective style is the user's now and stays; the network
    # evaluation, which the limit took away, comes back.
    (["Search value selective"], [], ["Search value selective"]),
    # The described evaluation chosen while on stays; the classic style comes back, and
    # shows the evaluation once the selective style is chosen again.
    (["Eval value described"], ["Search value selective"],
     ["Search value selective", "Eval value described"]),
]


def case_limit_off_keeps_choices_made_while_on(engine):
    fen = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
    for during, after, fresh_options in CHOICES_DURING_LIMIT:
        e, _ = uci(engine)
        with e:
            for option in fresh_options:
                e.send("setoption name " + option)
            fresh = go(e, fen, "go depth 8")
        e, _ = uci(engine)
        with e:
            e.send("setoption name UCI_LimitStrength value true")
            for option in during:
                e.send("setoption name " + option)
            e.send("setoption name UCI_LimitStrength value false")
            for option in after:
                e.send("setoption name " + option)
            e.send("ucinewgame")
            again = go(e, fen, "go depth 8")
        expect(again == fresh, "%r during the limit: %r, fresh %r" % (during, again, fresh))


def case_xboard_options(engine):
    e = Engine(engine, timeout=10)
    with e:
        e.send("xboard")
        e.send("protover 2")
        features = e.read_until("feature done=1")
        for option in ('feature option="UCI_LimitStrength -check 0"',
                       'feature option="UCI_Elo -spin 1500 %d %d"' % (LOWEST, HIGHEST)):
            expect(option in features, "%s in %r" % (option, features))
        e.send("option UCI_Elo=%d" % (HIGHEST + 1))
        e.send("ping 1")
        got = e.read_until("pong 1")
        expect(got[0].startswith("Error (UCI_Elo takes a number from"), "%r" % got)
        e.send("option UCI_LimitStrength=1")
        e.send("option UCI_Elo=%d" % LOWEST)
        e.send("new")
        e.send("setboard 4k3/8/8/8/8/8/3q4/4K3 w - - 0 1")
        e.send("level 0 10 0")
        e.send("go")
        got = e.read_until(lambda line: line.startswith("move "))
        expect(got[-1] == "move e1d2", "%r" % got[-1])


CASES = [case_options_listed, case_levels_play_legal_moves_on_a_budget,
         case_limit_off_searches_as_before, case_limit_off_keeps_choices_made_while_on,
         case_xboard_options]


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
