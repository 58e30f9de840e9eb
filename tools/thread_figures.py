#!/usr/bin/env python3
"""Prints how the selective style's search scales with threads: for each thread count,
the seconds to reach a fixed depth on the bench positions (each from empty tables), the
nodes searched, the nodes per second, and both against one thread. A figure to read, not
a test: run it alone on the machine (other work changes the times), under the heavy-job
lock.

    python3 tools/thread_figures.py ENGINE [--threads 1,2,4,8] [--depth 13] [--positions N]
"""

import argparse
import os
import re
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
POSITIONS_FILE = os.path.join(HERE, "..", "search", "bench_positions.h")
INFO_NODES = re.compile(r"^info depth (\d+) .* nodes (\d+) ")


def bench_positions():
    with open(POSITIONS_FILE) as f:
        return re.findall(r'^\s*"([^"]+)"', f.read(), re.MULTILINE)


def read_until(proc, predicate):
    while True:
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("the engine ended")
        line = line.rstrip("\n")
        if predicate(line):
            return line


def time_to_depth(proc, fen, depth):
    """Seconds from go to bestmove at the depth, and the nodes of the last info line."""
    proc.stdin.write("ucinewgame\nposition fen %s\nisready\n" % fen)
    read_until(proc, lambda l: l == "readyok")
    start = time.monotonic()
    proc.stdin.write("go depth %d\n" % depth)
    nodes = 0
    while True:
        line = read_until(proc, lambda l: True)
        m = INFO_NODES.match(line)
        if m:
            nodes = int(m.group(2))
        if line.startswith("bestmove"):
            return time.monotonic() - start, nodes


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("engine")
    ap.add_argument("--threads", default="1,2,4,8")
    ap.add_argument("--depth", type=int, default=13)
    ap.add_argument("--positions", type=int, default=0, help="the first N (0: all)")
    args = ap.parse_args()
    positions = bench_positions()
    if args.positions:
        positions = positions[:args.positions]
    base = None
    print("selective style, depth %d, %d bench positions" % (args.depth, len(positions)))
    print("threads  seconds  speed-up  nodes        nps        nps gain")
    for threads in [int(t) for t in args.threads.split(",")]:
        proc = subprocess.Popen([args.engine, "--uci", "--search", "selective"],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                bufsize=1)
        proc.stdin.write("setoption name Threads value %d\nisready\n" % threads)
        read_until(proc, lambda l: l == "readyok")
        seconds = nodes = 0
        for fen in positions:
            s, n = time_to_depth(proc, fen, args.depth)
            seconds += s
            nodes += n
        proc.stdin.write("quit\n")
        proc.wait()
        nps = nodes / seconds if seconds > 0 else 0
        if base is None:
            base = (seconds, nps)
        print("%7d  %7.2f  %8.2f  %11d  %9.0f  %8.2f" %
              (threads, seconds, base[0] / seconds, nodes, nps, nps / base[1]))


if __name__ == "__main__":
    main()
