"""The options both protocols offer, end to end over pipes: the ranges listed, the table
size taken at once or at the next new game, Clear Hash giving a fresh start's node
count, several lines of analysis in score order, and xboard's memory, exclude, include
and nps, and an xboard analysis that goes on after the settings an interface sends.

    python3 test_options.py ENGINE_PATH
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, EngineError, run_cases  # noqa: E402

INFO = re.compile(r"^info depth (\d+) seldepth (\d+)(?: multipv (\d+))? score (cp|mate) (-?\d+)"
                  r"( lowerbound)? time \d+ nodes (\d+) nps \d+ hashfull (\d+) pv((?: \S+)+)$")
THINKING = re.compile(r"^ *(\d+) +(-?\d+) +(\d+) +(\d+)  ((?:[a-h][1-8][a-h][1-8][nbrq]? )+)$")
MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"

OPTIONS = [
    "option name Hash type spin default 48 min 1 max 4096",
    "option name Clear Hash type button",
    "option name Threads type spin default 1 min 1 max 256",
    "option name MultiPV type spin default 1 min 1 max 64",
    "option name Move Overhead type spin default 30 min 0 max 5000",
]


def expect(cond, message):
    if not cond:
        raise EngineError(message)


def uci(engine):
    e = Engine(engine, args=["--uci"], timeout=60)
    e.send("uci")
    return e, e.read_until("uciok")


def ready(e):
    e.send("isready")
    return e.read_until("readyok")[:-1]


def search(e, go):
    """The info lines and the bestmove of one go."""
    e.send(go)
    lines = e.read_until(lambda line: line.startswith("bestmove"))
    infos = [INFO.match(line) for line in lines if line.startswith("info depth")]
    expect(all(infos), "info lines: %r" % lines)
    return infos, lines[-1].split()[1]


def case_uci_options_listed(engine):
    e, lines = uci(engine)
    with e:
        for option in OPTIONS:
            expect(option in lines, "%s in %r" % (option, lines))


def case_hash_takes_effect(engine):
    e, _ = uci(engine)
    with e:
        table = [
            ("setoption name Hash value 1",
             ["info string Hash 1 MiB: the classic style's tables take 768 KiB"]),
            ("setoption name Hash value 1024",
             ["info string Hash 1024 MiB: the classic style's tables take 786432 KiB"]),
            ("setoption name Hash value 0",
             ['info string Hash takes a number from 1 to 4096, not "0"']),
            ("setoption name Search value selective", []),
            ("setoption name Hash value 1",
             ["info string Hash 1 MiB: the selective style's tables take 1024 KiB"]),
            ("setoption name Search value classic", []),
            ("setoption name Threads value 1", []),
            ("setoption name Threads value 2", []),
            ("setoption name Threads value 257",
             ['info string Threads takes a number from 1 to 256, not "257"']),
            ("setoption name Move Overhead value 5001",
             ['info string Move Overhead takes a number from 0 to 5000, not "5001"']),
            ("setoption name Move Overhead value 100", []),
        ]
        for line, answer in table:
            e.send(line)
            got = ready(e)
            expect(got == answer, "%s: %r" % (line, got))
        # During a game the size waits for the next one.
        e.send("position startpos")
        search(e, "go depth 2")
        e.send("setoption name Hash value 8")
        expect(ready(e) == ["info string Hash 8 MiB from the next new game"], "deferred")
        e.send("ucinewgame")
        got = ready(e)
        expect("info string Hash 8 MiB: the classic style's tables take 6144 KiB" in got,
               "applied at the new game: %r" % got)


def case_clear_hash_gives_a_fresh_start(engine):
    for style in ("classic", "selective"):
        e, _ = uci(engine)
        with e:
            e.send("setoption name Search value " + style)
            e.send("position fen " + MIDDLEGAME)
            fresh, _ = search(e, "go depth 7")
            again, _ = search(e, "go depth 7")
            expect(again[-1].group(7) != fresh[-1].group(7), "%s: warm tables differ" % style)
            e.send("setoption name Clear Hash")
            cleared, _ = search(e, "go depth 7")
            expect(cleared[-1].group(7) == fresh[-1].group(7),
                   "%s: %s after Clear Hash, %s fresh" % (style, cleared[-1].group(7),
                                                           fresh[-1].group(7)))


def case_multipv(engine):
    for style in ("classic", "selective"):
        e, _ = uci(engine)
        with e:
            e.send("setoption name Search value " + style)
            e.send("position fen " + MIDDLEGAME)
            single, best_single = search(e, "go depth 6")
            e.send("ucinewgame")
            e.send("setoption name MultiPV value 3")
            e.send("position fen " + MIDDLEGAME)
            infos, best = search(e, "go depth 6")
            last = [m for m in infos if m.group(1) == "6"]
            expect([m.group(3) for m in last] == ["1", "2", "3"], "%s: %r" % (style, last))
            firsts = [m.group(9).split()[0] for m in last]
            expect(len(set(firsts)) == 3, "%s: distinct first moves %r" % (style, firsts))
            scores = [int(m.group(5)) for m in last]
            expect(scores == sorted(scores, reverse=True), "%s: order %r" % (style, scores))
            expect(best == firsts[0], "%s: bestmove %s is line 1 %s" % (style, best, firsts))
            # Back to one line: today's search, to the node.
            e.send("ucinewgame")
            e.send("setoption name MultiPV value 1")
            e.send("position fen " + MIDDLEGAME)
            again, best_again = search(e, "go depth 6")
            expect([m.group(7) for m in again] == [m.group(7) for m in single]
                   and best_again == best_single, "%s: MultiPV 1 as before" % style)
            expect(all(m.group(3) is None for m in again), "no multipv field for one line")


def xboard(engine, args=()):
    e = Engine(engine, args=args, timeout=60)
    e.send("xboard")
    e.send("protover 2")
    features = e.read_until("feature done=1")
    return e, features


def thinking_lines(e, seconds=0.4):
    lines = e.read_quiet(seconds)
    return [THINKING.match(line) for line in lines if THINKING.match(line)]


def case_xboard_options(engine):
    e, features = xboard(engine)
    with e:
        expect("memory=1" in features[0] and "exclude=1" in features[0]
               and "nps=1" in features[0], "features %r" % features[0])
        for option in ('feature option="Clear Hash -button"',
                       'feature option="MultiPV -spin 1 1 64"',
                       'feature option="Move Overhead -spin 30 0 5000"'):
            expect(option in features, "%s in %r" % (option, features))
        e.send("memory 1")
        e.send("ping 1")
        got = e.read_until("pong 1")
        expect(got[0] == "# Hash 1 MiB: the classic style's tables take 768 KiB", "%r" % got)
        e.send("option MultiPV=0")
        e.send("ping 2")
        got = e.read_until("pong 2")
        expect(got[0].startswith("Error (MultiPV takes a number from 1 to 64"), "%r" % got)


def case_xboard_analysis_lines_and_exclusions(engine):
    e, _ = xboard(engine)
    with e:
        e.send("new")
        e.send("force")
        e.send("option MultiPV=2")
        e.send("post")
        e.send("analyze")
        lines = thinking_lines(e)
        depth = max(int(m.group(1)) for m in lines)
        deepest = [m for m in lines if int(m.group(1)) == depth - 1]
        expect(len(deepest) == 2, "two lines a depth: %r" % [m.group(0) for m in deepest])
        first = deepest[0].group(5).split()[0]
        e.send("exclude " + first)
        lines = thinking_lines(e)
        # The analysis may finish a depth while the line is on its way: the new search
        # starts again at depth 1.
        restart = next((i for i, m in enumerate(lines) if m.group(1) == "1"), len(lines))
        lines = lines[restart:]
        expect(lines and all(m.group(5).split()[0] != first for m in lines),
               "%s excluded: %r" % (first, [m.group(0) for m in lines]))
        e.send("include all")
        lines = thinking_lines(e)
        expect(any(m.group(5).split()[0] == first for m in lines), "%s back" % first)
        e.send("exit")
        e.send("ping 3")
        e.read_until("pong 3")


def depth_of(line):
    m = THINKING.match(line)
    return int(m.group(1)) if m else None


def synced(e, n):
    """The lines up to the pong of ping n: every earlier line has been carried out."""
    e.send("ping %d" % n)
    return e.read_until("pong %d" % n)[:-1]


def case_xboard_analysis_survives_settings(engine):
    for args in [], ["--search", "selective"]:
        analysis_survives_settings(engine, args)


def analysis_survives_settings(engine, args):
    # Each line an interface sends during an analysis that does not end it: the thinking
    # output, the game's depth limit, clock and pondering leave the analysis running (a
    # deeper line follows); a MultiPV option or a table size starts it again from depth
    # 1, with the lines it now asks for.
    e, _ = xboard(engine, args)
    with e:
        e.send("new")
        e.send("force")
        e.send("post")
        e.send("analyze")
        e.read_until(lambda line: (depth_of(line) or 0) >= 3)
        for n, line in enumerate(["post", "sd 4", "level 40 5 0", "easy", "hard"], 1):
            e.send(line)
            before = [d for d in map(depth_of, synced(e, n)) if d]
            deepest = max(before) if before else 0
            after = e.read_until(lambda l: depth_of(l) is not None)
            expect(depth_of(after[-1]) > deepest and depth_of(after[-1]) > 1,
                   "%s after %r: depth %d then %r" % (args, line, deepest, after))
        for n, (line, lines) in enumerate([("option MultiPV=3", 3), ("memory 64", 3)], 10):
            e.send(line)
            got = e.read_until(lambda l: depth_of(l) == 1)
            got += e.read_until(lambda l: depth_of(l) == 2)
            ones = [l for l in got if depth_of(l) == 1]
            expect(len(ones) == lines, "%s after %r: %d lines at depth 1, not %d: %r" % (args, line, len(ones), lines, got))
        e.send(".")
        first = e.read_until("stat01: ")[-1].split()
        # "." is answered at once: the nodes grow by the next depth finished after it.
        e.read_until(lambda l: (depth_of(l) or 0) > max(int(first[3]), 2))
        e.send(".")
        second = e.read_until("stat01: ")[-1].split()
        expect(int(second[2]) > int(first[2]), "nodes grow: %r then %r" % (first, second))
        e.send("exit")
        synced(e, 20)


def case_xboard_nps_makes_a_node_budget(engine):
    e, _ = xboard(engine)
    with e:
        e.send("new")
        e.send("post")
        e.send("nps 1")
        e.send("st 20000")
        e.send("go")
        lines = e.read_until(lambda line: line.startswith("move "))
        last = [THINKING.match(line) for line in lines if THINKING.match(line)][-1]
        nodes = int(last.group(4))
        # The poll looks at the count every few hundred nodes.
        expect(nodes <= 20000 + 1024, "%d nodes for a budget of 20000" % nodes)


CASES = [case_uci_options_listed, case_hash_takes_effect, case_clear_hash_gives_a_fresh_start,
         case_multipv, case_xboard_options, case_xboard_analysis_lines_and_exclusions,
         case_xboard_analysis_survives_settings, case_xboard_nps_makes_a_node_budget]


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
