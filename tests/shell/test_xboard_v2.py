"""The xboard protocol as version-2 interfaces speak it, end to end over pipes: feature
negotiation, ping ordering, move now, take-backs, the game's end, analysis, the time
controls, the pondering score, refused positions, signals and over-long lines.

    python3 test_xboard_v2.py ENGINE_PATH
"""

import os
import re
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import ENGINE_NAME, TEST_SEARCH, Engine, tables_taken  # noqa: E402

ENGINE = None
V2_FEATURE = ('feature ping=1 setboard=1 playother=1 analyze=1 sigint=0 reuse=1 colors=0 '
              'memory=1 exclude=1 nps=1 smp=1 '
              'myname="%s"' % ENGINE_NAME)
THINKING = re.compile(r"^ *(\d+) +(-?\d+) +(\d+) +(\d+)  ((?:[a-h][1-8][a-h][1-8][nbrq]? )+)$")
V2_MOVE = re.compile(r"^move ([a-h][1-8][a-h][1-8][nbrq]?)$")
STAT01 = re.compile(r"^stat01: (\d+) (\d+) (\d+) (\d+) (\d+)( [a-h][1-8][a-h][1-8][nbrq]?)?$")
# Two pawns against a bare king: nothing ends a search early.
QUIET = "4k3/8/8/8/8/8/3PP3/4K3 w - - 0 1"
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
# A position no search here ends early in: the classic style does not see the two pawns'
# ending won within these times, the selective one does within a second, so a run in
# that style thinks on the start position instead.
THINKS_ON = START if TEST_SEARCH == "selective" else QUIET
EMPTY = "8/8/8/8/8/8/8/8 w - - 0 1"


def thinking(lines):
    return [THINKING.match(l) for l in lines if THINKING.match(l)]


class Conversation:
    """An engine after "xboard", "protover 2" and "post", as xboard starts one, with
    ping as the sync marker."""

    def __init__(self, cwd=None):
        self.e = Engine(ENGINE, cwd=cwd)
        self.e.send("xboard")
        self.e.send("protover 2")
        self.features = self.e.read_until(lambda l: "done=1" in l)
        self.e.send("post")
        self.n = 0

    def send(self, *lines):
        for line in lines:
            self.e.send(line)

    def ping(self, timeout=None):
        """Every line printed before the pong of a fresh ping."""
        self.n += 1
        self.e.send("ping %d" % self.n)
        return self.e.read_until("pong %d" % self.n, timeout)[:-1]

    def move(self, timeout=30):
        """The lines up to and including the engine's move; the move text last."""
        lines = self.e.read_until(lambda l: V2_MOVE.match(l) is not None, timeout)
        # Posting is on: the statistics follow the move.
        self.e.expect_line("")
        self.e.read_until("kibitz ")
        return lines[:-1], V2_MOVE.match(lines[-1]).group(1)

    def close(self):
        self.e.close()


class Features(unittest.TestCase):
    def test_version_two_features_moves_and_refusals(self):
        c = Conversation()
        try:
            # Every feature in one reply, the variants and the option table among them,
            # and its only done=1 last.
            self.assertEqual(c.features[0], V2_FEATURE)
            self.assertEqual(c.features[1], 'feature variants="normal,fischerandom"')
            self.assertTrue(all(l.startswith('feature option="') for l in c.features[2:-1]),
                            c.features)
            self.assertEqual(c.features[-1], "feature done=1")
            c.send("accepted ping", "accepted setboard", "new", "sd 2", "e2e4")
            c.move()
            c.send("e2e5")
            self.assertEqual(c.ping()[-1], "Illegal move: e2e5")
            c.send("hello")  # no move at all
            self.assertEqual(c.ping(), ["Error (unknown command): hello"])
        finally:
            c.close()


# Version-2 lines that are no move: (line, the lines answered). Clients send some of
# them unasked; an Error line would fail them.
V2_LINES = [
    ("hello", ["Error (unknown command): hello"]),
    ("?x", ["Error (unknown command): ?x"]),
    ("cores 4", []),
    ("memory 64", ["# " + tables_taken(64)]),
    ("egtpath syzygy /tmp", []),
    ("nps 1000", []),
    ("exclude e2e4", []),
    ("setscore 20 3", []),
    ("option OwnBook=0", []),
    ("option NoSuchOption=1", ["Error (no such option): NoSuchOption"]),
    ("black", []),  # colors=0: the colour commands change nothing now
    ("e2e4", []),  # still white to move, so legal, and force mode: no answer
]


class Lines(unittest.TestCase):
    def test_answers_to_lines_that_are_no_move(self):
        c = Conversation()
        try:
            c.send("new", "force")
            for line, answer in V2_LINES:
                c.send(line)
                self.assertEqual(c.ping(), answer, line)
        finally:
            c.close()


class Ping(unittest.TestCase):
    def setUp(self):
        self.c = Conversation()

    def tearDown(self):
        self.c.close()

    def test_pong_after_new_and_setboard(self):
        c = self.c
        c.send("force", "e2e4", "new")
        self.assertEqual(c.ping(), [])
        c.send("setboard " + QUIET)
        self.assertEqual(c.ping(), [])
        c.send("sd 1", "go")
        c.e.send("ping 77")
        # The ping came while the engine was on move: its pong follows the move.
        lines = c.e.read_until("pong 77")
        self.assertTrue(any(V2_MOVE.match(l) for l in lines), lines)

    def test_pong_at_once_while_pondering(self):
        c = self.c
        c.send("setboard " + QUIET, "post", "playother", "hard")
        c.e.read_until(lambda l: THINKING.match(l) is not None)
        t = time.monotonic()
        self.assertFalse(any(V2_MOVE.match(l) for l in c.ping(timeout=2)))
        self.assertLess(time.monotonic() - t, 1.0)
        # The ponder search goes on: its next depths still come.
        c.e.read_until(lambda l: THINKING.match(l) is not None, timeout=20)
        c.send("easy")

    def test_lines_needing_no_action_do_not_stop_the_search(self):
        c = self.c
        c.send("setboard " + THINKS_ON, "time 1000000", "go")
        c.e.read_until(lambda l: THINKING.match(l) is not None)
        c.send("draw", "otim 5000", "name Someone", "rating 2000 1900", "computer",
               "nopost", "post", "ping 5")
        self.assertEqual([l for l in c.e.read_quiet(1.0) if not THINKING.match(l)], [])
        c.send("?")
        lines, _ = c.move(timeout=5)
        c.e.read_until("pong 5")


class MoveNow(unittest.TestCase):
    def test_question_mark_plays_at_once(self):
        c = Conversation()
        try:
            c.send("setboard " + QUIET, "time 1000000", "go")
            lines = c.e.read_until(lambda l: THINKING.match(l) and int(THINKING.match(l).group(1)) >= 4,
                                   timeout=30)
            t = time.monotonic()
            c.send("?")
            c.move(timeout=5)
            self.assertLess(time.monotonic() - t, 1.0)
            c.send("?")  # nothing to stop now: no answer
            self.assertEqual(c.ping(), [])
        finally:
            c.close()


class TakeBack(unittest.TestCase):
    def setUp(self):
        self.c = Conversation()

    def tearDown(self):
        self.c.close()

    def test_undo_and_remove_in_force_mode(self):
        c = self.c
        c.send("new", "force", "e2e4", "e7e5", "g1f3", "remove")
        self.assertEqual(c.ping(), [])
        c.send("e7e5")  # black to move again after two plies back
        c.send("undo", "undo")  # back to the start
        c.send("d2d4")
        self.assertEqual(c.ping(), [])
        c.send("undo", "undo")
        self.assertEqual(c.ping(), ["Error (cannot undo): undo"])
        c.send("remove")
        self.assertEqual(c.ping(), ["Error (cannot undo): remove"])

    def test_remove_in_play_continues_legally(self):
        c = self.c
        c.send("new", "sd 2", "e2e4")
        _, first = c.move()
        c.send("remove")
        self.assertEqual(c.ping(), [])
        c.send("d2d4")  # white again, the engine answers this move
        _, second = c.move()
        self.assertEqual(c.ping(), [])
        c.send("force", "undo", "undo", "e2e4", first)  # its first reply is legal again
        self.assertEqual(c.ping(), [])

    def test_remove_takes_the_book_back_too(self):
        d = __import__("tempfile").mkdtemp(prefix="quorvane-")
        with open(os.path.join(d, "quorvanebook.pgn"), "w") as f:
            f.write('[Black "Quorvane"]\n1.e4 e5 2.Nf3 Nc6 3.Bb5 a6 *\n')
        c = Conversation(cwd=d)
        try:
            c.send("new", "e2e4")
            lines, move = c.move()
            self.assertEqual((move, [l for l in lines if THINKING.match(l)]), ("e7e5", []))
            c.send("g1f3")
            self.assertEqual(c.move()[1], "b8c6")
            c.send("remove", "remove", "e2e4")  # the book is followed again from the start
            self.assertEqual(c.move()[1], "e7e5")
        finally:
            c.close()

    def test_undo_stops_at_the_set_up_position(self):
        c = self.c
        c.send("force", "setboard " + QUIET, "e1f1", "undo")
        self.assertEqual(c.ping(), [])
        c.send("undo")
        self.assertEqual(c.ping(), ["Error (cannot undo): undo"])
        c.send("e1d1")  # the set-up position is on the board
        self.assertEqual(c.ping(), [])

    def test_undo_reopens_an_ended_game(self):
        c = self.c
        c.send("force", "setboard 7k/8/6K1/8/8/8/8/R7 w - - 0 80", "Ra8")
        self.assertEqual(c.ping(), ["1-0 {White mates}"])
        c.send("undo", "sd 1", "go")
        lines, move = c.move()
        self.assertEqual(move, "a1a8")


class GameEnd(unittest.TestCase):
    def setUp(self):
        self.c = Conversation()

    def tearDown(self):
        self.c.close()

    def test_result_while_pondering_stops_everything(self):
        c = self.c
        c.send("new", "post", "hard", "e2e4")
        c.move()
        c.e.read_until(lambda l: THINKING.match(l) is not None)  # pondering
        c.send("result 1-0 {White wins}")
        self.assertEqual([l for l in c.ping() if not THINKING.match(l)], [])
        c.send("go")
        self.assertEqual(c.ping(), [])  # no move, no pondering until the next game
        self.assertEqual(c.e.read_quiet(0.5), [])
        c.send("new", "easy", "e2e4")
        c.move()

    def test_no_move_after_the_opponents_move_ends_the_game(self):
        c = self.c
        c.send("new", "setboard 4k3/8/8/8/8/2n5/8/B3K3 w - - 0 1", "sd 2", "a1c3")
        self.assertEqual(c.ping(), ["1/2-1/2 {Insufficient material}"])

    def test_book_replay_announces_nothing(self):
        # A book game that repeats within its plies: "new" replays it silently.
        d = __import__("tempfile").mkdtemp(prefix="quorvane-")
        with open(os.path.join(d, "quorvanebook.pgn"), "w") as f:
            f.write('[White "Quorvane"]\n'
                    "1.Nf3 Nf6 2.Ng1 Ng8 3.Nf3 Nf6 4.Ng1 Ng8 5.e4 e5 *\n")
        c2 = Conversation(cwd=d)
        try:
            c2.send("new")
            self.assertEqual(c2.ping(), [])
            c2.send("bk")  # the book's move here, for white, who played this game
            self.assertEqual(c2.ping(), [" g1f3 1 game", ""])
            c2.send("force", "e2e4", "bk")
            self.assertEqual(c2.ping(), [" no book moves in this position", ""])
            c2.send("new", "white", "go")
            c2.send("force", "new")
            lines = c2.ping()
            self.assertFalse(any(l.startswith("1/2-1/2") for l in lines), lines)
        finally:
            c2.close()

    def test_castling_text_only_from_the_home_square(self):
        c = self.c
        c.send("force", "setboard 8/3k4/8/8/8/8/8/4K3 b - - 0 1", "O-O-O")
        self.assertEqual(c.ping(), ["Illegal move: O-O-O"])


class Analysis(unittest.TestCase):
    def setUp(self):
        self.c = Conversation()

    def tearDown(self):
        self.c.close()

    def test_moves_undo_status_and_exit(self):
        c = self.c
        c.send("new", "post", "analyze")
        first = c.e.read_until(lambda l: THINKING.match(l) is not None)
        c.send(".")
        status = c.e.read_until("stat01: ")
        self.assertTrue(STAT01.match(status[-1]), status[-1])
        c.send("e2e4")  # the analysis goes on from the new position
        after = c.e.read_until(lambda l: THINKING.match(l) is not None)
        c.send("undo")
        c.e.read_until(lambda l: THINKING.match(l) is not None)
        c.send("exit")
        lines = c.ping()
        self.assertFalse(any(V2_MOVE.match(l) for l in first + after + lines))
        self.assertEqual(c.ping(), [])  # analysis has stopped: nothing more comes
        self.assertEqual(c.e.read_quiet(0.5), [])

    def test_mate_is_shown_as_a_mate_and_no_move_is_played(self):
        c = self.c
        c.send("force", "post", "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "analyze")
        line = THINKING.match(c.e.read_until(lambda l: THINKING.match(l) is not None)[-1])
        self.assertEqual((line.group(2), line.group(5)), ("100001", "a1a8 "))
        c.send("hint")
        # Answered at once: the analysis may still print its last depths after it.
        hints = [l for l in c.ping() if l.startswith("Hint")]
        self.assertEqual(hints, ["Hint: a1a8"])
        c.send("exit")

    def test_depth_limit_waits_until_exit(self):
        # A client asks for a depth beyond the game's sd: the analysis reaches it, and
        # the game's next move is bounded again.
        c = self.c
        c.send("new", "force", "sd 2", "analyze")
        c.e.read_until(lambda l: THINKING.match(l) and int(THINKING.match(l).group(1)) >= 5)
        c.send("exit")
        self.assertFalse(any(V2_MOVE.match(l) for l in c.ping()))
        c.send("go")
        lines, _ = c.move()
        self.assertEqual(max(int(m.group(1)) for m in thinking(lines)), 2)

    def test_mate_in_one_keeps_iterating(self):
        c = self.c
        c.send("force", "setboard 6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1", "analyze")
        lines = c.e.read_until(lambda l: THINKING.match(l) and int(THINKING.match(l).group(1)) >= 6)
        self.assertTrue(all(m.group(2) == "100001" for m in thinking(lines)), lines)
        c.send("exit")

    def test_empty_board_stops_the_analysis(self):
        c = self.c
        c.send("new", "post", "analyze")
        c.e.read_until(lambda l: THINKING.match(l) is not None)
        c.send("setboard " + EMPTY)
        lines = c.ping()
        self.assertEqual([l for l in lines if not THINKING.match(l)],
                         ["tellusererror Illegal position: " + EMPTY])
        self.assertEqual(c.e.read_quiet(0.5), [])  # no search of a position it lacks
        c.send("setboard " + START)  # a real position is analysed again
        c.e.read_until(lambda l: THINKING.match(l) is not None)
        c.send("exit")


class TimeControls(unittest.TestCase):
    def setUp(self):
        self.c = Conversation()

    def tearDown(self):
        self.c.close()

    def timed_move(self, *setup):
        c = self.c
        c.send("force", "setboard " + THINKS_ON, *setup)
        self.assertEqual(c.ping(), [])
        t = time.monotonic()
        c.send("go")
        lines, _ = c.move()
        return time.monotonic() - t, lines

    def test_st_gives_a_fixed_time_per_move(self):
        for st, low, high in (("st 0.5", 0.15, 0.7), ("st 1", 0.4, 1.0)):
            spent, _ = self.timed_move("time 1000000", "sd 60", st)
            self.assertTrue(low < spent < high, (st, spent))

    def test_st_and_sd_together(self):
        spent, lines = self.timed_move("st 30", "sd 3")
        self.assertEqual(max(int(m.group(1)) for m in thinking(lines)), 3)

    def test_level_forms(self):
        # With 10 s on the clock: a 12-second increment on a minutes:seconds base lets
        # the move run to the limit of 30 % of the clock; half a second of increment in
        # a 40-move control gives 10 s / 41 + 0.5 s; and a later level without increment
        # drops the earlier one (10 s / 32).
        cases = (("level 0 2:00 12", 1.5, 3.4), ("level 40 0:30 0.5", 0.3, 1.6),
                 ("level 0 0:30 0", 0.1, 0.6))
        if TEST_SEARCH == "selective":
            self.skipTest("the bounds are the classic style's time use; the selective style "
                          "spends by its own rule (about 4 s at the first level, on one "
                          "thread as on four)")
        for level, low, high in cases:
            spent, _ = self.timed_move("level 0 5 12", level, "time 1000", "sd 60")
            self.assertTrue(low < spent < high, (level, spent))

    def test_new_clears_the_depth_limit(self):
        c = self.c
        c.send("sd 2", "new")
        spent, lines = self.timed_move("st 0.5")
        self.assertGreater(max(int(m.group(1)) for m in thinking(lines)), 2)


class Pondering(unittest.TestCase):
    def test_score_is_for_the_engines_side(self):
        # The engine plays black, two queens down: its pondering lines must say so.
        c = Conversation()
        try:
            c.send("force", "setboard 4k3/8/8/8/8/8/8/QQ2K3 w - - 0 1", "post", "sd 4",
                   "hard", "playother")
            lines = c.e.read_until(lambda l: THINKING.match(l) and THINKING.match(l).group(1) == "2")
            scores = [int(m.group(2)) for m in thinking(lines)]
            # Material first, then the mate the opponent has: mated in 2 moves. The
            # selective style's depth 2 prunes too much to see that mate yet.
            self.assertTrue(scores[0] < -1500, scores)
            if TEST_SEARCH != "selective":
                self.assertEqual(scores[-1], -100002, scores)
            c.send("easy")
        finally:
            c.close()


    def test_hint_leaves_the_ponder_search_running(self):
        c = Conversation()
        try:
            c.send("new", "hard", "st 1", "e2e4")
            c.move()
            before = c.e.read_until(lambda l: THINKING.match(l) and THINKING.match(l).group(1) == "5")
            c.send("hint")
            # The same search goes on: its depths continue instead of starting again.
            after = c.e.read_until(lambda l: THINKING.match(l) is not None, timeout=30)
            self.assertGreaterEqual(int(THINKING.match(after[-1]).group(1)), 5, after)
            self.assertTrue(all(l.startswith("Hint: ") for l in after[:-1]), after)
            c.send("d2d4")  # and the engine still answers the next move
            c.move()
        finally:
            c.close()


class RefusedPosition(unittest.TestCase):
    def test_refused_setboard_then_go_plays_nothing(self):
        c = Conversation()
        try:
            c.send("new", "setboard " + EMPTY)
            self.assertEqual(c.ping(), ["tellusererror Illegal position: " + EMPTY])
            c.send("go")
            self.assertEqual(c.ping(), ["Error (no position): go"])
            c.send("setboard " + QUIET, "sd 1", "go")
            c.move()
        finally:
            c.close()

    def test_version_one_refusal_then_go(self):
        with Engine(ENGINE) as e:
            e.send("new")
            e.send("setboard " + EMPTY)
            e.send("go")
            self.assertEqual(e.sync(), ["tellusererror Illegal position",
                                        "Error (no position): go"])


class Signals(unittest.TestCase):
    def test_sigint_ignored_sigterm_ends(self):
        with Engine(ENGINE) as e:
            self.assertEqual(e.sync(), [])  # running, its start-up done
            e.proc.send_signal(signal.SIGINT)
            self.assertEqual(e.sync(), [])
            e.proc.send_signal(signal.SIGTERM)
            e.wait(timeout=5)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: test_xboard_v2.py ENGINE_PATH")
    ENGINE = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
