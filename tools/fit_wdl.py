#!/usr/bin/env python3
"""Fits the win/draw/loss model of the UCI_ShowWDL lines to the engine's own self-play
positions, and prints its constants for shell/wdl.cpp.

Input: lines "FEN | RESULT | SCORE" as quorvane-selfplay writes them (RESULT 1, 0.5 or 0
for white, SCORE the search's centipawns from white's view). The model, for a score s of
the side to move and the position's material m (pawn 1, knight and bishop 3, rook 5,
queen 9, both sides, held to 17..78):

    win(s, m)  = 1 / (1 + exp(-(s - a(m)) / b(m)))
    loss(s, m) = 1 / (1 + exp(-(-s - a(m)) / b(m)))
    draw       = 1 - win - loss
    a(m) = a0 + a1 x + a2 x^2,  b(m) = b0 + b1 x + b2 x^2,  x = (m - 17) / 61

a is the score at which a win and a draw are equally likely; b how fast the odds change
with the score. Both are fitted by the largest likelihood of the results, with every
position counted once, from scores binned to BIN centipawns.

    python3 tools/fit_wdl.py FILE... [--max-score 1500] [--check FILE]
"""

import argparse
import math
import sys

PIECE_MATERIAL = {"p": 1, "n": 3, "b": 3, "r": 5, "q": 9}
LEAST_MATERIAL, MOST_MATERIAL = 17, 78
BIN = 5
MATERIAL_STEP = 4


def material_of(placement):
    m = sum(PIECE_MATERIAL.get(c.lower(), 0) for c in placement)
    return min(max(m, LEAST_MATERIAL), MOST_MATERIAL)


def read_counts(paths, max_score):
    """(material bucket, score bin) -> [losses, draws, wins] for the side to move."""
    counts = {}
    for path in paths:
        with open(path) as f:
            for line in f:
                parts = line.split(" | ")
                if len(parts) != 3:
                    continue
                fen, result, score = parts[0], float(parts[1]), int(parts[2])
                if abs(score) > max_score:
                    continue
                fields = fen.split()
                if fields[1] == "b":
                    score, result = -score, 1.0 - result
                m = material_of(fields[0])
                key = (m // MATERIAL_STEP * MATERIAL_STEP, round(score / BIN) * BIN)
                cell = counts.setdefault(key, [0, 0, 0])
                cell[int(result * 2)] += 1
    return counts


def x_of(m):
    return (m - LEAST_MATERIAL) / (MOST_MATERIAL - LEAST_MATERIAL)


def sigmoid(t):
    if t < -40:
        return 0.0
    return 1.0 / (1.0 + math.exp(-t))


def probabilities(params, s, m):
    a0, a1, a2, b0, b1, b2 = params
    x = x_of(m)
    a = a0 + a1 * x + a2 * x * x
    b = max(b0 + b1 * x + b2 * x * x, 1.0)
    win = sigmoid((s - a) / b)
    loss = sigmoid((-s - a) / b)
    return loss, max(1.0 - win - loss, 1e-12), win


def log_likelihood(params, cells):
    total = 0.0
    for (m, s), n in cells:
        p = probabilities(params, s, m)
        for k in range(3):
            if n[k]:
                total += n[k] * math.log(max(p[k], 1e-12))
    return total


def fit(cells, start):
    """Coordinate search with shrinking steps: six parameters, a smooth likelihood."""
    params = list(start)
    steps = [20.0, 20.0, 20.0, 10.0, 10.0, 10.0]
    best = log_likelihood(params, cells)
    while max(steps) > 0.05:
        improved = False
        for i in range(len(params)):
            for sign in (1, -1):
                trial = list(params)
                trial[i] += sign * steps[i]
                value = log_likelihood(trial, cells)
                if value > best:
                    params, best, improved = trial, value, True
                    break
        if not improved:
            steps = [s / 2 for s in steps]
    return params, best


def report(params, cells, name):
    positions = sum(sum(n) for _, n in cells)
    ll = log_likelihood(params, cells)
    print("%s: %d positions, mean log-likelihood %.4f" % (name, positions, ll / positions))
    # Predicted against seen, by score band, over all material.
    print("  score band   seen W/D/L (per mille)   model W/D/L")
    for low in range(-600, 601, 150):
        seen = [0, 0, 0]
        model = [0.0, 0.0, 0.0]
        for (m, s), n in cells:
            if low <= s < low + 150:
                p = probabilities(params, s, m)
                for k in range(3):
                    seen[k] += n[k]
                    model[k] += p[k] * sum(n)
        t = sum(seen)
        if t:
            print("  %5d..%-5d  %4d %4d %4d            %4d %4d %4d" % (
                low, low + 149, 1000 * seen[2] / t, 1000 * seen[1] / t, 1000 * seen[0] / t,
                1000 * model[2] / t, 1000 * model[1] / t, 1000 * model[0] / t))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("files", nargs="+")
    parser.add_argument("--max-score", type=int, default=1500,
                        help="positions scored beyond this are left out (decided games)")
    parser.add_argument("--check", help="a file of other games to measure the fit on")
    args = parser.parse_args()
    cells = list(read_counts(args.files, args.max_score).items())
    params, _ = fit(cells, [150.0, 0.0, 0.0, 100.0, 0.0, 0.0])
    report(params, cells, "fitted")
    if args.check:
        report(params, list(read_counts([args.check], args.max_score).items()), "checked")
    print("constants: a = %.1f %+.1f x %+.1f x^2, b = %.1f %+.1f x %+.1f x^2" % tuple(params))
    return 0


if __name__ == "__main__":
    sys.exit(main())
