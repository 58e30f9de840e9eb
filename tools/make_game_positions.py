#!/usr/bin/env python3
"""Makes the position set of the fixed-depth benchmark: positions from real games,
played by Stockfish against itself at a weakened skill level from the start positions of
an openings file, a few positions kept from each game.

    make_game_positions.py OPENINGS.fen OUT.fen [--positions 1000] [--seed 1]

Stockfish plays both sides with a small node budget, so the games are quick but ordinary
chess: openings, middlegames with tactics, and endgames that reach bare kings, queens
against rooks and long series of checks. The output is one FEN record a line.
"""

import argparse
import random
import subprocess

STOCKFISH = "/usr/games/stockfish"
MAX_PLIES = 240        # a game this long is cut off: its last positions are kept anyway
NODES_PER_MOVE = 3000  # enough for sane moves, little enough for a game in a second or two
SKILL_LEVEL = 8        # weakened play brings the unbalanced positions real games have


class Stockfish:
    def __init__(self, seed):
        self.proc = subprocess.Popen([STOCKFISH], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.wait_for("uciok")
        self.send("setoption name Threads value 1")
        self.send("setoption name Hash value 16")
        self.send("setoption name Skill Level value %d" % SKILL_LEVEL)
        self.send("isready")
        self.wait_for("readyok")

    def send(self, line):
        self.proc.stdin.write(line + "\n")

    def wait_for(self, prefix):
        while True:
            line = self.proc.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended")
            if line.startswith(prefix):
                return line.strip()

    def fen(self, start, moves):
        self.send("position fen %s moves %s" % (start, " ".join(moves)))
        self.send("d")
        return self.wait_for("Fen: ")[5:]

    def best_move(self, start, moves):
        self.send("position fen %s moves %s" % (start, " ".join(moves)))
        self.send("go nodes %d" % NODES_PER_MOVE)
        move = self.wait_for("bestmove").split()[1]
        return None if move == "(none)" else move

    def close(self):
        self.send("quit")
        self.proc.wait(timeout=10)


def play_game(engine, start):
    """The FEN records of every position of one game from `start`."""
    moves = []
    fens = [start]
    for _ in range(MAX_PLIES):
        move = engine.best_move(start, moves)
        if move is None:
            break
        moves.append(move)
        fen = engine.fen(start, moves)
        fens.append(fen)
        # The fifty-move rule or bare minor pieces end the game: nothing left to play.
        if int(fen.split()[4]) >= 100:
            break
    return fens


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("openings")
    parser.add_argument("out")
    parser.add_argument("--positions", type=int, default=1000)
    parser.add_argument("--per-game", type=int, default=10)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()

    rng = random.Random(args.seed)
    with open(args.openings) as f:
        openings = [line.strip() for line in f if line.strip()]
    engine = Stockfish(args.seed)
    kept = []
    seen = set()
    game = 0
    while len(kept) < args.positions:
        start = openings[game % len(openings)]
        game += 1
        fens = play_game(engine, start)
        # Positions spread over the whole game, the opening position itself left out.
        candidates = [f for f in fens[1:] if f not in seen]
        for fen in rng.sample(candidates, min(args.per_game, len(candidates))):
            seen.add(fen)
            kept.append(fen)
        print("game %d: %d plies, %d positions" % (game, len(fens) - 1, len(kept)), flush=True)
    engine.close()
    with open(args.out, "w") as f:
        for fen in kept[:args.positions]:
            f.write(fen + "\n")


if __name__ == "__main__":
    main()
