"""The UCI session end to end over pipes, as a UCI interface drives it: the handshake,
options, positions, every kind of "go", stop, ponderhit and isready while searching.

    python3 test_uci.py ENGINE_PATH
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import (ENGINE_NAME, SEVERAL_THREADS, Engine, expect, run_cases,  # noqa: E402
                         skip_case, tables_taken)
from long_game import LONG_GAME_FEN, long_game, piece_at  # noqa: E402

INFO = re.compile(r"^info depth (\d+) seldepth \d+ score (cp -?\d+|mate -?\d+)( lowerbound)? "
                  r"time (\d+) nodes (\d+) nps (\d+) hashfull \d+ "
                  r"pv((?: [a-h][1-8][a-h][1-8][nbrq]?)+)$")
BESTMOVE = re.compile(r"^bestmove (\S+)(?: ponder (\S+))?$")
# xboard's thinking line: depth, score, centiseconds, nodes, principal variation.
THINKING = re.compile(r"^ *(\d+) +(-?\d+) +(\d+) +(\d+)  ")

# White mates with Ra8; the same position with the rook already there and black mated;
# black stalemated; white, with only pawn moves, mated by Qg2 whatever it plays.
MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"
BLACK_MATED = "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"
STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
MATED_IN_ONE = "8/8/8/8/8/6q1/P4k2/7K w - - 0 1"
MIDDLEGAME = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
ENDGAME = "8/8/4k3/8/2p5/8/1P2K3/8 w - - 0 1"

BOOK = ('[White "Quorvane"]\n[Black "Someone"]\n'
        "1.e4 e5 2.Nf3 Nc6 *\n")

IDENTITY = [
    "id name " + ENGINE_NAME,
    "id author the Quorvane developers",
    "option name Hash type spin default 48 min 1 max 4096",
    "option name Clear Hash type button",
    "option name Threads type spin default 1 min 1 max 256",
    "option name MultiPV type spin default 1 min 1 max 64",
    "option name Move Overhead type spin default 30 min 0 max 5000",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1500 min 1000 max 2000",
    "option name Ponder type check default false",
    "option name UCI_Chess960 type check default false",
    "option name OwnBook type check default true",
    "option name BookFile type string default quorvanebook.pgn",
    "option name UCI_ShowWDL type check default false",
    "option name Search type combo default classic var classic var selective",
    "option name Eval type combo default network var described var tuned var network",
    "option name EvalFile type string default built-in",
    "uciok",
]


def start(engine, args=(), book=None):
    e = Engine(engine, args=args, timeout=30)
    if book is not None:
        e.write_file("quorvanebook.pgn", book)
        e.send("uci")
        e.read_until("uciok")
        e.send("ucinewgame")
    else:
        e.send("uci")
        e.read_until("uciok")
    return e


def ready(e):
    """isready and every line printed before its readyok."""
    e.send("isready")
    return e.read_until(lambda l: l == "readyok")[:-1]


def search(e, go, timeout=60):
    """Sends a go and reads to its bestmove; returns (info matches, bestmove, ponder,
    other lines). Also proves no second bestmove follows."""
    e.send(go)
    lines = e.read_until(lambda l: BESTMOVE.match(l) is not None, timeout=timeout)
    infos = [INFO.match(l) for l in lines[:-1] if INFO.match(l)]
    others = [l for l in lines[:-1] if not INFO.match(l)]
    best, ponder = BESTMOVE.match(lines[-1]).groups()
    after = ready(e)
    expect(not any(BESTMOVE.match(l) for l in after), "a second bestmove: %r" % after)
    return infos, best, ponder, others


def case_handshake(engine):
    with Engine(engine) as e:
        e.send("uci")
        lines = e.read_until("uciok")
        expect(lines == IDENTITY, "handshake %r" % lines)
        expect(ready(e) == [], "readyok alone")
        e.send("quit")
        expect(e.wait() == 0, "exit status 0")


def case_uci_flag_and_end_of_input(engine):
    with Engine(engine, args=["--uci"]) as e:
        expect(ready(e) == [], "readyok without a uci line first")
        e.send("uci")
        expect(e.read_until("uciok") == IDENTITY, "handshake on request")
        e.close_stdin()
        expect(e.wait() == 0, "the end of input ends the session")


def case_xboard_stays_default(engine):
    with Engine(engine) as e:
        e.send("xboard")  # answered by nothing: the features come after protover
        e.send("uci")
        expect(e.read_line() == "UNKNOWN COMMAND: uci", "uci after the first line is no switch")
        e.send("quit")
        expect(e.wait() == 0, "exit status 0")


def case_unknown_words(engine):
    with start(engine) as e:
        e.send("hello world")
        expect(e.read_line() == "info string unknown command: hello world", "unknown line")
        # Unknown words before a command are skipped.
        expect(ready(e) == [], "nothing else")
        e.send("joho isready")
        expect(e.read_line() == "readyok", "isready after an unknown word")
        for line in ["debug on", "register later", "stop", "ponderhit", ""]:
            e.send(line)
        expect(ready(e) == [], "heard and ignored")


def case_options(engine):
    with start(engine) as e:
        table = [
            ("setoption name Hash value 48", ["info string " + tables_taken(48)]),
            ("setoption name Ponder value true", []),
            ("setoption name ponder value false", []),
            ("setoption name OwnBook value maybe",
             ["info string OwnBook takes true or false, not \"maybe\""]),
            ("setoption name Threads value 0",
             ['info string Threads takes a number from 1 to 256, not "0"']),
            ("setoption name Clear Hash", []),
            ("setoption value 3", ["info string setoption needs a name"]),
        ]
        for line, answer in table:
            e.send(line)
            got = ready(e)
            expect(got == answer, "%s: %r" % (line, got))


def case_mate_scores_and_no_legal_move(engine):
    table = [
        (MATE_IN_ONE, "go depth 5", "mate 1", "a1a8"),
        (MATED_IN_ONE, "go depth 5", "mate -1", None),
        (BLACK_MATED, "go depth 5", None, "0000"),
        (STALEMATE, "go depth 5", None, "0000"),
        (BLACK_MATED, "go wtime 1000 btime 1000", None, "0000"),
    ]
    with start(engine) as e:
        for fen, go, score, move in table:
            e.send("position fen " + fen)
            infos, best, ponder, others = search(e, go)
            if score is not None:
                expect(infos and infos[-1].group(2) == score,
                       "%s: score %r" % (fen, [i.group(0) for i in infos]))
            if move is not None:
                expect(best == move, "%s: bestmove %s" % (fen, best))
            if move == "0000":
                expect(ponder is None and others in (["info depth 0 score mate 0"],
                                                     ["info depth 0 score cp 0"]),
                       "no legal move: %r" % others)


NO_POSITION = "info string no position: the last position command was refused"


def case_refused_position_leaves_none(engine):
    # A refused position leaves the engine without one: a go gets a bestmove that names
    # no move, never a move for the position before.
    with start(engine) as e:
        table = [
            ("position fen 8/8/8/8/8/8/8/8 w - - 0 1",
             'info string illegal FEN "8/8/8/8/8/8/8/8 w - - 0 1"'),
            ("position fen rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
             'info string illegal FEN "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - '
             '0 1"'),
            ("position fen", 'info string illegal FEN ""'),
            ("position middle", "info string position needs startpos or fen"),
            ("position startpos e2e4", 'info string unexpected "e2e4" in position'),
            # No side to move, and words after the last field.
            ("position fen 4k3/8/8/8/8/8/4P3/4K3 x - - 0 1",
             'info string illegal FEN "4k3/8/8/8/8/8/4P3/4K3 x - - 0 1"'),
            ("position fen 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 e2e4 moves e2e3",
             'info string illegal FEN "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1 e2e4"'),
        ]
        for line, answer in table:
            e.send("position fen " + MATE_IN_ONE)
            e.send(line)
            got = ready(e)
            expect(got == [answer + "; no position until the next one"], "%s: %r" % (line, got))
            infos, best, _, others = search(e, "go depth 3")
            expect((infos, best, others) == ([], "(none)", [NO_POSITION]),
                   "%s: %r %r" % (line, best, others))
        # An infinite go without a position still waits for stop.
        e.send("go infinite")
        expect(e.read_line() == NO_POSITION, "the reason at once")
        expect(e.read_quiet(0.5) == [], "no bestmove before stop")
        e.send("stop")
        expect(e.read_line() == "bestmove (none)", "bestmove after stop")
        e.send("position fen " + MATE_IN_ONE)  # the next position is searched again
        expect(search(e, "go depth 3")[1] == "a1a8", "a position again")


def case_illegal_move_takes_the_prefix(engine):
    with start(engine) as e:
        table = [
            ("position startpos moves e2e4 e7e5 e1g1", "e1g1", 2),  # castling through a piece
            ("position startpos moves e2e4 e7e5 e4e5", "e4e5", 2),  # pawn takes straight
            ("position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 d2d3 f8c5 e1c1", "e1c1", 8),
            ("position startpos moves e2e4 Nf3", "Nf3", 1),  # algebraic is no UCI move
            ("position startpos moves a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 e7e5 b7a8", "b7a8", 8),
        ]
        for line, move, ply in table:
            e.send(line)
            got = ready(e)
            expect(got == ["info string illegal move %s at ply %d; position taken up to it"
                           % (move, ply)], "%s: %r" % (line, got))
            # The moves before the bad one are played: the answer is a move there.
            prefix = line[:line.index(" " + move)]
            _, best, _, _ = search(e, "go depth 2")
            e.send("%s %s" % (prefix, best))
            expect(ready(e) == [], "%s: bestmove %s is a move after the prefix" % (line, best))
        # Promotion and castling written the UCI way are played.
        e.send("position startpos moves a2a4 b7b5 a4b5 a7a6 b5a6 c8b7 a6b7 e7e5 b7a8q "
               "f8c5 g1f3 g8f6 e2e3 e8g8 f1e2 d7d6 e1g1")
        expect(ready(e) == [], "promotion and both castlings")


def three_hundred_plies():
    """A legal game of 300 plies, white to move after it: knights out and back, and a
    pawn step for each side every 18 plies, so that no fifty-move draw comes."""
    pawn_steps = []
    for f in "abcdegh":
        for w, b in (("2", "7"), ("3", "6")):
            pawn_steps.append("%s%s%s%s %s%s%s%s" % (f, w, f, chr(ord(w) + 1), f, b, f, chr(ord(b) - 1)))
    pawn_steps.append("f2f4 f7f5")
    # By file, the white pawn's first step before its second.
    pawn_steps.sort(key=lambda p: (p[0], p[1]))
    knights = "g1f3 g8f6 f3g1 f6g8".split() * 4
    moves = []
    for step in pawn_steps:
        moves += step.split() + knights
    while len(moves) < 300:
        moves += knights[:4]
    return moves[:300]


def case_three_hundred_plies(engine):
    moves = three_hundred_plies()
    with start(engine) as e:
        line = "position startpos moves " + " ".join(moves)
        expect(len(line) > 1400, "a long line")
        e.send(line)
        expect(ready(e) == [], "300 plies accepted")
        infos, best, _, _ = search(e, "go depth 3")
        expect(best in ("g1f3", "g1e2", "g1h3", "b1c3", "b1d2", "b1a3") or best[1] in "23456",
               "a white move: %s" % best)
        # The ply of a bad 301st move shows that all 300 were played.
        e.send(line + " e1e3")
        expect(ready(e) == ["info string illegal move e1e3 at ply 300; position taken up to it"],
               "the 301st ply")


def case_long_games(engine):
    # However long the game or high its move number, the engine moves for the side the
    # interface has to move; a game longer than the engine keeps leaves it no position.
    initial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 990"
    game = long_game(1984)
    table = [
        (initial, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6".split(), True),
        ("4k3/8/8/8/8/8/4P3/4K3 b - - 0 993", [], False),
        ("4k3/8/8/8/8/8/4P3/4K3 w - - 3 99999999999999999999", [], True),
        (LONG_GAME_FEN, game[:1983], False),
    ]
    with start(engine) as e:
        for fen, moves, white in table:
            e.send("position fen %s%s" % (fen, " moves " + " ".join(moves) if moves else ""))
            expect(ready(e) == [], "%s and %d plies taken" % (fen, len(moves)))
            _, best, _, _ = search(e, "go depth 3")
            piece = piece_at(fen, moves, best[:2])
            expect(piece is not None and piece.isupper() == white,
                   "%s and %d plies: %s moves the %s" % (fen, len(moves), best, piece))
        e.send("position fen %s moves %s" % (LONG_GAME_FEN, " ".join(game)))
        expect(ready(e) == ["info string move %s passes ply 1983, the longest game the engine "
                            "keeps; no position until the next one" % game[-1]], "ply 1984")
        infos, best, _, others = search(e, "go depth 3")
        expect((infos, best, others) == ([], "(none)", [NO_POSITION]), "%r %r" % (best, others))


def case_overlong_position_line(engine):
    # A position command longer than a line may be leaves no position, whether it comes
    # between searches or during one; other overlong lines are ignored.
    padded = "position startpos moves e2e4" + " " * 17000
    refused = ("info string position longer than 16382 characters; no position until the "
               "next one")
    with start(engine) as e:
        for line in (padded, "hello " + padded):
            e.send("position startpos")
            e.send(line)
            expect(ready(e) == [refused], "%s...: refused" % line[:10])
            infos, best, _, others = search(e, "go depth 3")
            expect((infos, best, others) == ([], "(none)", [NO_POSITION]),
                   "%s...: %r %r" % (line[:10], best, others))
        e.send("position startpos")
        e.send("go infinite")
        e.send(padded)
        lines = e.read_until(lambda l: l.startswith("bestmove"), timeout=20)
        expect(lines[-1][10] in "12", "the search it ended answers for its own position: %r"
               % lines[-1])
        expect(ready(e) == [refused], "refused after the search")
        infos, best, _, others = search(e, "go depth 3")
        expect((infos, best, others) == ([], "(none)", [NO_POSITION]), "%r %r" % (best, others))
        e.send("position startpos moves e2e4")
        e.send("go depth 1" + " " * 17000)
        expect(ready(e) == ["info string line longer than 16382 characters ignored"],
               "an overlong go is ignored")
        _, best, _, _ = search(e, "go depth 1")
        expect(best[1] in "78", "a black move: %s" % best)


def case_depth_matches_xboard_nodes(engine):
    if SEVERAL_THREADS:
        skip_case("on several threads the node counts differ from one search to the next")
    table = [(MIDDLEGAME, 6), (ENDGAME, 9), (MATE_IN_ONE, 4),
             ("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5)]
    for fen, depth in table:
        with Engine(engine, args=["-sd", str(depth), fen], timeout=60) as x:
            x.send("go")
            lines = x.read_until("kibitz", timeout=60)
        xboard = {int(m.group(1)): int(m.group(4)) for m in map(THINKING.match, lines) if m}
        with start(engine) as e:
            e.send("position fen " + fen)
            infos, _, _, _ = search(e, "go depth %d" % depth)
        uci = {int(i.group(1)): int(i.group(5)) for i in infos}
        expect(uci == xboard, "%s: uci %r, xboard %r" % (fen, uci, xboard))

    # The same game given move by move under xboard and as one position command.
    moves = "e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6".split()
    with Engine(engine, timeout=60) as x:
        for line in ["xboard", "new", "post", "force"] + moves + ["sd 6", "go"]:
            x.send(line)
        lines = x.read_until("kibitz", timeout=60)
    xboard = {int(m.group(1)): int(m.group(4)) for m in map(THINKING.match, lines) if m}
    with start(engine) as e:
        e.send("position startpos moves " + " ".join(moves))
        infos, _, _, _ = search(e, "go depth 6")
    uci = {int(i.group(1)): int(i.group(5)) for i in infos}
    expect(uci == xboard, "game: uci %r, xboard %r" % (uci, xboard))


def case_info_lines(engine):
    with start(engine) as e:
        e.send("position fen " + MIDDLEGAME)
        infos, best, ponder, others = search(e, "go depth 6")
        expect([int(i.group(1)) for i in infos] == list(range(1, 7)), "one line per depth")
        expect(not others, "nothing else: %r" % others)
        pv = infos[-1].group(7).split()
        expect(best == pv[0] and ponder == pv[1], "bestmove and ponder from the PV")
        nodes = [int(i.group(5)) for i in infos]
        expect(nodes == sorted(nodes), "nodes count up")


def case_limits(engine):
    with start(engine) as e:
        e.send("position fen " + MIDDLEGAME)
        start_time = time.monotonic()
        infos, best, _, _ = search(e, "go movetime 300")
        took = time.monotonic() - start_time
        # A tenth and the move overhead are kept back: the answer comes inside the time,
        # yet after more than a third of it (no iteration starts past half the plan).
        expect(0.1 < took < 0.3, "movetime 300 took %.2f s" % took)

        # The same fixed time as xboard's st 1: never past the second the interface allows.
        e.send("position fen " + MIDDLEGAME)
        start_time = time.monotonic()
        search(e, "go movetime 1000")
        took = time.monotonic() - start_time
        expect(took < 1.0, "movetime 1000 took %.3f s" % took)

        e.send("position fen " + MIDDLEGAME)
        infos, best, _, _ = search(e, "go nodes 30000")
        expect(infos and int(infos[-1].group(5)) < 60000,
               "node budget: %r" % [i.group(0) for i in infos[-1:]])

        # Five seconds on the clock with 40 moves to go: the allotment is small. A clock
        # already overstepped (some interfaces send it below 0) means no time, not none.
        for go in ["go wtime 5000 btime 5000 movestogo 40", "go wtime 5000 btime 1 winc 100",
                   "go btime 2000 wtime 5000 binc 0 winc 0", "go wtime -300 btime 5000",
                   "go wtime 0 btime 0 movestogo 1"]:
            start_time = time.monotonic()
            search(e, go)
            took = time.monotonic() - start_time
            expect(took < 2.5, "%s took %.2f s" % (go, took))

        e.send("position fen " + MIDDLEGAME)
        infos, best, _, _ = search(e, "go depth 5 searchmoves a2a3 h2h3")
        expect(best in ("a2a3", "h2h3"), "searchmoves: %s" % best)
        expect(all(i.group(7).split()[0] in ("a2a3", "h2h3") for i in infos), "PVs from the list")
        infos, best, _, _ = search(e, "go depth 5 searchmoves b1c3")
        expect(best == "b1c3", "one named move: %s" % best)

        e.send("position fen " + MATE_IN_ONE)
        infos, best, _, _ = search(e, "go mate 1")
        expect(best == "a1a8" and infos[-1].group(2) == "mate 1", "go mate 1")


# A keyword without its number is reported and skipped; the keyword after it keeps its
# meaning: (position, go, the keyword reported).
GO_MISSING_NUMBER = [
    ("position startpos", "go winc depth 1", "winc"),
    ("position startpos moves e2e4", "go winc depth 1", "winc"),  # black reads white's too
    ("position startpos moves e2e4", "go btime depth 1", "btime"),
    ("position startpos", "go movetime x depth 1", "movetime"),
]


def case_go_keyword_without_a_number(engine):
    with start(engine) as e:
        for position, go, keyword in GO_MISSING_NUMBER:
            e.send(position)
            infos, _, _, others = search(e, go, timeout=10)  # ends by itself at depth 1
            expect(others == ["info string go: %s needs a number; ignored" % keyword],
                   "%s: %r" % (go, others))
            expect([i.group(1) for i in infos] == ["1"], "%s: depth 1 only" % go)
        # The move filter after a bare nodes stays: only e2e4 is searched, until stop.
        e.send("position startpos")
        e.send("go nodes searchmoves e2e4")
        lines = e.read_until("info depth 3")
        e.send("stop")
        lines += e.read_until("bestmove")
        expect(lines[0] == "info string go: nodes needs a number; ignored", lines[0])
        expect(all(INFO.match(l).group(7).split()[0] == "e2e4" for l in lines[1:-1]),
               "PVs from the filter: %r" % lines)
        expect(BESTMOVE.match(lines[-1]).group(1) == "e2e4", lines[-1])


def deepest(infos):
    return max(int(i.group(1)) for i in infos) if infos else 0


def case_clocks_that_name_no_time(engine):
    with start(engine) as e:
        # A zero clock with an increment (as Knights sends it) plans on the increment:
        # a real search, not depth 1 in a few milliseconds.
        e.send("position fen " + MIDDLEGAME)
        start_time = time.monotonic()
        infos, _, _, _ = search(e, "go wtime 0 btime 0 winc 400 binc 400 movestogo 2", timeout=10)
        took = time.monotonic() - start_time
        expect(deepest(infos) >= 4, "zero clock + increment: depth %d" % deepest(infos))
        expect(took < 2.0, "zero clock + 400 ms increment took %.2f s" % took)
        # A clock for the other side only, or an own clock too large to read: a timed
        # search on a zero clock, which ends by itself at once.
        for go, said in [("go btime 1000", []),
                         ("go wtime 99999999999999999999 btime 1",
                          ["info string go: wtime needs a number; ignored"])]:
            e.send("position fen " + MIDDLEGAME)
            start_time = time.monotonic()
            _, best, _, others = search(e, go, timeout=10)
            took = time.monotonic() - start_time
            expect(others == said, "%s: %r" % (go, others))
            expect(took < 1.0 and best != "0000", "%s: %s after %.2f s" % (go, best, took))


def case_stop_during_infinite(engine):
    with start(engine) as e:
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        e.read_until(lambda l: (INFO.match(l) and int(INFO.match(l).group(1)) >= 5), timeout=30)
        # No bestmove comes while the search runs on its own.
        quiet = e.read_quiet(0.5)
        expect(not any(BESTMOVE.match(l) for l in quiet), "bestmove before stop: %r" % quiet)
        sent = time.monotonic()
        e.send("stop")
        lines = e.read_until(lambda l: BESTMOVE.match(l) is not None, timeout=5)
        latency = time.monotonic() - sent
        print("     stop answered in %.1f ms" % (latency * 1000))
        expect(latency < 1.0, "stop took %.3f s" % latency)
        expect(ready(e) == [], "one bestmove")


def case_infinite_search_that_ends_waits(engine):
    # A mate is found at once; the bestmove still waits for stop.
    with start(engine) as e:
        e.send("position fen " + MATE_IN_ONE)
        e.send("go infinite")
        lines = e.read_quiet(0.8)
        expect(lines and all(INFO.match(l) for l in lines), "only info lines: %r" % lines)
        expect(ready(e) == [], "isready answered while waiting")
        e.send("stop")
        expect(e.read_line() == "bestmove a1a8", "bestmove after stop")
        # No legal move under go infinite: bestmove 0000, also only after stop.
        e.send("position fen " + BLACK_MATED)
        e.send("go infinite")
        expect(e.read_line() == "info depth 0 score mate 0", "mated")
        expect(e.read_quiet(0.3) == [], "waits for stop")
        e.send("stop")
        expect(e.read_line() == "bestmove 0000", "bestmove 0000 after stop")


def case_isready_while_searching(engine):
    with start(engine) as e:
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        before = e.read_until(lambda l: INFO.match(l) and int(INFO.match(l).group(1)) >= 6,
                              timeout=30)
        depth_before = int(INFO.match(before[-1]).group(1))
        for _ in range(3):
            sent = time.monotonic()
            lines = ready(e)
            expect(time.monotonic() - sent < 1.0, "readyok at once")
            expect(not any(BESTMOVE.match(l) for l in lines), "search goes on: %r" % lines)
        # The search carries on from the depth it was in.
        after = e.read_until(lambda l: INFO.match(l) is not None, timeout=60)
        depths = [int(INFO.match(l).group(1)) for l in after if INFO.match(l)]
        expect(depths[-1] >= depth_before, "depth %d after %d" % (depths[-1], depth_before))
        e.send("stop")
        e.read_until("bestmove")
        expect(ready(e) == [], "one bestmove")


def case_ponder(engine):
    with start(engine) as e:
        # Pondering on the position after the expected reply: no bestmove until ponderhit,
        # then a timed search on the clock.
        e.send("position startpos moves e2e4 e7e5 g1f3 b8c6")
        e.send("go ponder wtime 4000 btime 4000 winc 0 binc 0")
        quiet = e.read_quiet(0.7)
        expect(quiet and not any(BESTMOVE.match(l) for l in quiet), "pondering: %r" % quiet)
        sent = time.monotonic()
        e.send("ponderhit")
        lines = e.read_until("bestmove", timeout=10)
        took = time.monotonic() - sent
        expect(took < 2.0, "ponderhit then %.2f s on a 4 s clock" % took)
        expect(ready(e) == [], "one bestmove")

        # A miss: the interface stops the ponder search and gets a bestmove it ignores.
        e.send("position startpos moves e2e4 e7e5 g1f3 b8c6")
        e.send("go ponder wtime 4000 btime 4000")
        e.read_quiet(0.3)
        e.send("stop")
        e.read_until("bestmove", timeout=5)
        expect(ready(e) == [], "one bestmove")

        # A ponder search that ends by itself (a mate) still waits for ponderhit.
        e.send("position fen " + MATE_IN_ONE)
        e.send("go ponder wtime 4000 btime 4000")
        quiet = e.read_quiet(0.5)
        expect(not any(BESTMOVE.match(l) for l in quiet), "waits: %r" % quiet)
        e.send("ponderhit")
        expect(e.read_line() == "bestmove a1a8", "bestmove after ponderhit")

        # node-uci's ponderhit sends isready right after it.
        e.send("position startpos moves d2d4 d7d5")
        e.send("go ponder wtime 3000 btime 3000")
        e.read_quiet(0.3)
        e.send("ponderhit")
        e.send("isready")
        lines = e.read_until("bestmove", timeout=10)
        expect("readyok" in lines or e.read_line() == "readyok", "readyok: %r" % lines)


def case_commands_that_end_a_search(engine):
    # A position sent before the bestmove (an interface that does not wait) ends the
    # search; the bestmove comes, then the new position is used.
    with start(engine) as e:
        e.send("position fen " + MIDDLEGAME)
        e.send("go infinite")
        e.read_until("info depth 3")
        e.send("position fen " + MATE_IN_ONE)
        lines = e.read_until("bestmove")
        expect(lines[-1].split()[1] not in ("a1a8",), "bestmove of the old position")
        infos, best, _, _ = search(e, "go depth 2")
        expect(best == "a1a8", "the new position: %s" % best)
        e.send("go infinite")
        e.read_until("info depth 1")
        e.send("quit")
        rest = e.rest_of_output()
        expect(sum(1 for l in rest if BESTMOVE.match(l)) == 1, "quit: one bestmove %r" % rest)
        expect(e.wait() == 0, "exit status 0")


def case_book(engine):
    with start(engine, book=BOOK) as e:
        expect(ready(e) == ["info string book quorvanebook.pgn: 1 games as white, 0 as black"],
               "book read")
        e.send("position startpos")
        infos, best, ponder, others = search(e, "go wtime 10000 btime 10000")
        expect(best == "e2e4" and not infos and others == ["info string book move e2e4"],
               "book move: %s %r" % (best, others))
        e.send("position startpos moves e2e4 e7e5")
        _, best, _, others = search(e, "go wtime 10000 btime 10000")
        expect(best == "g1f3" and others == ["info string book move g1f3"], "second book move")
        # A game that left the book, then the next one from the start: the book again.
        e.send("position startpos moves e2e4 c7c5")
        infos, best, _, others = search(e, "go wtime 10000 btime 10000")
        expect(infos and not others, "out of book after 1...c5: %r" % others)
        e.send("position startpos")
        _, best, _, others = search(e, "go wtime 10000 btime 10000")
        expect(best == "e2e4" and others == ["info string book move e2e4"], "book again")
        # Analysis searches.
        e.send("position startpos")
        infos, best, _, others = search(e, "go depth 3")
        expect(infos and not others, "go depth searches: %r" % others)
        # The same start given as a FEN is out of book.
        e.send("position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
        infos, best, _, others = search(e, "go wtime 10000 btime 10000")
        expect(infos and not others, "FEN: no book")
        e.send("setoption name OwnBook value false")
        e.send("position startpos")
        infos, best, _, others = search(e, "go wtime 10000 btime 10000")
        expect(infos and not others, "OwnBook off: %r" % others)
        e.send("setoption name OwnBook value true")
        # Another file, its name with a blank; then none.
        e.write_file("my book.pgn", BOOK.replace("White", "Black", 1)
                     .replace('[Black "Someone"]', '[White "Someone"]'))
        e.send("setoption name BookFile value my book.pgn")
        expect(ready(e) == ["info string book my book.pgn: 0 games as white, 1 as black"],
               "other book")
        e.send("position startpos moves e2e4")
        _, best, _, others = search(e, "go wtime 10000 btime 10000")
        expect(best == "e7e5", "book move for black: %s" % best)
        e.send("setoption name BookFile value <empty>")
        expect(ready(e) == ["info string no book games read from (no file)"], "no book")
        e.send("setoption name BookFile value " + "x" * 5000)
        expect(ready(e) == ["info string BookFile name longer than 4095 characters; "
                            "book unchanged"], "overlong name")


def case_ucinewgame(engine):
    with start(engine) as e:
        e.send("position fen " + MIDDLEGAME)
        first, _, _, _ = search(e, "go depth 6")
        e.send("position fen " + MIDDLEGAME)
        again, _, _, _ = search(e, "go depth 6")
        # The counts compare only on one thread: on several they differ from one search
        # to the next, tables or not.
        if not SEVERAL_THREADS:
            expect(int(again[-1].group(5)) < int(first[-1].group(5)), "the tables help a repeat")
        e.send("ucinewgame")
        expect(ready(e) == ["info string no book games read from quorvanebook.pgn"],
               "new game: %r")
        e.send("position fen " + MIDDLEGAME)
        fresh, _, _, _ = search(e, "go depth 6")
        if not SEVERAL_THREADS:
            expect(fresh[-1].group(5) == first[-1].group(5), "cleared tables: the same count")
        # ucinewgame sets up the initial position.
        e.send("ucinewgame")
        ready(e)
        _, best, _, _ = search(e, "go depth 1")
        expect(best[1] in "12", "a white first move: %s" % best)


CASES = [case_handshake, case_uci_flag_and_end_of_input, case_xboard_stays_default,
         case_unknown_words, case_options, case_mate_scores_and_no_legal_move,
         case_refused_position_leaves_none, case_illegal_move_takes_the_prefix,
         case_three_hundred_plies, case_long_games, case_overlong_position_line,
         case_depth_matches_xboard_nodes, case_info_lines,
         case_go_keyword_without_a_number, case_limits, case_clocks_that_name_no_time, case_stop_during_infinite, case_infinite_search_that_ends_waits,
         case_isready_while_searching, case_ponder, case_commands_that_end_a_search,
         case_book, case_ucinewgame]


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
