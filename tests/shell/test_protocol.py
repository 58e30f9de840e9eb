"""The xboard conversation end to end: the command table, the answers to lines that are
no command, robustness against bad input, the command line, and the result lines of
games played into the engine in force mode.

    python3 test_protocol.py ENGINE_PATH
"""

import os
import random
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, run_engine  # noqa: E402
from long_game import LONG_GAME_FEN, long_game, piece_at  # noqa: E402

ENGINE = None
THINKING = re.compile(r"^ *(\d+) +-?\d+ +\d+ +\d+  ")
MOVE_LINE = re.compile(r"^move [a-h][1-8][a-h][1-8][nbrq]?$")
# Two pawns against a bare king: nothing to find quickly, nothing ends the search early.
QUIET = "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1"


def depths(lines):
    return [int(m.group(1)) for m in map(THINKING.match, lines) if m]


def think(e, timeout=30):
    """Reads the engine's lines up to and including its move line."""
    return e.read_until(lambda line: MOVE_LINE.match(line) is not None, timeout)


class Startup(unittest.TestCase):
    def test_version_one_start_is_silent(self):
        # Features are only for an interface that says protover 2.
        status, out, err = run_engine(ENGINE, "xboard\nprotover 1\nxboard\nquit\n")
        self.assertEqual((status, out, err), (0, "", ""))

    def test_end_of_input_acts_as_quit(self):
        for data in ("xboard", "xboard\n", "", "xboard\r\n"):
            status, out, _ = run_engine(ENGINE, data)
            self.assertEqual((status, out), (0, ""), repr(data))


class CommandTable(unittest.TestCase):
    def setUp(self):
        self.e = Engine(ENGINE)
        self.e.send("force")
        self.e.send("post")

    def tearDown(self):
        self.e.close()

    def test_ignored_words_are_silent(self):
        for line in ("result 1-0 {White mates}", "otim 1200", "computer", "draw",
                     "rejected ping", "accepted ping",
                     "accepted setboard", "random", "rating 2100 1900",
                     "name Someone", "level 40 5 0", "level 0 2:30 10", "time 12345",
                     "sd 6", "sd", "easy", "post", "nopost", "force", "cores 2",
                     "egtpath syzygy /tmp", "setscore 0 10", "lift e2", "put e4",
                     "hover e4", "nps 1000", "exclude e2e4", "include all"):
            self.e.send(line)
        self.assertEqual(self.e.sync(), [])

    def test_unknown_lines_are_answered(self):
        for line in ("hello", "?x", "."):
            self.e.send(line)
            self.assertEqual(self.e.sync(), ["UNKNOWN COMMAND: " + line], line)

    def test_illegal_move_is_refused_on_both_streams(self):
        self.e.send("e2e5")
        self.assertEqual(self.e.sync(), ["UNKNOWN COMMAND: e2e5"])
        self.e.send("quit")
        self.assertEqual(self.e.wait(), 0)
        self.assertIn("Illegal move: e2e5", self.e.stderr_lines())

    def test_long_line_is_refused_whole(self):
        # Its tail must never run as a command of its own.
        self.e.send("y" * 296 + "quit")
        self.assertEqual(self.e.sync(), ["Error (line too long): " + "y" * 254])
        self.e.send("y" * 254)
        self.assertEqual(self.e.sync(), ["UNKNOWN COMMAND: " + "y" * 254])

    def test_refused_position(self):
        self.e.send("setboard 8/8/8/8/8/8/8/8 w - - 0 1")  # no kings
        self.assertEqual(self.e.sync(), ["tellusererror Illegal position"])
        self.e.send("e4")  # the board is still the initial one
        self.assertEqual(self.e.sync(), [])

    def test_records_that_are_no_fen(self):
        for record in (QUIET.replace(" w ", " x "), QUIET.replace(" w ", " W "),
                       QUIET + " e2e4", QUIET + " 0"):
            with self.subTest(record):
                self.e.send("force")
                self.e.send("setboard " + record)
                self.assertEqual(self.e.sync(), ["tellusererror Illegal position"])
                self.e.send("go")
                self.assertEqual(self.e.sync(), ["Error (no position): go"])

    def test_sd_limits_the_depth(self):
        self.e.send("setboard " + QUIET)
        self.e.send("sd 3")
        self.e.send("go")
        self.assertEqual(max(depths(think(self.e))), 3)
        self.e.send("force")
        self.e.send("sd")  # no argument: the limit stays
        self.e.send("setboard " + QUIET)
        self.e.send("go")
        self.assertEqual(max(depths(think(self.e))), 3)
        self.e.send("force")
        self.e.send("sd 5")
        self.e.send("setboard " + QUIET)
        self.e.send("go")
        self.assertEqual(max(depths(think(self.e))), 5)

    def test_time_limits_the_search(self):
        # A hundredth of a second on the clock: the deep limit is never reached.
        self.e.send("sd 40")
        self.e.send("time 1")
        self.e.send("go")
        lines = think(self.e, timeout=20)
        self.assertLess(max(depths(lines) or [0]), 40)

    def test_post_and_nopost(self):
        self.e.send("sd 2")
        self.e.send("nopost")
        self.e.send("setboard " + QUIET)
        self.e.send("go")
        lines = think(self.e)
        self.assertEqual(len(lines), 1, lines)  # only the move line
        self.assertEqual(self.e.sync(), [])  # and no kibitz after it
        self.e.send("force")
        self.e.send("post")
        self.e.send("setboard " + QUIET)
        self.e.send("go")
        self.assertEqual(depths(think(self.e)), [1, 2])
        rest = self.e.sync()
        self.assertEqual(rest[0], "")
        self.assertTrue(rest[1].startswith("kibitz W: "), rest)

    def test_force_records_and_go_moves(self):
        for move in ("e4", "e5", "Nf3"):
            self.e.send(move)
        self.assertEqual(self.e.sync(), [])
        self.e.send("sd 2")
        self.e.send("go")  # black to move: the engine answers for black
        self.assertIn(think(self.e)[-1][6], "5678")  # black's men stand on ranks 5 to 8
        self.e.read_until("kibitz ")
        self.e.send("Nc3")  # the engine still plays black
        think(self.e)

    def test_new_plays_black_from_the_start(self):
        self.e.send("e4")
        self.e.send("sd 2")
        self.e.send("new")
        self.assertEqual(self.e.sync(), [])
        self.e.send("e4")  # legal again: the board is back at the start
        self.assertIn(think(self.e)[-1][6], "78")  # black's reply

    def test_hard_ponders_and_easy_stops(self):
        # No book in the working directory: the engine, playing black after "new",
        # ponders white's position as soon as "hard" arrives.
        self.e.send("new")
        self.e.send("sd 3")
        self.e.send("hard")
        lines = self.e.read_until(lambda line: depths([line]) == [3])
        self.assertFalse(any(MOVE_LINE.match(line) for line in lines), lines)
        self.assertEqual(self.e.sync(), [])  # pondering prints no move
        self.e.send("easy")
        self.e.send("e4")
        think(self.e)
        self.e.read_until("kibitz ")
        self.assertEqual(self.e.sync(), [])  # no pondering after the engine's move

    def test_quit_while_pondering(self):
        self.e.send("new")
        self.e.send("sd 40")
        self.e.send("hard")
        self.e.read_until(lambda line: THINKING.match(line) is not None)
        self.e.send("quit")  # stops the ponder search at its next poll
        self.assertEqual(self.e.wait(timeout=60), 0)


# Version 1's colour commands: the side to move, and the engine plays the other side.
# (lines after "new" and "force", the engine's move expected: the ranks its from-square
# may be on, or None for no move).
COLOURS = [
    (["white", "e2e4"], "78"),  # the engine plays black and answers
    (["black", "go"], "78"),  # black to move in the initial position; go plays it
    (["black", "white", "e2e4"], "78"),
    (["black"], None),  # the engine plays white, black is to move: it waits
]


class Colours(unittest.TestCase):
    def test_white_and_black(self):
        for lines, ranks in COLOURS:
            with self.subTest(" ".join(lines)), Engine(ENGINE) as e:
                for line in ["new", "force", "sd 1"] + lines:
                    e.send(line)
                if ranks is None:
                    self.assertEqual(e.sync(), [])
                else:
                    self.assertIn(think(e)[-1][6], ranks)


class CommandLine(unittest.TestCase):
    def test_depth_and_position(self):
        with Engine(ENGINE, args=["-sd", "2", QUIET]) as e:
            self.assertEqual(e.sync(), [])  # force mode: no move on its own
            e.send("go")
            self.assertEqual(max(depths(think(e))), 2)

    def test_three_characters_compared(self):
        with Engine(ENGINE, args=["-sdx", "1", QUIET, "ignored"]) as e:
            e.send("go")
            self.assertEqual(depths(think(e)), [1])

    def test_depth_zero_or_below_is_one(self):
        for depth in ("0", "-1"):
            with self.subTest(depth), Engine(ENGINE, args=["-sd", depth, QUIET]) as e:
                e.send("go")
                self.assertEqual(depths(think(e)), [1])

    def test_refused_position(self):
        with Engine(ENGINE, args=["-sd", "1", "not a position"]) as e:
            self.assertEqual(e.sync(), ["tellusererror Illegal position"])
            e.send("e4")  # still the initial position, in force mode
            self.assertEqual(e.sync(), [])


def random_lines(rng, n):
    """Lines that never start a computation: random bytes that begin with no lower-case
    letter, move-shaped text, and words that are no command."""
    commands = ("go", "new", "quit", "hard", "xboard")
    files, ranks = "abcdefgh", "12345678"
    out = []
    while len(out) < n:
        kind = rng.randrange(3)
        if kind == 0:
            body = bytes(rng.randrange(256) for _ in range(rng.randrange(40)))
            body = body.replace(b"\n", b" ")
            if body and 97 <= body[0] <= 122:
                body = b"#" + body
            out.append(body)
        elif kind == 1:
            text = rng.choice(["%s%s%s%s", "N%s%s", "%sx%s%s", "O-O", "O-O-O", "%s%s=Q",
                               "B%sx%s%s+", "R%s%s#", "K%s%s"])
            count = text.count("%s")
            squares = [rng.choice(files) if i % 2 == 0 else rng.choice(ranks)
                       for i in range(count)]
            out.append((text % tuple(squares)).encode())
        else:
            word = "".join(rng.choice("abcdefghijklmnopqrstuvwxyz ")
                           for _ in range(rng.randrange(1, 20)))
            if not word.startswith(commands):
                out.append(word.encode())
    return out


class BadInput(unittest.TestCase):
    def test_binary_garbage(self):
        rng = random.Random(7)
        garbage = bytes(rng.randrange(256) for _ in range(20000))
        # A first byte that is no lower-case letter keeps commands such as "go" out.
        status, out, _ = run_engine(ENGINE, b"force\n#" + garbage + b"\nping 1\nquit\n",
                                    timeout=60)
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith("pong 1\n"))

    def test_nul_bytes_and_crlf(self):
        data = b"force\r\n\x00\x00xboard\r\n\x00go\n\r\ne4\x00e5\nping 1\r\nquit\r\n"
        status, out, _ = run_engine(ENGINE, data)
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith("pong 1\n"), out)

    def test_many_random_lines_in_force_mode(self):
        lines = random_lines(random.Random(11), 100000)
        data = b"force\n" + b"\n".join(lines) + b"\nping 1\nquit\n"
        status, out, _ = run_engine(ENGINE, data, timeout=300)
        self.assertEqual(status, 0)
        self.assertTrue(out.endswith("pong 1\n"), out[-300:])

    def test_closed_stdin_mid_line(self):
        status, out, _ = run_engine(ENGINE, "force\nxbo")
        self.assertEqual((status, out), (0, "UNKNOWN COMMAND: xbo\n"))

    def test_closed_stdin_while_thinking(self):
        # The hang-up stops the search at its next poll; the engine plays and leaves.
        with Engine(ENGINE) as e:
            e.send("sd 40")
            e.send("post")
            e.send("go")
            e.read_line(timeout=30)
            e.close_stdin()
            self.assertEqual(e.wait(timeout=60), 0)


# Force-mode games: (name, record, moves, the one line printed after the last move).
GAME_ENDS = [
    ("repetition at the tenth ply", None,
     "e4 e5 Nf3 Nf6 Ng1 Ng8 Nf3 Nf6 Ng1 Ng8", "1/2-1/2 {Draw by Repetition}"),
    ("the same position twice", None, "e4 e5 Nf3 Nf6 Ng1 Ng8", None),
    ("a mate on the hundredth ply stands", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "Ra8",
     "1-0 {White mates}"),
    ("the hundredth ply without mate", "7k/8/6K1/8/8/8/8/R7 w - - 99 80", "Ra2",
     "1/2-1/2 {Draw by Fifty Move Rule}"),
    ("white mates", "7k/8/6K1/8/8/8/8/R7 w - - 98 80", "Ra8", "1-0 {White mates}"),
    ("black mates", "r5k1/8/8/8/8/8/5PPP/6K1 b - - 0 1", "Ra1", "0-1 {Black mates}"),
    ("stalemate", "7k/8/6K1/8/8/8/8/5Q2 w - - 0 1", "Qf7", "1/2-1/2 {Stalemate}"),
    # Bishop against knight still has mates: claiming a draw there would be false.
    ("bishop against knight after a capture", "4k2n/8/8/8/8/2p5/8/B3K3 w - - 0 1", "Bxc3",
     None),
    ("a lone bishop after a capture", "4k3/8/8/8/8/2n5/8/B3K3 w - - 0 1", "Bxc3",
     "1/2-1/2 {Insufficient material}"),
    ("two bishops against a king", "4k3/8/8/8/8/8/2p5/BB2K3 w - - 0 1", "Bxc2", None),
]


class GameEnd(unittest.TestCase):
    def test_result_lines(self):
        for name, record, moves, result in GAME_ENDS:
            with self.subTest(name), Engine(ENGINE) as e:
                e.send("force")
                if record:
                    e.send("setboard " + record)
                *before, last = moves.split()
                for move in before:
                    e.send(move)
                self.assertEqual(e.sync(), [], "before the last move")
                e.send(last)
                self.assertEqual(e.sync(), [result] if result else [])

    def test_no_position_past_the_last_ply(self):
        # A game as long as the engine keeps, then one move more: the engine's game cannot
        # follow, so it has no position until the next setboard, as after a refused one,
        # and never moves for a side the interface does not have to move.
        moves = long_game(1984)
        for greeting in ([], ["xboard", "protover 2"]):
            with self.subTest(greeting), Engine(ENGINE) as e:
                for line in greeting + ["force", "setboard " + LONG_GAME_FEN] + moves[:-1]:
                    e.send(line)
                self.assertEqual([l for l in e.sync() if not l.startswith("feature ")], [],
                                 "1983 plies, no draw on the way")
                e.send(moves[-1])
                self.assertEqual(e.sync(), ["tellusererror The game has passed ply 1983, the "
                                            "longest the engine keeps: no position until new "
                                            "or setboard"])
                e.send("go")
                self.assertEqual(e.sync(), ["Error (no position): go"])
                e.send("setboard " + LONG_GAME_FEN)
                e.send("sd 1")
                e.send("go")
                move = think(e)[-1].split()[1]
                self.assertTrue(piece_at(LONG_GAME_FEN, [], move[:2]).isupper(), move)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_protocol.py ENGINE_PATH")
    ENGINE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
