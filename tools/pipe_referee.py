#!/usr/bin/env python3
"""Games between two xboard engines over pipes, refereed by this script's own clock.

  tools/pipe_referee.py ENGINE_A ENGINE_B [--games 50] [--tc 0.2] [--inc 0] [-j 4]
                        [--nodes N] [--openings data/openings.fen] [--max-plies 600]

Each engine is a command line (run from a fresh empty folder, with no installed book).
Each pair of games starts from one FEN of the openings file, once with each colour. The
referee keeps both clocks: a move's time runs from the moment the line that asks for it
is written (the opponent's move, or "go") to the moment the engine's "move" line is
read, so the pipes and the engine's start of each move count against it, as they do
under any interface. The clock is sent as "time" and "otim" before each move; a clock
that goes below zero loses the game on time. With --nodes there is no clock: each move
gets N nodes (xboard's "nps 1" with "st N", which the engine must offer as feature
nps=1), so the games do not depend on the machine's load. A game ends on an engine's result claim
(taken as claimed: the engines check the moves), a refused move, an engine that dies or
is silent for 30 s, or after --max-plies plies (a draw).

Prints the score, the endings, the losses on time of each engine and the least clock
left at any move, and exits 1 when any game was lost on time or ended abnormally.
A figure, not a test: it measures, and the machine's load changes what it measures.
"""
import argparse
import os
import queue
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import time

SILENCE_S = 30.0
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2)\s*(\{.*\})?")


class Engine:
    def __init__(self, command):
        self.dir = tempfile.mkdtemp(prefix="referee-")
        env = dict(os.environ, QUORVANE_NO_INSTALLED_BOOK="1")
        argv = shlex.split(command)
        if os.path.exists(argv[0]):
            argv[0] = os.path.abspath(argv[0])
        self.proc = subprocess.Popen(argv, cwd=self.dir, env=env, bufsize=0,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.DEVNULL)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.proc.stdout:
            self.lines.put(raw.decode("latin-1").rstrip("\r\n"))
        self.lines.put(None)

    def send(self, text):
        self.proc.stdin.write((text + "\n").encode())
        self.proc.stdin.flush()

    def line(self, timeout):
        try:
            return self.lines.get(timeout=timeout)
        except queue.Empty:
            return ""

    def close(self):
        try:
            self.send("quit")
            self.proc.wait(timeout=5)
        except (OSError, subprocess.TimeoutExpired):
            self.proc.kill()
        shutil.rmtree(self.dir, ignore_errors=True)


def level_text(tc, inc):
    minutes, seconds = divmod(tc, 60)
    return "level 0 %d:%s %g" % (minutes, ("%06.3f" % seconds).rstrip("0").rstrip("."), inc)


def start(engine, fen, args):
    engine.send("xboard")
    engine.send("protover 2")
    deadline = time.monotonic() + SILENCE_S
    while time.monotonic() < deadline:
        line = engine.line(1.0)
        if line is None or "done=1" in line:
            break
    engine.send("new")
    engine.send("force")
    engine.send("nopost")
    if args.nodes:
        # A second of the move's time is one node: N nodes a move, whatever the machine.
        engine.send("nps 1")
        engine.send("st %d" % args.nodes)
    else:
        engine.send(level_text(args.tc, args.inc))
    engine.send("setboard " + fen)


def play_game(cmd_white, cmd_black, fen, args):
    """One game: (result, ending, least clock left of white and of black in ms)."""
    engines = [Engine(cmd_white), Engine(cmd_black)]
    try:
        for e in engines:
            start(e, fen, args)
        to_move = 1 if fen.split()[1] == "b" else 0
        clocks = [args.tc * 1000.0, args.tc * 1000.0]
        least = list(clocks)
        playing = [False, False]  # each engine leaves force mode at its first move
        last_move = None
        for _ in range(args.max_plies):
            e = engines[to_move]
            if not args.nodes:
                e.send("time %d" % max(0, int(clocks[to_move] / 10)))
                e.send("otim %d" % max(0, int(clocks[1 - to_move] / 10)))
            if playing[to_move]:
                began = time.monotonic()
                e.send(last_move)
            else:
                if last_move:
                    e.send(last_move)
                began = time.monotonic()
                e.send("go")
                playing[to_move] = True
            answer = wait_move(e)
            spent = 0.0 if args.nodes else (time.monotonic() - began) * 1000.0
            if isinstance(answer, tuple):
                return answer + (least,)
            if answer is None:
                return lost(to_move, "engine died or went silent") + (least,)
            clocks[to_move] -= spent
            least[to_move] = min(least[to_move], clocks[to_move])
            if clocks[to_move] < 0:
                return lost(to_move, "lost on time") + (least,)
            if not args.nodes:
                clocks[to_move] += args.inc * 1000.0
            last_move = answer
            to_move = 1 - to_move
        return ("1/2-1/2", "{ply limit}", least)
    finally:
        for e in engines:
            e.close()


def wait_move(e):
    """The engine's move; a (result, ending) pair when it ends the game; None when it
    died or went silent."""
    while True:
        line = e.line(SILENCE_S)
        if not line:
            return None
        if line.startswith("move "):
            return line.split()[1]
        if line.startswith("Illegal move") or line.startswith("Error"):
            return ("*", "{refused: %s}" % line)
        m = RESULT.match(line)
        if m:
            return (m.group(1), m.group(2) or "{claimed}")
        if line.startswith("resign"):
            return ("*", "{resigns}")


def lost(side, why):
    return ("0-1" if side == 0 else "1-0", "{%s}" % why)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("engine_a")
    ap.add_argument("engine_b")
    ap.add_argument("--games", type=int, default=50)
    ap.add_argument("--tc", type=float, default=0.2, help="seconds on each clock")
    ap.add_argument("--inc", type=float, default=0.0, help="increment per move in seconds")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("--nodes", type=int, default=0,
                    help="nodes per move instead of a clock (0: the clock)")
    ap.add_argument("--openings", default=os.path.join(os.path.dirname(__file__), "..", "data",
                                                         "openings.fen"))
    ap.add_argument("--max-plies", type=int, default=600)
    args = ap.parse_args()
    fens = [l.strip() for l in open(args.openings) if l.strip()]
    jobs = queue.Queue()
    for g in range(args.games):
        jobs.put(g)
    results = [None] * args.games

    def worker():
        while True:
            try:
                g = jobs.get_nowait()
            except queue.Empty:
                return
            fen = fens[(g // 2) % len(fens)]
            a_white = g % 2 == 0
            w, b = (args.engine_a, args.engine_b) if a_white else (args.engine_b, args.engine_a)
            results[g] = (a_white,) + play_game(w, b, fen, args)

    threads = [threading.Thread(target=worker) for _ in range(args.jobs)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()

    score = {"A": 0.0, "B": 0.0}
    wins = draws = losses = 0
    on_time = {"A": 0, "B": 0}
    abnormal = 0
    least = {"A": float("inf"), "B": float("inf")}
    endings = {}
    for a_white, result, ending, clocks in results:
        a, b = (0, 1) if a_white else (1, 0)
        least["A"] = min(least["A"], clocks[a])
        least["B"] = min(least["B"], clocks[b])
        endings[ending] = endings.get(ending, 0) + 1
        if result == "1/2-1/2":
            draws += 1
        elif result in ("1-0", "0-1"):
            a_won = (result == "1-0") == a_white
            wins += a_won
            losses += not a_won
            if "on time" in ending:
                on_time["B" if a_won else "A"] += 1
        else:
            abnormal += 1
    control = "%d nodes a move" % args.nodes if args.nodes else "%g s + %g s" % (args.tc, args.inc)
    print("%d games at %s: A %s, B %s" % (args.games, control, args.engine_a, args.engine_b))
    print("A's wins-draws-losses: %d-%d-%d; abnormal endings: %d" % (wins, draws, losses, abnormal))
    print("losses on time: A %d, B %d" % (on_time["A"], on_time["B"]))
    if not args.nodes:
        print("least clock left at any move: A %.1f ms, B %.1f ms" % (least["A"], least["B"]))
    for ending, n in sorted(endings.items(), key=lambda x: -x[1]):
        print("  %3d  %s" % (n, ending))
    return 1 if abnormal or on_time["A"] or on_time["B"] else 0


if __name__ == "__main__":
    sys.exit(main())
