"""quorvane-probe against known values: moves, checks, pins, exchange values and the
evaluation of small positions, the FEN written back, and hostile FEN text.

    python3 test_probe.py ENGINE_PATH      (the probe is built next to the engine)
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TUNED_GROUPS = ["material", "squares", "mobility", "passed", "pawns", "king", "threats", "pieces",
                "tempo"]
NAMES = (["fen", "key", "checkers", "pinned", "moves", "captures", "see", "eval", "score",
          "network", "tuned phase"] + ["tuned " + g for g in TUNED_GROUPS] + ["tuned total", "tuned score"])


class ProbeError(AssertionError):
    pass


def probe(tool, *args):
    """Runs the probe; returns (exit status, {name: value}, raw output)."""
    proc = subprocess.run([tool, *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=20)
    out = proc.stdout.decode("latin-1")
    fields = {}
    for line in out.splitlines():
        name, _, value = line.partition(": ")
        fields[name] = value
    return proc.returncode, fields, out


def probe_ok(tool, fen):
    status, fields, out = probe(tool, fen)
    if status != 0:
        raise ProbeError("%s: status %d, output %r" % (fen, status, out))
    if list(fields) != NAMES:
        raise ProbeError("%s: lines %r" % (fen, list(fields)))
    return fields


START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
START_MOVES = set("a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
                  "h2h3 h2h4 b1a3 b1c3 g1f3 g1h3".split())

# Each case: FEN, then the expected value of some lines (exact text).
CASES = [
    # The start position: twenty moves, nothing to capture, a level score.
    (START, {"fen": START, "checkers": "-", "pinned": "-", "captures": "-", "see": "-",
             "score": "0"}),
    # Check by a bishop: the exact evasion list, and in check the capture generator lists
    # the same evasions.
    ("7k/8/8/b7/8/8/1PP5/1N1QK3 w - - 0 1",
     {"checkers": "a5", "moves": "e1f1 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4",
      "captures": "e1f1 e1e2 e1f2 b1d2 d1d2 b1c3 c2c3 b2b4", "see": "-"}),
    # Exchanges.
    ("4k3/8/8/3p4/8/8/8/3RK3 w - - 0 1", {"see": "d1d5:100"}),            # loose pawn
    ("4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", {"see": "d1d5:-850"}),         # queen for a pawn
    ("8/8/2k5/3p4/8/8/8/3QK3 w - - 0 1", {"see": "d1d5:100"}),            # kings never recapture
    ("4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", {"see": "e4d5:190"}),         # pawn for a knight
    ("4r2k/4r3/8/8/8/8/4R3/4R1K1 w - - 0 1", {"see": "e2e7:500"}),        # rook behind a rook
    ("4k3/3n4/8/4b3/3P4/2Q5/8/4K3 w - - 0 1", {"see": "d4e5:310"}),       # queen behind the pawn
    ("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",                                 # en passant
     {"fen": "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "captures": "e5d6", "see": "e5d6:100"}),
    # Evaluation.
    ("4k3/8/8/8/8/8/8/4K3 w - - 0 1", {"eval": "0 0 0 0", "score": "0"}),  # bare kings
    ("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", {"eval": "-200 1 0 0", "score": "-200"}),  # lone knight
    ("4k3/8/8/8/8/8/8/1N2K3 b - - 0 1", {"eval": "-200 1 0 0", "score": "200"}),
    # A rook's mobility, and the bare king's activity against it: 4 x bonus 4 of e8.
    ("4k3/8/8/8/8/8/8/R3K3 w - - 0 1", {"eval": "44 2 0 0", "score": "28"}),
    # Passed pawns on the seventh: 2 x (64 + 8), less 33 for the one without a neighbour.
    ("8/2PP4/8/7k/8/8/8/K7 w - - 0 1", {"eval": "288 0 0 0", "score": "288"}),
    ("8/2P5/8/7k/8/8/8/K7 w - - 0 1", {"eval": "111 0 0 0", "score": "111"}),
    # A knight pinned on the file: weight without its square bonus; the pinning rook sees
    # the knight next to the white king; white's king gains 4 x bonus 4 of e1.
    ("4r2k/8/8/8/8/8/P3N3/4K3 w - - 0 1", {"pinned": "e2", "eval": "-17 1 68 2",
                                             "score": "-69"}),
    # Castling rights without their rook are dropped at setup and not written back.
    ("4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", {"fen": "4k3/8/8/8/8/8/8/4K3 w - - 0 1"}),
    # The book's form of the start position, with empty ranks as empty fields.
    ("rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1", {"fen": START}),
]

BAD_FENS = [
    "", "garbage", "8/8/8/8/8/8/8/8 w - - 0 1", "9/8/8/8/8/8/8/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3", "4k3/8/8/8/8/8/8/4K3 x - - 0 1",
    "4k3/4Q3/8/8/8/8/8/4K3 w - - 0 1",          # the side not to move is in check
    "kkkkkkkk/KKKKKKKK/8/8/8/8/8/8 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 w - z9 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 99999999999 -5", "/" * 300, "p" * 5000,
    "4k3/8/8/8/8/8/8/4K3 w KQkqKQkqKQkqKQkqKQkq - 0 1", "\x7f\x01\xff",
    "8/8/8/8/8/8/8/8/8/8/8/8 w - - 0 1", "4k3/8/8/8/8/8/8/4K3 b - e3 0 1",
]


def perft_positions():
    path = os.path.join(HERE, "..", "movegen", "perft_suite.epd")
    if not os.path.exists(path):
        return []
    rows = []
    for line in open(path):
        parts = line.strip().split(";")
        if not parts[0]:
            continue
        d1 = [p for p in parts[1:] if p.strip().startswith("D1 ")]
        rows.append((parts[0].strip(), int(d1[0].split()[1]) if d1 else None))
    return rows


def check_tuned_terms(got, fen, check):
    """The tuned groups' middle-game and end-game sums add up to the total, and the total's
    blend is the tuned score from white's view."""
    groups = [[int(x) for x in got["tuned " + g].split()] for g in TUNED_GROUPS]
    total = [int(x) for x in got["tuned total"].split()]
    check([sum(g[0] for g in groups), sum(g[1] for g in groups)] == total[:2],
          "%s: tuned groups %r do not add up to %r" % (fen, groups, total))
    white = fen.split()[1] == "w"
    score = int(got["tuned score"])
    check(total[2] == (score if white else -score),
          "%s: tuned total blends to %d, score %d" % (fen, total[2], score))


def main():
    engine = sys.argv[1]
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-probe")
    failures = []

    def check(cond, message):
        if not cond:
            failures.append(message)

    # Without an argument the start position is probed.
    status, fields, out = probe(tool)
    check(status == 0 and fields.get("fen") == START, "no argument: %r" % out)
    check(set(fields.get("moves", "").split()) == START_MOVES
          and len(fields.get("moves", "").split()) == 20, "start moves: %r" % fields.get("moves"))

    # A FEN given as several arguments is read as one record.
    status, split_fields, out = probe(tool, *START.split())
    check(status == 0 and split_fields == fields, "FEN over several arguments: %r" % out)

    positions = [fen for fen, _ in CASES] + [fen for fen, _ in perft_positions()]
    for fen, expected in CASES:
        try:
            got = probe_ok(tool, fen)
        except ProbeError as exc:
            failures.append(str(exc))
            continue
        for name, value in expected.items():
            check(got[name] == value, "%s: %s is %r, expected %r" % (fen, name, got[name], value))

    # The perft suite: the move count at depth 1, and the captures a subset of the moves
    # apart from queen promotions (in check both lists are the evasions).
    for fen, d1 in perft_positions():
        try:
            got = probe_ok(tool, fen)
        except ProbeError as exc:
            failures.append(str(exc))
            continue
        moves = [] if got["moves"] == "-" else got["moves"].split()
        captures = [] if got["captures"] == "-" else got["captures"].split()
        check(d1 is None or len(moves) == d1, "%s: %d moves, perft says %s" % (fen, len(moves), d1))
        check(set(captures) <= set(moves), "%s: captures not among the moves" % fen)
        check_tuned_terms(got, fen, check)

    # The network line is the score the selective style scores with under --eval network,
    # for the side to move: the mirrored position of a lone knight scores the same.
    for fen in ("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "1n2k3/8/8/8/8/8/8/4K3 b - - 0 1"):
        status, fields, out = probe(tool, fen, "--search", "selective", "--eval", "network")
        check(status == 0 and fields.get("static") == fields.get("network"),
              "%s: static and network lines differ: %r" % (fen, out))
    knight = [probe(tool, fen)[1].get("network")
              for fen in ("4k3/8/8/8/8/8/8/1N2K3 w - - 0 1", "1n2k3/8/8/8/8/8/8/4K3 b - - 0 1")]
    check(knight[0] == knight[1] and knight[0] is not None, "mirrored knights: %r" % knight)

    # The FEN written back reads in to the same position: same keys, same lines.
    for fen in positions:
        try:
            first = probe_ok(tool, fen)
            again = probe_ok(tool, first["fen"])
        except ProbeError as exc:
            failures.append(str(exc))
            continue
        check(again == first, "%s: written back as %s, which probes differently" % (fen, first["fen"]))

    # Bad text is refused with status 2 and an error line, or read as far as it goes;
    # never a crash (a negative status is a signal).
    for fen in BAD_FENS:
        status, fields, out = probe(tool, fen)
        check(status in (0, 2), "%r: status %d" % (fen, status))
        if status == 2:
            check(out.startswith("error: ") and out.count("\n") == 1, "%r: %r" % (fen, out))
        if status == 0:
            check(list(fields) == NAMES, "%r accepted with lines %r" % (fen, list(fields)))

    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
