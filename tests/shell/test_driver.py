"""The move computation end to end: thinking lines, the move line, the kibitz line, and
pondering, as an interface sees them over pipes.

    python3 test_driver.py ENGINE_PATH
"""

import os
import re
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, expect, run_cases  # noqa: E402
from long_game import LONG_GAME_FEN, long_game, piece_at  # noqa: E402

MOVE_LINE = re.compile(r"^move (\S+)$")
# depth (%2d), score (%5d), centiseconds (%6d), nodes (%9llu), two blanks, the PV moves
# each followed by one blank.
THINKING = re.compile(r"^ *(\d+) +(-?\d+) +(\d+) +(\d+)  ((?:[a-h][1-8][a-h][1-8][nbrq]? )+)$")


def thinking_text(t):
    """The line as the engine's format writes it from the parsed fields."""
    return "%2d %5d %6d %9d  %s" % (int(t.group(1)), int(t.group(2)), int(t.group(3)),
                                     int(t.group(4)), t.group(5))
KIBITZ = re.compile(r"^kibitz W: (-?\d+) Nodes: (\d+) QNodes: (\d+) Evals: (-?\d+) "
                    r"cs: (\d+) knps: (\d+)$")

# White mates with Ra8: the back rank is shut by black's own pawns.
BACK_RANK_MATE = "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1"
# Black to move is already mated (the same mate, played).
BLACK_MATED = "R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1"


def posting(engine):
    """An engine that prints its thinking: "post" sent, as interfaces do."""
    e = Engine(engine)
    e.send("post")
    return e


def engine_move(e, timeout=60):
    """Reads up to the move line; returns (move, thinking matches, other lines)."""
    lines = e.read_until(lambda l: MOVE_LINE.match(l) is not None, timeout=timeout)
    move = MOVE_LINE.match(lines[-1]).group(1)
    thinking = [THINKING.match(l) for l in lines[:-1] if THINKING.match(l)]
    others = [l for l in lines[:-1] if not THINKING.match(l)]
    return move, thinking, others


def read_kibitz(e):
    expect(e.read_line() == "", "an empty line comes before the kibitz")
    k = KIBITZ.match(e.read_line() or "")
    expect(k is not None, "kibitz line expected")
    return tuple(int(x) for x in k.groups())


def case_sd_1(engine):
    with posting(engine) as e:
        e.send("sd 1")
        e.send("go")
        move, thinking, others = engine_move(e)
        expect(not others, "move line %r, other lines %r" % (move, others))
        expect(len(thinking) == 1 and thinking[0].group(1) == "1",
               "one thinking line of depth 1: %r" % [t.group(0) for t in thinking])
        expect(thinking_text(thinking[0]) == thinking[0].group(0),
               "field widths: %r" % thinking[0].group(0))
        expect(thinking[0].group(5).split()[0] == move, "the PV starts with the move played")
        kibitz = read_kibitz(e)
        expect(kibitz[0] == int(thinking[0].group(2)), "W is the score of depth 1")


def case_mate_in_one(engine):
    with posting(engine) as e:
        e.send("setboard " + BACK_RANK_MATE)
        e.send("sd 20")
        e.send("go")
        move, thinking, others = engine_move(e)
        expect(move == "a1a8", "mate played: %r" % move)
        expect([(t.group(1), int(t.group(2))) for t in thinking] == [("1", 31999)],
               "only depth 1, scored 31999: %r" % [t.group(0) for t in thinking])
        expect(read_kibitz(e)[0] == 31999, "W of the mate")
        expect(e.read_line() == "1-0 {White mates}", "result line after the move")


# The move that completes the fifty moves: (record, the move expected or None, the result).
HUNDREDTH_PLY = [
    # Only the pawn moves would keep the game going, but the mate wins.
    ("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 99 80", "a1a8", "1-0 {White mates}"),
    # A queen up with no pawn to move: every move draws.
    ("4k3/8/8/8/8/8/8/3QK3 w - - 99 80", None, "1/2-1/2 {Draw by Fifty Move Rule}"),
]


def case_hundredth_ply(engine):
    for record, expected_move, result in HUNDREDTH_PLY:
        with posting(engine) as e:
            e.send("setboard " + record)
            e.send("sd 4")
            e.send("go")
            move, thinking, others = engine_move(e)
            expect(expected_move is None or move == expected_move,
                   "%s: played %r" % (record, move))
            read_kibitz(e)
            line = e.read_line()
            expect(line == result, "%s: result line %r" % (record, line))


def case_nopost(engine):
    with Engine(engine) as e:
        e.send("nopost")
        e.send("sd 3")
        e.send("go")
        move, thinking, others = engine_move(e)
        expect(not thinking and not others, "nothing before the move line: %r" % others)
        rest = e.sync()
        expect(rest == [], "no kibitz after the move line: %r" % rest)


def case_black_replies_with_move(engine):
    # "move MOVE" for black as for white, at every move.
    with posting(engine) as e:
        e.send("sd 2")
        e.send("e2e4")
        engine_move(e)
        read_kibitz(e)
        e.send("d2d4")
        engine_move(e)


def case_depth_zero_or_below_searches_one_ply(engine):
    # The shallowest search there is, never a move that no search chose.
    for limit in ("sd 0", "sd -1", "sd -100"):
        with posting(engine) as e:
            e.send(limit)
            e.send("go")
            move, thinking, others = engine_move(e)
            expect([t.group(1) for t in thinking] == ["1"],
                   "%s: one thinking line of depth 1: %r" % (limit, [t.group(0) for t in thinking]))
            expect(thinking[0].group(5).split()[0] == move, "%s: the move searched" % limit)
            expect(read_kibitz(e)[1] > 0, "%s: nodes searched" % limit)


def case_full_move_number_is_a_count(engine):
    # Any full-move number a record carries is taken, and the engine moves for the side
    # the record and the moves after it put to move.
    initial = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 990"
    table = [
        (initial, "e2e4 e7e5 g1f3 b8c6 f1b5 a7a6", True),
        (initial, "e2e4 e7e5 g1f3", False),
        ("4k3/8/8/8/8/8/4P3/4K3 b - - 0 993", "", False),
        ("4k3/8/8/8/8/8/4P3/4K3 w - - 0 99999999999999999999", "", True),
    ]
    for record, moves, white in table:
        with posting(engine) as e:
            e.send("force")
            e.send("setboard " + record)
            for m in moves.split():
                e.send(m)
            expect(e.sync() == [], "%s %s: taken" % (record, moves))
            e.send("sd 2")
            e.send("go")
            move, _, others = engine_move(e)
            piece = piece_at(record, moves.split(), move[:2])
            expect(piece is not None and piece.isupper() == white,
                   "%s %s: %s moves the %s" % (record, moves, move, piece))


def case_depth_above_63(engine):
    with posting(engine) as e:
        # Few pieces and a short clock: the iterations stop on time, never past depth 63.
        e.send("setboard 8/8/4k3/8/8/4K3/4P3/8 w - - 0 1")
        e.send("sd 500")
        e.send("time 200")
        e.send("go")
        move, thinking, others = engine_move(e)
        depths = [int(t.group(1)) for t in thinking]
        expect(depths and max(depths) <= 63, "depths %r" % depths)
        read_kibitz(e)
        e.send("quit")
        expect(e.wait() == 0, "exit status 0")


def case_no_legal_move(engine):
    with posting(engine) as e:
        e.send("setboard " + BLACK_MATED)
        e.send("go")
        lines = e.sync()
        expect(lines == [], "nothing printed for a mated side: %r" % lines)
        e.send("quit")
        expect(e.wait() == 0, "exit status 0")


def case_game_at_its_last_ply(engine):
    # Black to move at the last ply a game may reach: the engine cannot commit a move, so
    # it announces none, and says once why it stays silent.
    with posting(engine) as e:
        e.send("force")
        e.send("setboard " + LONG_GAME_FEN)
        for m in long_game(1983):
            e.send(m)
        expect(e.sync() == [], "1983 plies, no draw on the way")
        e.send("sd 2")
        e.send("go")
        lines = e.sync()
        expect(len(lines) == 1 and lines[0].startswith("tellusererror ") and "1983" in lines[0],
               "only the reason at the ply limit: %r" % lines)
        e.send("post")
        expect(e.sync() == [], "the reason is given once")
        e.send("quit")
        expect(e.wait() == 0, "exit status 0")


def case_ponder_after_hard(engine):
    with posting(engine) as e:
        # The engine plays black and white is to move: "hard" starts pondering at once.
        e.send("hard")
        line = e.read_line(timeout=30)
        expect(line is not None and THINKING.match(line), "ponder thinking line: %r" % line)
        start = time.monotonic()
        e.send("quit")
        rest = e.rest_of_output(timeout=10)
        expect(not any(MOVE_LINE.match(l) for l in rest), "no move while pondering: %r" % rest)
        expect(e.wait(timeout=10) == 0, "exit status 0")
        expect(time.monotonic() - start < 5, "quit ends the ponder search at once")


def case_ponder_after_own_move(engine):
    with posting(engine) as e:
        e.send("sd 2")
        e.send("hard")  # white, the opponent, is to move: the engine ponders
        e.read_until(lambda l: THINKING.match(l) is not None, timeout=30)
        e.send("e2e4")  # stops the ponder search; the engine then answers
        engine_move(e)
        read_kibitz(e)
        # Right after its own move the engine ponders again without another line; with
        # sd 2 that search ends by itself, printing thinking lines only.
        lines = e.read_quiet(1.0)
        expect(lines and all(THINKING.match(l) for l in lines),
               "ponder lines after the move: %r" % lines)
        e.send("quit")
        expect(e.wait() == 0, "exit status 0")


CASES = [case_sd_1, case_mate_in_one, case_hundredth_ply, case_nopost, case_black_replies_with_move,
         case_depth_zero_or_below_searches_one_ply, case_full_move_number_is_a_count,
         case_depth_above_63, case_no_legal_move,
         case_game_at_its_last_ply, case_ponder_after_hard, case_ponder_after_own_move]


if __name__ == "__main__":
    sys.exit(run_cases(CASES))
