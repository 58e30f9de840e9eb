"""tools/make_book.py on small PGN files: which games it keeps, the lines it writes, and
that the engine plays from the book it wrote.

    python3 test_make_book.py ENGINE_PATH
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shell"))
from engine_pipe import Engine, EngineError, run_cases  # noqa: E402

SCRIPT = os.path.join(HERE, "..", "..", "tools", "make_book.py")
MOVE_LINE = re.compile(r"^move (\S+)$")

# Games as xboard saves them: move numbers alone at a line's end, comments with scores,
# a result comment. The engine is "A" here, as the match tool names it.
GAMES = """[White "A"]
[Black "B"]
[Result "1/2-1/2"]

1. e4 {+0.10/8} e5 2. Nf3 {+0.2/9 0.3} Nc6 3.
Bb5 a6 (3... Nf6 4. O-O) 4. Ba4 Nf6 $1 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 9. h3 Nb8
10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 14. Ng3 g6 15. a4 c5 16. d5 c4 17. Bg5 h6
{Xboard adjudication: repetition} 1/2-1/2

[White "B"]
[Black "A"]
[Result "0-1"]

1. d4 d5 2. c4 e6 3. Nc3 Nf6 0-1

[White "A"]
[Black "B"]
[Result "0-1"]

1. c4 e5 2. g4 Qh4 0-1

[White "B"]
[Black "C"]
[Result "1-0"]

1. Nf3 d5 1-0

[White "Quorvane 5.2.2 Wv"]
[Black "B"]
[Result "*"]

1. b3 e5 *

[White "A"]
[Black "B"]
[Result "1-0"]

1. g4 {+0.00/1} {Error writing to second chess program} 1-0
"""

# A game from a set-up position, and the opening line that leads to it.
SET_UP_GAME = """[White "B"]
[Black "A"]
[Result "1-0"]
[FEN "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq c6 0 1"]
[SetUp "1"]

1. Nf3 d6 2. d4 1-0

[White "A"]
[Black "B"]
[Result "1-0"]
[FEN "rnbqkbnr/pp1ppppp/8/2p5/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 1"]
[SetUp "1"]

1. Nf3 d6 2. d4 cxd4 1-0
"""
OPENINGS = """[Event "Sicilian"]
1. e4 c5 *
"""


def make_book(folder, *args):
    done = subprocess.run([sys.executable, SCRIPT, "-o", os.path.join(folder, "quorvanebook.pgn"),
                           *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, cwd=folder,
                          timeout=60)
    out = done.stdout.decode("latin-1")
    if done.returncode != 0:
        raise EngineError("make_book.py failed: %s" % out)
    return out, open(os.path.join(folder, "quorvanebook.pgn"), encoding="latin-1").read()


def write(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return path


def book_keeps_the_games_not_lost(engine):
    folder = tempfile.mkdtemp(prefix="quorvane-book-")
    try:
        games = write(folder, "games.pgn", GAMES)
        report, book = make_book(folder, "--player", "A", games)
        # Kept: the draw (as white, cut to 32 plies) and the win as black; not the loss,
        # the game without the engine, the unfinished one or the one a crash ended.
        expected = ('[Black "B"]\n[White "Quorvane"]\n[Result "1/2-1/2"]\n'
                    "1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 4.Ba4 Nf6 5.O-O Be7 6.Re1 b5 7.Bb3 d6 8.c3 O-O "
                    "9.h3 Nb8 10.d4 Nbd7 11.Nbd2 Bb7 12.Bc2 Re8 13.Nf1 Bf8 14.Ng3 g6 15.a4 c5 "
                    "16.d5 c4 *\n\n"
                    '[White "B"]\n[Black "Quorvane"]\n[Result "0-1"]\n'
                    "1.d4 d5 2.c4 e6 3.Nc3 Nf6 *\n\n")
        if book != expected:
            raise EngineError("book:\n%s\nexpected:\n%s" % (book, expected))
        for figure in ("kept 2 (1 as white, 1 as black)", "1 lost", "2 unfinished",
                       "1 without Quorvane", "distinct first moves: 2 (d4 e4)"):
            if figure not in report:
                raise EngineError("report lacks %r: %s" % (figure, report))
        # The engine reads the book it wrote: as white it opens with the one white game.
        e = Engine(engine, cwd=folder)
        try:
            e.send("xboard")
            e.send("new")
            e.send("go")
            move = MOVE_LINE.match(e.read_until(lambda l: MOVE_LINE.match(l), timeout=60)[-1])
            if move.group(1) != "e2e4":
                raise EngineError("the engine opened with %s, not the book's e2e4" % move.group(1))
        finally:
            e.close()
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def book_leads_set_up_games_from_the_opening_line(engine):
    if not shutil.which("pgn-extract", path=os.environ.get("PATH", "") + os.pathsep + "/usr/games"):
        if os.environ.get("CI") == "true":
            raise EngineError("pgn-extract is not installed")
        print("skip book_leads_set_up_games_from_the_opening_line: no pgn-extract")
        return
    folder = tempfile.mkdtemp(prefix="quorvane-book-")
    try:
        games = write(folder, "games.pgn", SET_UP_GAME)
        openings = write(folder, "openings.pgn", OPENINGS)
        # Without the line the set-up game cannot be replayed from the initial position.
        report, book = make_book(folder, "--player", "A", games)
        if "kept 0" not in report or "1 from a set-up position" not in report:
            raise EngineError("without --openings: %s" % report)
        report, book = make_book(folder, "--player", "A", "--openings", openings, games)
        expected = ('[Black "B"]\n[White "Quorvane"]\n[Result "1-0"]\n'
                    "1.e4 c5 2.Nf3 d6 3.d4 cxd4 *\n\n")
        if book != expected:
            raise EngineError("book:\n%s\nexpected:\n%s" % (book, expected))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run_cases([book_keeps_the_games_not_lost,
                        book_leads_set_up_games_from_the_opening_line]))
