"""The move generator against Stockfish's: positions reached by seeded random legal play,
from the start position and from each opening of the shared openings file, compared
move by move (divide) at depths 1 to 3.

    python3 test_perft_stockfish.py ENGINE_PATH [--positions N] [--seed S]
                                    [--openings FILE] [--stockfish PATH] [--depth D]
                                    [--chess960]

ENGINE_PATH is the built engine; quorvane-perft is taken from beside it and run in its
"--divide" mode. The random play favours the moves where generators go wrong: checks,
promotions, en passant (and the double steps that allow it) and castling. A failure
prints the position, the moves one generator has and the other lacks, and, for a count
that differs deeper down, the line to the position where the lists part.

With --chess960 each game starts from a Chess960 start position the seeded generator
picks (castling fields in X-FEN and in Shredder's form by turns), both generators read them as
Chess960 positions, and castling is the king taking its own rook.

Without Stockfish the test is skipped (status 77), unless QUORVANE_REQUIRE_PEERS=1,
which CI sets: there the peer must be present and the test must run.
"""

import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
SKIP = 77

# How long one position's comparison may take before the test counts an engine as hung.
POSITION_TIMEOUT = 60
# A game of random moves ends after this many plies, or when only kings are left.
GAME_PLIES = 160

# Weights of the random play: a move of each kind is this many times as likely as a
# plain quiet move.
WEIGHT_EN_PASSANT = 30
WEIGHT_CASTLING = 12
WEIGHT_PROMOTION = 10
WEIGHT_DOUBLE_STEP_BESIDE_PAWN = 30
WEIGHT_CHECK = 6
WEIGHT_PAWN_ADVANCE = 3  # a pawn step into the opponent's half, on its way to promote
WEIGHT_TO_CORNER = 4     # a king, bishop or queen into a corner: the long diagonals' ends
WEIGHT_CAPTURE = 2


class Hung(Exception):
    pass


def on_alarm(signum, frame):
    raise Hung()


class Pipe:
    """A line-oriented engine process."""

    def __init__(self, args):
        self.proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL, universal_newlines=True,
                                     bufsize=1)

    def send(self, text):
        self.proc.stdin.write(text + "\n")
        self.proc.stdin.flush()

    def line(self):
        text = self.proc.stdout.readline()
        if not text:
            raise RuntimeError("%s ended" % self.proc.args[0])
        return text.rstrip("\n")

    def close(self):
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def read_divide(pipe):
    """'move: count' lines up to 'Nodes searched: N'; returns {move: count} or the line
    that refused the request."""
    counts = {}
    while True:
        line = pipe.line()
        if line.startswith("Bad"):
            return line
        if line.startswith("Nodes searched:"):
            return counts
        move, sep, count = line.partition(": ")
        if sep and count.strip().isdigit():
            counts[move.strip()] = int(count)


class Stockfish:
    def __init__(self, path, chess960):
        self.pipe = Pipe([path])
        self.pipe.send("uci")
        while self.pipe.line() != "uciok":
            pass
        if chess960:
            self.pipe.send("setoption name UCI_Chess960 value true")

    def divide(self, fen, depth):
        self.pipe.send("position fen %s" % fen)
        self.pipe.send("go perft %d" % depth)
        return read_divide(self.pipe)

    def after(self, fen, move):
        """The FEN after a move, as Stockfish writes it, and whether it is check."""
        self.pipe.send("position fen %s moves %s" % (fen, move))
        self.pipe.send("d")
        result = None
        while True:
            line = self.pipe.line()
            if line.startswith("Fen: "):
                result = line[5:].strip()
            if line.startswith("Checkers:"):
                return result, bool(line[9:].strip())

    def close(self):
        self.pipe.send("quit")
        self.pipe.close()


class Quorvane:
    def __init__(self, perft_tool, chess960):
        self.pipe = Pipe([perft_tool, "--divide"] + (["--chess960"] if chess960 else []))

    def divide(self, fen, depth):
        self.pipe.send("%d %s" % (depth, fen))
        return read_divide(self.pipe)

    def close(self):
        self.pipe.close()


# ---- a small board, only to weigh the random moves --------------------------------------

def parse_board(fen):
    """{square index: piece letter}, side to move, en-passant square index or None."""
    fields = fen.split()
    board = {}
    rank, file = 7, 0
    for ch in fields[0]:
        if ch == "/":
            rank, file = rank - 1, 0
        elif ch.isdigit():
            file += int(ch)
        else:
            board[rank * 8 + file] = ch
            file += 1
    ep = None
    if len(fields) > 3 and fields[3] != "-":
        ep = (ord(fields[3][0]) - 97) + 8 * (int(fields[3][1]) - 1)
    return board, fields[1], ep


def square(name):
    return (ord(name[0]) - 97) + 8 * (int(name[1]) - 1)


def attacked(board, target, by_white):
    """Whether a piece of the given colour attacks the target square."""
    tf, tr = target % 8, target // 8

    def piece(f, r):
        return board.get(r * 8 + f) if 0 <= f < 8 and 0 <= r < 8 else None

    def ours(p, letters):
        return p is not None and p.isupper() == by_white and p.upper() in letters

    pawn_rank = tr - 1 if by_white else tr + 1
    for df in (-1, 1):
        if ours(piece(tf + df, pawn_rank), "P"):
            return True
    for df, dr in ((1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)):
        if ours(piece(tf + df, tr + dr), "N"):
            return True
    for df in (-1, 0, 1):
        for dr in (-1, 0, 1):
            if (df or dr) and ours(piece(tf + df, tr + dr), "K"):
                return True
    for (df, dr), movers in (((1, 0), "RQ"), ((-1, 0), "RQ"), ((0, 1), "RQ"), ((0, -1), "RQ"),
                             ((1, 1), "BQ"), ((1, -1), "BQ"), ((-1, 1), "BQ"), ((-1, -1), "BQ")):
        f, r = tf + df, tr + dr
        while 0 <= f < 8 and 0 <= r < 8:
            p = board.get(r * 8 + f)
            if p is not None:
                if ours(p, movers):
                    return True
                break
            f, r = f + df, r + dr
    return False


def move_weight(board, white, ep, move):
    frm, to = square(move[:2]), square(move[2:4])
    piece = board.get(frm, "").upper()
    if piece == "P" and to == ep and frm % 8 != to % 8:
        return WEIGHT_EN_PASSANT
    if piece == "K" and (abs(frm - to) == 2 or board.get(to) == ("R" if white else "r")):
        return WEIGHT_CASTLING  # the two-file step, or the Chess960 king taking its rook
    if len(move) == 5:
        return WEIGHT_PROMOTION
    after = dict(board)
    after[to] = after.pop(frm)
    enemy_king = [q for q, p in after.items() if p == ("k" if white else "K")]
    if enemy_king and attacked(after, enemy_king[0], white):
        return WEIGHT_CHECK
    if piece == "P" and abs(frm - to) == 16:
        beside = [to - 1] if to % 8 == 7 else [to + 1] if to % 8 == 0 else [to - 1, to + 1]
        if any(board.get(q) == ("p" if white else "P") for q in beside):
            return WEIGHT_DOUBLE_STEP_BESIDE_PAWN
    if to in board:
        return WEIGHT_CAPTURE
    if piece in "KBQ" and to in (0, 7, 56, 63):
        return WEIGHT_TO_CORNER
    if piece == "P" and (to // 8 >= 4 if white else to // 8 <= 3):
        return WEIGHT_PAWN_ADVANCE
    return 1


def pick_move(rng, fen, moves):
    board, side, ep = parse_board(fen)
    weights = [move_weight(board, side == "w", ep, m) for m in moves]
    return rng.choices(moves, weights=weights)[0]


def tally(kinds, fen, moves, in_check):
    """Counts the positions that hold each kind of move the random play aims at."""
    board, side, ep = parse_board(fen)
    found = set()
    for m in moves:
        w = move_weight(board, side == "w", ep, m)
        if w == WEIGHT_EN_PASSANT:
            found.add("en passant")
        elif w == WEIGHT_CASTLING:
            found.add("castling")
        elif w == WEIGHT_PROMOTION:
            found.add("promotion")
    if in_check:
        found.add("check")
    for k in found:
        kinds[k] = kinds.get(k, 0) + 1


def chess960_start(number, shredder):
    """Chess960 start position `number` (0..959) by the usual numbering: the bishops on
    light and dark squares, the queen, the knights, and the rooks either side of the
    king on the three squares left."""
    rank = [None] * 8
    number, light = divmod(number, 4)
    rank[2 * light + 1] = "B"
    number, dark = divmod(number, 4)
    rank[2 * dark] = "B"
    number, queen = divmod(number, 6)
    rank[[f for f in range(8) if rank[f] is None][queen]] = "Q"
    pairs = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)]
    free = [f for f in range(8) if rank[f] is None]
    for i in pairs[number]:
        rank[free[i]] = "N"
    left, king, right = [f for f in range(8) if rank[f] is None]
    rank[left], rank[king], rank[right] = "R", "K", "R"
    white = "".join(rank)
    rights = (chr(65 + right) + chr(65 + left)) if shredder else "KQ"
    return "%s/pppppppp/8/8/8/8/PPPPPPPP/%s w %s%s - 0 1" % (
        white.lower(), white, rights, rights.lower())


def only_kings(fen):
    return all(ch in "kK/12345678" for ch in fen.split()[0])


# ---- the comparison ---------------------------------------------------------------------

def explain(sf, q, fen, depth, line, out):
    """Finds where the two trees under fen part and writes it to out; returns True when a
    difference was found."""
    mine = q.divide(fen, depth)
    theirs = sf.divide(fen, depth)
    if isinstance(mine, str):
        out.append("  %s: quorvane refuses the position: %s" % (fen, mine))
        return True
    missing = sorted(set(theirs) - set(mine))
    extra = sorted(set(mine) - set(theirs))
    if missing or extra:
        out.append("  position: %s%s" % (fen, ("  (after %s)" % " ".join(line)) if line else ""))
        out.append("  missing moves: %s" % (" ".join(missing) or "-"))
        out.append("  extra moves: %s" % (" ".join(extra) or "-"))
        return True
    for move in sorted(mine):
        if mine[move] != theirs[move]:
            if depth > 1:
                child = sf.after(fen, move)[0]
                if explain(sf, q, child, depth - 1, line + [move], out):
                    return True
            out.append("  position: %s, %s counts %d, Stockfish %d"
                       % (fen, move, mine[move], theirs[move]))
            return True
    return False


def compare(sf, q, fen, max_depth):
    """None when both generators agree at depths 1..max_depth, else the report lines."""
    for depth in range(1, max_depth + 1):
        mine = q.divide(fen, depth)
        theirs = sf.divide(fen, depth)
        if mine != theirs:
            out = ["MISMATCH at depth %d: %s" % (depth, fen)]
            if not explain(sf, q, fen, depth, [], out):
                out.append("  (the difference did not reproduce)")
            return out
        if not theirs:
            break  # mate or stalemate: no deeper tree
    return None


def find_openings(given):
    if given:
        return given
    # The shared folder stands beside the repository (CI) or beside its parent folder (a
    # worktree in a folder of worktrees).
    for base in (os.path.dirname(REPO), os.path.dirname(os.path.dirname(REPO))):
        path = os.path.join(base, "shared", "openings.fen")
        if os.path.exists(path):
            return path
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--positions", type=int, default=20000,
                        help="positions to compare (default 20000, about a minute)")
    parser.add_argument("--seed", type=int, default=20261222)
    parser.add_argument("--openings", help="FEN file of start positions, one a line")
    parser.add_argument("--stockfish", help="the Stockfish binary")
    parser.add_argument("--depth", type=int, default=3, help="deepest divide (default 3)")
    parser.add_argument("--chess960", action="store_true",
                        help="Chess960 start positions and castling")
    args = parser.parse_args()
    required = os.environ.get("QUORVANE_REQUIRE_PEERS") == "1"

    stockfish = args.stockfish or shutil.which("stockfish") or "/usr/games/stockfish"
    if not (os.path.isfile(stockfish) and os.access(stockfish, os.X_OK)):
        print("Stockfish not found (%s)" % stockfish)
        return 1 if required else SKIP
    tool = os.path.join(os.path.dirname(os.path.abspath(args.engine)), "quorvane-perft")
    if not os.path.isfile(tool):
        print("quorvane-perft not found beside the engine: %s" % tool)
        return 1

    starts = [START]
    openings = find_openings(args.openings)
    if args.chess960:
        draw = random.Random(args.seed)
        starts = [chess960_start(draw.randrange(960), i % 2 == 1) for i in range(200)]
    elif openings:
        with open(openings) as f:
            starts += [line.strip() for line in f if line.strip() and not line.startswith("#")]
    elif args.openings is None and required:
        print("the openings file is missing beside the repository")
        return 1
    else:
        print("no openings file: playing from the start position only")

    signal.signal(signal.SIGALRM, on_alarm)
    rng = random.Random(args.seed)
    sf = Stockfish(stockfish, args.chess960)
    q = Quorvane(tool, args.chess960)
    began = time.time()
    compared = games = 0
    failures = []
    kinds = {}
    fen = None
    try:
        while compared < args.positions and len(failures) < 10:
            fen = starts[games % len(starts)]
            in_check = False
            games += 1
            for _ in range(GAME_PLIES):
                if compared >= args.positions:
                    break
                signal.alarm(POSITION_TIMEOUT)
                report = compare(sf, q, fen, args.depth)
                compared += 1
                if report:
                    failures.append(report)
                    break
                moves = list(sf.divide(fen, 1))
                tally(kinds, fen, moves, in_check)
                if not moves or only_kings(fen):
                    break
                fen, in_check = sf.after(fen, pick_move(rng, fen, moves))
                signal.alarm(0)
    except Hung:
        failures.append(["HUNG: no answer within %d s on %s" % (POSITION_TIMEOUT, fen)])
    finally:
        signal.alarm(0)
        sf.close()
        q.close()

    for report in failures:
        print("\n".join(report))
    print("%d positions in %d games compared at depths 1-%d, seed %d, %.0f s: %d mismatches"
          % (compared, games, args.depth, args.seed, time.time() - began, len(failures)))
    print("positions in check %d, with en passant %d, promotions %d, castling %d"
          % tuple(kinds.get(k, 0) for k in ("check", "en passant", "promotion", "castling")))
    if failures:
        print("to repeat: %s %s --positions %d --seed %d"
              % (os.path.basename(sys.argv[0]), args.engine, args.positions, args.seed))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
