"""A legal game as long as the engine keeps, with no draw on the way, for the tests of
the longest game in both protocols.

    from long_game import LONG_GAME_FEN, long_game, piece_at

long_game(n) gives n plies in coordinate notation from LONG_GAME_FEN (white to move):
the kings walk cycles of five and six squares behind their pawns, so a position comes
back only every 60 plies and never a third time before a pawn steps, and a pawn steps
before the 99th reversible ply. Twenty pawn steps carry the game past ply 2000.
piece_at(fen, moves, square) is the FEN letter on a square after the moves (no castling
or en passant among them), or None for an empty square.
"""

LONG_GAME_FEN = "5k2/ppppp3/8/8/8/8/3PPPPP/K7 w - - 0 1"

# Closed king walks of distinct squares: white's of five on the queen side, black's of
# six on the king side, so the two together repeat only after 30 moves each.
WHITE_WALK = ["a1", "b1", "c1", "c2", "b2"]
BLACK_WALK = ["f8", "g8", "h8", "h7", "g7", "f7"]
# Each pawn steps twice: white's to the fourth rank, black's to the fifth.
WHITE_STEPS = ["%s%d%s%d" % (f, r, f, r + 1) for r in (2, 3) for f in "defgh"]
BLACK_STEPS = ["%s%d%s%d" % (f, r, f, r - 1) for r in (7, 6) for f in "abcde"]
# Reversible plies between two pawn steps: the fifty-move rule wants one before the
# hundredth.
LONGEST_SHUFFLE = 96


def long_game(plies):
    moves = []
    walk = [0, 0]  # where each king stands on its walk
    steps = [list(WHITE_STEPS), list(BLACK_STEPS)]
    clock = 0
    while len(moves) < plies:
        side = len(moves) % 2
        if clock >= LONGEST_SHUFFLE and steps[side]:
            moves.append(steps[side].pop(0))
            clock = 0
            continue
        squares = WHITE_WALK if side == 0 else BLACK_WALK
        here = squares[walk[side]]
        walk[side] = (walk[side] + 1) % len(squares)
        moves.append(here + squares[walk[side]])
        clock += 1
    if len(moves) > plies or clock >= 100:
        raise ValueError("no drawless game of %d plies" % plies)
    return moves


def piece_at(fen, moves, square):
    board = {}
    for r, rank in enumerate(fen.split()[0].split("/")):
        f = 0
        for ch in rank:
            if ch.isdigit():
                f += int(ch)
            else:
                board["abcdefgh"[f] + str(8 - r)] = ch
                f += 1
    for m in moves:
        board[m[2:4]] = board.pop(m[0:2])
    return board.get(square)
