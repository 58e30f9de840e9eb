"""Chess960 end to end in both protocols: UCI's UCI_Chess960 with castling as the king
taking its own rook, xboard's variant fischerandom with castling as O-O and O-O-O, the
book kept out of Chess960 games, and standard chess as before once the variant is off.

    python3 test_chess960.py ENGINE_PATH

Where Stockfish is installed, the self-played UCI game is refereed by it: every move the
engine plays must be among Stockfish's legal moves for the same Chess960 position.
"""

import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402

# A Chess960 start position (king on b1 between rooks on a1 and h1), and a line to both
# sides' queen-side castling, written the UCI way.
START = "rknbbqnr/pppppppp/8/8/8/8/PPPPPPPP/RKNBBQNR w KQkq - 0 1"
TO_CASTLING = "c1b3 c8b6 c2c3 c7c6 d1c2 d8c7".split()
# Castling to the queen side mates, and nothing else does: the king on b1 keeps the rook
# from reaching d1 by itself.
CASTLING_MATES = "2rkr3/2p1p3/8/1B6/8/8/8/RK6 w Q - 0 1"
BOOK = '[White "Quorvane"]\n[Black "Opponent"]\n1.e4 e5 *\n'
MOVE_LINE = re.compile(r"^move (\S+)$")
GAME_PLIES = 40


def uci(engine, chess960=True, args=()):
    e = Engine(engine, args=["--uci", *args], timeout=30)
    e.send("uci")
    options = e.read_until("uciok")
    if chess960:
        e.send("setoption name UCI_Chess960 value true")
    return e, options


def bestmove(e, go="go nodes 3000"):
    """The bestmove of one go, and the complaints about the position said before it."""
    e.send(go)
    lines = e.read_until(lambda line: line.startswith("bestmove"))
    return lines[-1].split()[1], [l for l in lines if re.match(r"info string (illegal|no pos)", l)]


def position(e, fen, moves):
    e.send("position fen %s%s" % (fen, (" moves " + " ".join(moves)) if moves else ""))


class Referee:
    """Stockfish's legal moves of a Chess960 position, or None without Stockfish."""

    def __init__(self):
        path = shutil.which("stockfish") or "/usr/games/stockfish"
        self.proc = None
        if os.access(path, os.X_OK):
            self.proc = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                         universal_newlines=True, bufsize=1)
            self.send("uci")
            self.send("setoption name UCI_Chess960 value true")

    def send(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()

    def legal(self, fen, moves):
        if not self.proc:
            return None
        self.send("position fen %s moves %s" % (fen, " ".join(moves)))
        self.send("go perft 1")
        found = set()
        for line in self.proc.stdout:
            if line.startswith("Nodes searched"):
                return found
            if ": " in line:
                found.add(line.split(":")[0].strip())
        raise AssertionError("Stockfish ended")

    def close(self):
        if self.proc:
            self.send("quit")
            self.proc.wait(timeout=10)


def case_uci_option_listed(engine):
    e, options = uci(engine, chess960=False)
    with e:
        line = "option name UCI_Chess960 type check default false"
        expect(line in options, "%s in %r" % (line, options))


def case_uci_game_with_castling_as_king_takes_rook(engine):
    # Both sides castle by taking their own rook, then the engine plays both sides on,
    # each move given back in the position's move list as an interface would: in each
    # style, and under the strength limit.
    referee = Referee()
    try:
        for args, options in (((), []), (("--search", "selective"), []),
                              ((), ["UCI_LimitStrength value true", "UCI_Elo value 1200"])):
            e, _ = uci(engine, args=args)
            with e:
                for option in options:
                    e.send("setoption name " + option)
                e.send("ucinewgame")
                moves = TO_CASTLING + ["b1a1", "b8a8"]
                for ply in range(GAME_PLIES):
                    position(e, START, moves)
                    move, notes = bestmove(e)
                    expect(not notes, "%r after %s: %r" % (args, " ".join(moves), notes))
                    if move == "0000":
                        break
                    legal = referee.legal(START, moves)
                    expect(legal is None or move in legal,
                           "%r ply %d: %s is not among %r" % (args, ply, move, sorted(legal or [])))
                    moves.append(move)
                expect(len(moves) > len(TO_CASTLING) + 10, "game too short: %r" % moves)
    finally:
        referee.close()


def case_uci_castling_forms_by_mode(engine):
    # With UCI_Chess960 castling is the king taking its rook, and the two-file step is no
    # move; without it the standard form stays, and so does a Shredder castling field.
    line = "e2e4 e7e5 g1f3 b8c6 f1c4 f8c5".split()
    standard = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w %s - 0 1"
    for chess960, rights, castling, good in ((True, "KQkq", "e1h1", True),
                                             (True, "HAha", "e1g1", False),
                                             (False, "KQkq", "e1g1", True),
                                             (False, "HAha", "e1g1", True),
                                             (False, "KQkq", "e1h1", False)):
        e, _ = uci(engine, chess960)
        with e:
            position(e, standard % rights, line + [castling])
            _, notes = bestmove(e, "go depth 2")
            expect((not notes) == good, "%s %s %s: %r" % (chess960, rights, castling, notes))
    e, _ = uci(engine)
    with e:
        position(e, CASTLING_MATES, [])
        move, _ = bestmove(e, "go depth 3")
        expect(move == "b1a1", "castling mates, written b1a1: %r" % move)


def xboard(engine):
    e = Engine(engine, timeout=30)
    e.send("xboard")
    e.send("protover 2")
    features = e.read_until("feature done=1")
    return e, features


def engine_move(e):
    lines = e.read_until(lambda l: MOVE_LINE.match(l) is not None, timeout=60)
    return MOVE_LINE.match(lines[-1]).group(1), lines[:-1]


def case_xboard_variant(engine):
    e, features = xboard(engine)
    with e:
        expect('feature variants="normal,fischerandom"' in features, "features %r" % features)
        e.send("new")
        e.send("variant crazyhouse")
        lines = e.sync()
        expect(lines == ["Error (unsupported variant): variant crazyhouse"], "%r" % lines)


def case_xboard_game_with_castling_as_o_o(engine):
    e, _ = xboard(engine)
    with e:
        e.send("new")
        e.send("variant fischerandom")
        e.send("setboard " + START)
        e.send("force")
        for m in TO_CASTLING + ["O-O-O", "O-O-O"]:
            e.send(m)
        # Taking both castlings back and playing them again in the king-takes-rook form,
        # and white's as the king's move to its square, as some interfaces write it.
        e.send("remove")
        e.send("b1c1")
        e.send("b8a8")
        lines = e.sync()
        expect(lines == [], "moves refused: %r" % lines)
        e.send("sd 3")
        e.send("go")
        move, _ = engine_move(e)
        expect(re.match(r"^[a-h][1-8][a-h][1-8]$", move), "white's move %r" % move)
        e.send("setboard " + CASTLING_MATES)
        e.send("go")
        move, _ = engine_move(e)
        expect(move == "O-O-O", "castling mates, written O-O-O: %r" % move)
        # "new" is standard chess again: the same position has no castling right there.
        e.send("new")
        e.send("setboard " + CASTLING_MATES)
        e.send("go")
        move, _ = engine_move(e)
        expect(move != "O-O-O" and not move.startswith("b1"), "standard chess: %r" % move)


def case_book_off_in_chess960(engine):
    # The book's games are standard chess: a Chess960 game from the same array is searched.
    e, _ = xboard(engine)
    with e:
        e.write_file("quorvanebook.pgn", BOOK)
        e.send("post")
        e.send("sd 2")
        for variant, from_book in ((None, True), ("fischerandom", False), ("normal", True)):
            e.send("new")
            e.send("sd 2")
            if variant:
                e.send("variant " + variant)
            e.send("white")
            e.send("go")
            move, lines = engine_move(e)
            searched = any(re.match(r"^ *\d+ ", l) for l in lines)
            expect(searched != from_book, "%s: %s after %r" % (variant, move, lines))
            e.sync()
    for chess960 in (False, True):
        e, _ = uci(engine, chess960)
        with e:
            e.write_file("quorvanebook.pgn", BOOK)
            e.send("setoption name BookFile value quorvanebook.pgn")
            e.send("ucinewgame")
            e.send("position startpos")
            e.send("go wtime 10000 btime 10000")
            lines = e.read_until(lambda line: line.startswith("bestmove"))
            searched = any(l.startswith("info depth") for l in lines)
            expect(searched == chess960, "UCI_Chess960 %s: %r" % (chess960, lines))


CASES = [case_uci_option_listed, case_uci_game_with_castling_as_king_takes_rook,
         case_uci_castling_forms_by_mode, case_xboard_variant,
         case_xboard_game_with_castling_as_o_o, case_book_off_in_chess960]

if __name__ == "__main__":
    sys.exit(run_cases(CASES))
