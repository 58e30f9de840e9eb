"""The opening book end to end: tiny PGN files in the engine's working directory, and
what the engine then plays from them.

    python3 test_book.py ENGINE_PATH
"""

import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, EngineError, expect, run_cases  # noqa: E402

MOVE_LINE = re.compile(r"^move (\S+)$")
KIBITZ = re.compile(r"^kibitz W: (-?\d+) Nodes: (\d+) QNodes: (\d+) Evals: (-?\d+) "
                    r"cs: (\d+) knps: (\d+)$")
THINKING = re.compile(r"^[ \d]\d [ -]*-?\d+ +\d+ +\d+  ")

SIXTEEN_MOVES = (
    "1.e4 e5 2.Nf3 Nc6 3.Bc4 Bc5 4.c3 Nf6 5.d3 d6 6.O-O O-O 7.h3 h6 8.Re1 a6 "
    "9.a4 Ba7 10.Nbd2 Re8 11.Nf1 Be6 12.Bxe6 Rxe6 13.Ng3 d5 14.exd5 Nxd5 15.Nf5 Qf6 "
    "16.Qb3 Rd8 17.Qxb7 *\n")
SIXTEEN_PLIES = ("e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 d7d6 e1g1 e8g8 h2h3 h7h6 "
                 "f1e1 a7a6 a2a4 c5a7 b1d2 f8e8 d2f1 c8e6 c4e6 e8e6 f1g3 d6d5 e4d5 f6d5 "
                 "g3f5 d8f6 d1b3 a8d8").split()


class Move:
    """The engine's move with the lines that came with it."""

    def __init__(self, text, thinking, kibitz):
        self.text, self.thinking, self.kibitz = text, thinking, kibitz

    @property
    def from_book(self):
        # A book move has no thinking line and no node counted.
        return not self.thinking and self.kibitz[1] == 0


def engine_move(e):
    """Reads up to the engine's move line and its kibitz line."""
    lines = e.read_until(lambda l: MOVE_LINE.match(l) is not None, timeout=60)
    text = MOVE_LINE.match(lines[-1]).group(1)
    thinking = [l for l in lines[:-1] if THINKING.match(l)]
    blank = e.read_line()
    if blank != "":
        raise EngineError("expected the empty line before the kibitz, got %r" % blank)
    kibitz = KIBITZ.match(e.read_line())
    if not kibitz:
        raise EngineError("no kibitz line after the move")
    return Move(text, thinking, tuple(int(x) for x in kibitz.groups()))


def start(engine, book):
    """An engine with the book file in its directory, read again by "new"; searches kept
    shallow so that an out-of-book move comes quickly, and posted: the thinking and
    statistics lines tell a book move from a searched one."""
    e = Engine(engine)
    if book is not None:
        e.write_file("quorvanebook.pgn", book)
    e.send("new")
    e.send("sd 3")
    e.send("post")
    return e


def case_white_game(engine):
    book = '[Event "x"]\n[White "Quorvane 5.2"]\n[Black "Opponent"]\n1.e4 e5 2.Nf3 *\n'
    for answer, follows in (("e7e5", True), ("c7c5", False)):
        with start(engine, book) as e:
            e.send("go")
            m = engine_move(e)
            expect(m.text == "e2e4" and m.from_book, "book e4: %r" % vars(m))
            # W, Nodes, QNodes, Evals, and no time measured: cs and knps.
            expect(m.kibitz == (0, 0, 0, 0, 0, 0), "book kibitz %r" % (m.kibitz,))
            e.send(answer)
            m = engine_move(e)
            if follows:
                expect(m.text == "g1f3" and m.from_book, "book Nf3 after e5: %r" % vars(m))
            else:
                expect(not m.from_book and m.thinking, "search after c5: %r" % vars(m))


def case_black_game(engine):
    book = '[White "Opponent"]\n[Black "Quorvane"]\n1.e4 e5 2.Nf3 *\n'
    with start(engine, book) as e:
        e.send("e2e4")
        m = engine_move(e)
        expect(m.text == "e7e5" and m.from_book, "book e5: %r" % vars(m))
        e.send("g1f3")
        m = engine_move(e)
        expect(not m.from_book and m.thinking, "game ends with Nf3, search: %r" % vars(m))


def case_no_engine_tag(engine):
    book = '[White "Someone"]\n[Black "Else"]\n1.e4 e5 2.Nf3 *\n'
    with start(engine, book) as e:
        e.send("go")
        m = engine_move(e)
        expect(not m.from_book and m.thinking, "game of others is never played: %r" % vars(m))


def case_line_ends_after_white(engine):
    book = '[White "Quorvane"]\n1.e4 e5 2.Nf3 *\n[White "Quorvane"]\n1.d4 *\n'
    with start(engine, book) as e:
        # Keep asking until the d4 game is the one chosen; it holds that single move.
        for _ in range(40):
            e.send("new")
            e.send("go")
            m = engine_move(e)
            expect(m.from_book and m.text in ("e2e4", "d2d4"), "book choice %r" % vars(m))
            if m.text == "d2d4":
                break
        else:
            raise EngineError("d2d4 never chosen in 40 tries")
        e.send("d7d5")
        m = engine_move(e)
        expect(not m.from_book, "line ended after 1.d4: %r" % vars(m))


def case_sixteen_moves(engine):
    with start(engine, '[White "Quorvane"]\n' + SIXTEEN_MOVES) as e:
        e.send("go")
        for i in range(16):
            m = engine_move(e)
            expect(m.text == SIXTEEN_PLIES[2 * i] and m.from_book,
                   "book ply %d: %r" % (2 * i, vars(m)))
            e.send(SIXTEEN_PLIES[2 * i + 1])
        m = engine_move(e)
        expect(not m.from_book, "dropped after 32 plies: %r" % vars(m))


def case_setboard(engine):
    with start(engine, '[White "Quorvane"]\n1.e4 e5 2.Nf3 *\n') as e:
        e.send("setboard rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")
        e.send("go")
        m = engine_move(e)
        expect(not m.from_book, "setboard turns the book off: %r" % vars(m))
        # "new" reads the book again.
        e.send("new")
        e.send("go")
        m = engine_move(e)
        expect(m.from_book and m.text == "e2e4", "book back after new: %r" % vars(m))


def case_missing_file(engine):
    with Engine(engine) as e:
        e.send("sd 3")
        e.send("post")
        e.send("e2e4")  # the engine plays black at start-up
        m = engine_move(e)
        expect(not m.from_book, "no book, black searches: %r" % vars(m))
        e.send("new")
        e.send("d2d4")  # and again after "new"
        m = engine_move(e)
        expect(not m.from_book, "after new: %r" % vars(m))


def case_broken_book_text(engine):
    book = ('[White "Quorvane"]\n1.e4 e5 2.Zz9 Nc6 *\n' + "1." + "x" * 400 + "\n"
            + "\x00\x01\xff[\x7f\n" * 10 + '[White "Quorvane"]\n1.e4 *\n')
    with Engine(engine) as e:
        e.write_file("quorvanebook.pgn", book)
        e.send("new")
        e.send("post")
        lines = e.sync()
        expect("UNKNOWN COMMAND: Zz9" in lines, "bad book move answered: %r" % lines)
        e.send("go")
        m = engine_move(e)
        expect(m.from_book and m.text == "e2e4", "the good parts still play: %r" % vars(m))


def hostile_books(cwd):
    """Book files that are no file to read, made in cwd: (name, what the book file is)."""
    os.mkfifo(os.path.join(cwd, "fifo.pgn"))  # nobody writes: opening it would wait
    os.mkdir(os.path.join(cwd, "folder.pgn"))
    os.symlink("/dev/zero", os.path.join(cwd, "zero.pgn"))  # endless NUL bytes
    return ["/dev/zero", "fifo.pgn", "folder.pgn", "zero.pgn"]


BAD_BOOK = '[White "Quorvane"]\n1.e4 e5 2.Nf3 Zz9 3.Bb5 a6 *\n'


def case_uci_book_that_is_no_file(engine):
    with Engine(engine, args=["--uci"]) as e:
        for name in hostile_books(e.cwd):
            e.send("setoption name BookFile value " + name)
            e.send("isready")
            got = e.read_until(lambda l: l == "readyok")
            expect(got == ["info string no book games read from %s; not a regular file" % name,
                           "readyok"], "%s: %r" % (name, got))
        e.write_file("good.pgn", '[White "Quorvane"]\n1.e4 *\n\x00\x01' + BAD_BOOK)
        e.send("setoption name BookFile value good.pgn")
        e.send("isready")
        got = e.read_until(lambda l: l == "readyok")
        expect(got == ["info string book good.pgn: 1 games as white, 0 as black; binary content, "
                       "the games before it kept", "readyok"], "binary: %r" % got)
        e.send("quit")
        expect(e.wait() == 0 and not e.stderr_lines(), "stderr %r" % e.stderr_lines())


def case_uci_bad_book_is_one_info_line(engine):
    with Engine(engine, args=["--uci"]) as e:
        e.write_file("badbook.pgn", BAD_BOOK + BAD_BOOK)
        for command in ("setoption name BookFile value badbook.pgn", "ucinewgame"):
            e.send(command)
            e.send("isready")
            got = e.read_until(lambda l: l == "readyok")
            expect(got == ["info string book badbook.pgn: 2 games as white, 0 as black; "
                           "2 games cut short at a move that does not replay", "readyok"],
                   "%s: %r" % (command, got))
        e.send("go")
        best = e.read_until("bestmove")[-1]
        expect(best == "bestmove e2e4", "the good part still plays: %r" % best)
        e.send("quit")
        expect(e.wait() == 0 and not e.stderr_lines(), "stderr %r" % e.stderr_lines())


def case_xboard_book_that_is_no_file(engine):
    for name in ("fifo.pgn", "folder.pgn", "zero.pgn"):
        e = Engine(engine, cwd=None)
        try:
            # The book is read at start-up (silently) and again on "new" (told on stderr).
            hostile_books(e.cwd)
            os.rename(os.path.join(e.cwd, name), os.path.join(e.cwd, "quorvanebook.pgn"))
            e.send("new")
            lines = e.sync()
            expect(lines == [], "%s: stdout %r" % (name, lines))
            e.send("quit")
            expect(e.wait() == 0, "%s: exit" % name)
            expect(e.stderr_lines() == ["book quorvanebook.pgn: not a regular file"],
                   "%s: stderr %r" % (name, e.stderr_lines()))
        finally:
            e.close()


def case_start_up_is_silent(engine):
    cwd = tempfile.mkdtemp(prefix="quorvane-")
    os.mkfifo(os.path.join(cwd, "quorvanebook.pgn"))
    with Engine(engine, cwd=cwd) as e:
        expect(e.sync() == [], "start-up printed")
        e.send("quit")
        expect(e.wait() == 0 and not e.stderr_lines(), "stderr %r" % e.stderr_lines())
    os.unlink(os.path.join(cwd, "quorvanebook.pgn"))
    with open(os.path.join(cwd, "quorvanebook.pgn"), "w") as f:
        f.write(BAD_BOOK)
    for first in ("uci", "xboard"):
        with Engine(engine, cwd=cwd) as e:
            e.send(first)
            e.send("quit")
            out = e.rest_of_output()
            expect(not any("Zz9" in l for l in out), "%s: %r" % (first, out))
            expect(not e.stderr_lines(), "%s: stderr %r" % (first, e.stderr_lines()))
    os.unlink(os.path.join(cwd, "quorvanebook.pgn"))
    os.rmdir(cwd)


def case_xboard_bad_book_by_version(engine):
    # Version 1 answers the word as a line that is no move; from version 2 on stdout
    # carries nothing a command could be taken to have caused.
    for version, stdout, stderr in (
            (1, ["UNKNOWN COMMAND: Zz9"], []),
            (2, [], ["book move Zz9 does not replay; its game ends before it"])):
        with Engine(engine) as e:
            e.write_file("quorvanebook.pgn", BAD_BOOK)
            e.send("protover %d" % version)
            e.send("new")
            lines = [l for l in e.sync() if not l.startswith("feature")]
            expect(lines == stdout, "version %d: stdout %r" % (version, lines))
            e.send("quit")
            e.wait()
            expect(e.stderr_lines() == stderr, "version %d: stderr %r" % (version, e.stderr_lines()))


# Two games as a database exports them: tags, a blank line, movetext wrapped with
# comments, a variation and NAGs, and the result; neither names the engine.
EXPORTED_GAMES = (
    '[Event "Club championship"]\n[White "Someone"]\n[Black "Other"]\n[Result "1-0"]\n\n'
    "1. e4 {the king's pawn} c5 $1 (1... e5 2. Nf3) 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6\n"
    "5. Nc3 a6 1-0\n\n"
    '[Event "Club championship"]\n[White "Other"]\n[Black "Someone"]\n[Result "0-1"]\n\n'
    "1. d4 d5 2. c4 e6 3. Nc3 Nf6 0-1\n")


def case_exported_games(engine):
    # The default book keeps to the engine's own games, each named by a tag, whatever
    # form their moves take; a file the user names gives every game to either side.
    tagged = '[White "Someone"]\n[Black "Quorvane"]\n\n1. e4 e5 2. Nf3 Nc6 1/2-1/2\n'
    table = [
        (None, tagged, "e7e5"),  # the default book in the export form
        (None, EXPORTED_GAMES, None),  # the default book: games of others are not played
        ("games.pgn", EXPORTED_GAMES, "c7c5"),
    ]
    for name, text, reply in table:
        with Engine(engine) as e:
            e.write_file(name or "quorvanebook.pgn", text)
            if name:
                e.send("xboard")
                e.send("protover 2")
                e.send("option BookFile=" + name)
            e.send("new")
            e.send("sd 3")
            e.send("post")
            e.send("e2e4")
            m = engine_move(e)
            expect(m.from_book == (reply is not None) and (reply is None or m.text == reply),
                   "%s: %r" % (name, vars(m)))
    with Engine(engine, args=["--uci"]) as e:
        e.write_file("games.pgn", EXPORTED_GAMES)
        e.write_file("quorvanebook.pgn", EXPORTED_GAMES)
        for command, answer in (
                ("setoption name BookFile value games.pgn",
                 "info string book games.pgn: 2 games as white, 2 as black"),
                ("setoption name BookFile value quorvanebook.pgn",
                 "info string no book games read from quorvanebook.pgn")):
            e.send(command)
            e.send("isready")
            got = e.read_until(lambda l: l == "readyok")
            expect(got == [answer, "readyok"], "%s: %r" % (command, got))
        e.send("setoption name BookFile value games.pgn")
        e.send("position startpos moves d2d4 d7d5")
        e.send("go wtime 10000 btime 10000")
        got = e.read_until(lambda l: l.startswith("bestmove"))
        expect(got[-2:] == ["info string book move c2c4", "bestmove c2c4"], "white: %r" % got)


def case_build_tree_finds_the_repositorys_book(engine):
    # The engine the build wrote, started in an empty folder as an interface starts it,
    # plays from the repository's book; the switch that keeps runs to the working
    # directory's book turns that place off too.
    listed = subprocess.run([engine, "--help"], stdin=subprocess.DEVNULL, text=True,
                            stdout=subprocess.PIPE, timeout=20).stdout
    place = [l for l in listed.splitlines() if "(the repository's" in l]
    expect(len(place) == 1 and place[0].endswith(": there") and
           os.path.exists(place[0].split()[0]), "the repository's book in --help: %r" % listed)
    saved = os.environ.pop("QUORVANE_NO_INSTALLED_BOOK", None)
    try:
        for switch, from_book in ((None, True), ("1", False)):
            if switch:
                os.environ["QUORVANE_NO_INSTALLED_BOOK"] = switch
            with start(engine, None) as e:
                e.send("e2e4")
                m = engine_move(e)
                expect(m.from_book == from_book, "switch %r: %r" % (switch, vars(m)))
    finally:
        os.environ.pop("QUORVANE_NO_INSTALLED_BOOK", None)
        if saved is not None:
            os.environ["QUORVANE_NO_INSTALLED_BOOK"] = saved


CASES = [case_white_game, case_black_game, case_no_engine_tag, case_line_ends_after_white,
         case_sixteen_moves, case_setboard, case_missing_file, case_broken_book_text,
         case_uci_book_that_is_no_file, case_uci_bad_book_is_one_info_line,
         case_xboard_book_that_is_no_file, case_start_up_is_silent,
         case_xboard_bad_book_by_version, case_exported_games,
         case_build_tree_finds_the_repositorys_book]


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
