#!/usr/bin/env python3
"""A tuning pass over the selective search's tunable weights by SPSA, in self-play games.

  tools/spsa.py "build/quorvane --search selective" [--iterations 1000] [--seconds S]
                [--pairs 1] [--nodes 20000] [-j 4] [--tunables NAME,NAME,...]
                [--a 5.0] [--c 1.5] [--A N] [--seed 1] [--start NAME=VALUE,...]
                [--openings FILE]... [--max-plies 600] [--report-every 10]

ENGINE is the engine's command line; it must take "--tune NAME=VALUE,..." and list its
weights with "--tune-list" (NAME VALUE MIN MAX STEP), which gives the start values
(unless --start says others), the ranges and each weight's step. Only the weights named
by --tunables are tuned (all of them by default); the others keep the engine's values.

Each iteration k draws a sign d_i = +-1 for every weight, and plays --pairs game pairs
between theta + c_k * STEP * d (plus) and theta - c_k * STEP * d (minus), each pair from
one opening with the colours swapped (the FEN lines of every --openings file, in an
order shuffled by --seed; data/openings.fen without one), each move at --nodes nodes
(so the machine's load changes no game). Then, with W and L the games plus won and lost,
    theta_i += a_k * STEP_i * (W - L) * d_i / (2 c_k),
    a_k = a / (A + k + 1)^0.602,   c_k = c / (k + 1)^0.101,
and each theta_i is kept within its range; the engine gets theta rounded to whole
numbers (so c keeps above half a step: a weight of step 1 must still differ between plus
and minus at the last iteration). A is a tenth of --iterations unless given. Up to -j games run at once: a new
iteration starts (from the theta of that moment) as soon as a game slot is free, and its
update is applied when its last game ends, so every slot stays busy. --iterations sets
the schedule and the most iterations played; --seconds stops starting iterations after
that long. The perturbations and openings follow --seed; with -j 1 the whole run repeats
exactly.

Games are played by tools/pipe_referee.py's machinery: the engines' result claims (mate,
stalemate, repetition, fifty moves, material) end them, as does --max-plies (a draw).

Prints progress every --report-every iterations (games, plus's wins-draws-losses over
minus, the rate) with the values now and then, and at the end the final values as a
table and as a --tune argument. Exits 1 when any game ended abnormally (a refused move,
an engine that died or went silent).
"""
import argparse
import math
import os
import random
import shlex
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pipe_referee  # noqa: E402

ALPHA = 0.602
GAMMA = 0.101


class Tunable:
    def __init__(self, name, value, low, high, step):
        self.name, self.low, self.high, self.step = name, low, high, step
        self.start = value
        self.theta = float(value)

    def clamp(self, x):
        return min(self.high, max(self.low, x))


def read_tunables(engine):
    """The engine's weights as --tune-list prints them, in its order."""
    argv = shlex.split(engine) + ["--tune-list"]
    if os.path.exists(argv[0]):
        argv[0] = os.path.abspath(argv[0])
    proc = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)
    if proc.returncode != 0:
        sys.exit("spsa: %s --tune-list failed: %s" % (engine, proc.stderr.decode().strip()))
    tunables = []
    for line in proc.stdout.decode().splitlines():
        fields = line.split()
        if len(fields) != 5:
            sys.exit("spsa: unexpected --tune-list line %r" % line)
        name, value, low, high, step = fields
        tunables.append(Tunable(name, int(value), int(low), int(high), float(step)))
    return tunables


def whole(x):
    """Rounds half up, the same way for plus and minus."""
    return int(math.floor(x + 0.5))


def tune_text(values):
    return ",".join("%s=%d" % (name, value) for name, value in values)


class Iteration:
    def __init__(self, k, deltas, c_k, plus, minus, fens):
        self.k, self.deltas, self.c_k = k, deltas, c_k
        self.plus, self.minus = plus, minus  # --tune arguments
        self.games = []  # (fen, plus plays white)
        for fen in fens:
            self.games += [(fen, True), (fen, False)]
        self.unstarted = list(self.games)
        self.finished = 0
        self.wins = self.draws = self.losses = 0


class Run:
    def __init__(self, args, tunables):
        self.args, self.tunables = args, tunables
        self.rng = random.Random(args.seed)
        fens = []
        for name in args.openings:
            with open(name) as f:
                fens += [line.strip() for line in f if line.strip()]
        random.Random(args.seed).shuffle(fens)
        self.fens = fens
        self.big_a = args.A if args.A is not None else args.iterations / 10.0
        self.lock = threading.Lock()
        self.current = None
        self.next_k = 0
        self.started_at = time.monotonic()
        self.done_iterations = 0
        self.games = self.wins = self.draws = self.losses = self.abnormal = 0
        self.endings = {}

    def c_k(self, k):
        return self.args.c / (k + 1) ** GAMMA

    def a_k(self, k):
        return self.args.a / (self.big_a + k + 1) ** ALPHA

    def engine_command(self, values):
        return "%s --tune %s" % (self.args.engine, tune_text(values))

    def new_iteration(self):
        k = self.next_k
        self.next_k += 1
        c_k = self.c_k(k)
        deltas = [self.rng.choice((-1, 1)) for _ in self.tunables]
        plus, minus = [], []
        for t, d in zip(self.tunables, deltas):
            plus.append((t.name, whole(t.clamp(t.theta + c_k * t.step * d))))
            minus.append((t.name, whole(t.clamp(t.theta - c_k * t.step * d))))
        pairs = self.args.pairs
        fens = [self.fens[(k * pairs + p) % len(self.fens)] for p in range(pairs)]
        return Iteration(k, deltas, c_k, self.engine_command(plus), self.engine_command(minus),
                         fens)

    def out_of_time(self):
        return self.args.seconds and time.monotonic() - self.started_at >= self.args.seconds

    def next_game(self):
        """The next game to play as (iteration, fen, plus plays white), None when done."""
        with self.lock:
            if self.current is None or not self.current.unstarted:
                if self.next_k >= self.args.iterations or self.out_of_time():
                    return None
                self.current = self.new_iteration()
            fen, plus_white = self.current.unstarted.pop(0)
            return self.current, fen, plus_white

    def game_done(self, it, plus_white, result, ending):
        with self.lock:
            self.games += 1
            self.endings[ending] = self.endings.get(ending, 0) + 1
            if result == "*" or "died" in ending:
                self.abnormal += 1
            if result in ("1-0", "0-1"):
                if (result == "1-0") == plus_white:
                    it.wins += 1
                else:
                    it.losses += 1
            elif result == "1/2-1/2":
                it.draws += 1
            it.finished += 1
            if it.finished == len(it.games):
                self.apply(it)

    def apply(self, it):
        step_scale = self.a_k(it.k) * (it.wins - it.losses) / (2.0 * it.c_k)
        for t, d in zip(self.tunables, it.deltas):
            t.theta = t.clamp(t.theta + step_scale * t.step * d)
        self.wins += it.wins
        self.draws += it.draws
        self.losses += it.losses
        self.done_iterations += 1
        n = self.done_iterations
        if n % self.args.report_every == 0:
            self.report_progress()
        if n % (self.args.report_every * 10) == 0:
            print("  values: %s" % tune_text(self.values()), flush=True)

    def values(self):
        return [(t.name, whole(t.theta)) for t in self.tunables]

    def report_progress(self):
        elapsed = time.monotonic() - self.started_at
        print("iteration %d/%d, %d games, plus-minus W-D-L %d-%d-%d, abnormal %d, "
              "%.0f s, %.2f games/s" % (self.done_iterations, self.args.iterations, self.games,
                                         self.wins, self.draws, self.losses, self.abnormal,
                                         elapsed, self.games / elapsed if elapsed > 0 else 0.0),
              flush=True)


def play(run, args):
    game_args = argparse.Namespace(tc=0.0, inc=0.0, nodes=args.nodes, max_plies=args.max_plies)
    while True:
        job = run.next_game()
        if job is None:
            return
        it, fen, plus_white = job
        white, black = (it.plus, it.minus) if plus_white else (it.minus, it.plus)
        result, ending, _ = pipe_referee.play_game(white, black, fen, game_args)
        run.game_done(it, plus_white, result, ending)


def choose(tunables, names, start):
    chosen = tunables
    if names:
        by_name = {t.name: t for t in tunables}
        unknown = [n for n in names.split(",") if n not in by_name]
        if unknown:
            sys.exit("spsa: the engine has no tunable %s" % ", ".join(unknown))
        chosen = [by_name[n] for n in names.split(",")]
    if start:
        by_name = {t.name: t for t in chosen}
        for item in start.split(","):
            name, _, value = item.partition("=")
            if name not in by_name or not value.lstrip("-").isdigit():
                sys.exit("spsa: --start item %r names no tuned weight or no whole number" % item)
            t = by_name[name]
            t.start = int(value)
            t.theta = t.clamp(float(value))
    return chosen


def print_final(run, tunables):
    print("final values after %d iterations (%d games, plus-minus W-D-L %d-%d-%d):"
          % (run.done_iterations, run.games, run.wins, run.draws, run.losses))
    print("  %-26s %7s %9s %7s %7s %7s" % ("name", "start", "theta", "final", "min", "max"))
    for t in tunables:
        print("  %-26s %7d %9.2f %7d %7d %7d" % (t.name, t.start, t.theta, whole(t.theta), t.low,
                                                   t.high))
    print("endings:")
    for ending, n in sorted(run.endings.items(), key=lambda x: -x[1]):
        print("  %5d  %s" % (n, ending))
    print("--tune %s" % tune_text(run.values()))


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("engine", help='the engine command, e.g. "build/quorvane --search selective"')
    ap.add_argument("--iterations", type=int, default=1000)
    ap.add_argument("--seconds", type=float, default=0.0, help="stop starting iterations after")
    ap.add_argument("--pairs", type=int, default=1, help="game pairs per iteration")
    ap.add_argument("--nodes", type=int, default=20000, help="nodes per move")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("--tunables", default="", help="the weights to tune (default: all)")
    ap.add_argument("--start", default="", help="start values NAME=VALUE,... of tuned weights")
    ap.add_argument("--a", type=float, default=5.0)
    ap.add_argument("--c", type=float, default=1.5, help="perturbation in steps at k = 0")
    ap.add_argument("--A", type=float, default=None)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--openings", action="append",
                    help="a file of FEN lines; may be given more than once (default: "
                         "data/openings.fen)")
    ap.add_argument("--max-plies", type=int, default=600)
    ap.add_argument("--report-every", type=int, default=10)
    args = ap.parse_args()
    if not args.openings:
        args.openings = [os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data",
                                      "openings.fen")]
    if args.iterations < 1 or args.pairs < 1 or args.nodes < 1 or args.jobs < 1 \
            or args.report_every < 1:
        sys.exit("spsa: --iterations, --pairs, --nodes, -j and --report-every take at least 1")
    if "selective" not in args.engine:
        print("spsa: warning: the weights act in the selective style only; the engine command "
              "does not name it", file=sys.stderr)
    tunables = choose(read_tunables(args.engine), args.tunables, args.start)
    run = Run(args, tunables)
    last = args.iterations - 1
    print("spsa: %d weights, %d iterations of %d pairs at %d nodes a move, -j %d, seed %d; "
          "A %.1f, a_k %.4f..%.4f, c_k %.3f..%.3f steps"
          % (len(tunables), args.iterations, args.pairs, args.nodes, args.jobs, args.seed,
             run.big_a, run.a_k(0), run.a_k(last), run.c_k(0), run.c_k(last)), flush=True)
    # What one decisive game moves a weight by, in its steps, at the first and last
    # iteration: the schedule's scale, to judge a and c by.
    print("  a decisive game moves a weight by %.4f steps at the start, %.4f at the end"
          % (run.a_k(0) / (2 * run.c_k(0)), run.a_k(last) / (2 * run.c_k(last))), flush=True)
    print("  start: %s" % tune_text(run.values()), flush=True)
    threads = [threading.Thread(target=play, args=(run, args)) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    run.report_progress()
    print_final(run, tunables)
    return 1 if run.abnormal else 0


if __name__ == "__main__":
    sys.exit(main())
