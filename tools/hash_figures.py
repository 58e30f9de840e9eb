#!/usr/bin/env python3
"""Prints what a table size costs: for each style and Hash size, the seconds from
`setoption name Hash` to `readyok`, the seconds of the first `go depth D` after it, and
the engine's peak resident memory (VmHWM) then. A figure to read, not a test: run it
alone on the machine (other work changes the times).

    python3 tools/hash_figures.py ENGINE [--sizes 48,1024,4096] [--depth 8] [--small-pages]
    python3 tools/hash_figures.py ENGINE --clear 1,8 [--sizes ...] [--repeats 5]

--clear prints instead the seconds from `setoption name Clear Hash` to `readyok` for the
selective style's table at each size, with `Threads` at each count given (a large table
is zeroed on as many threads as the search may use): the median of --repeats clears.

--small-pages runs the engine with transparent huge pages switched off for its process
(prctl PR_SET_THP_DISABLE), as on a system that grants none: every 4 KiB page is then a
fault of its own.
"""

import argparse
import ctypes
import subprocess
import time

PR_SET_THP_DISABLE = 41


def without_huge_pages():
    # Runs in the child before the engine starts; the setting is inherited across exec.
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_THP_DISABLE)")


def wait_for(proc, word):
    while True:
        line = proc.stdout.readline()
        if not line:
            raise SystemExit("the engine ended before %r" % word)
        if line.startswith(word):
            return


def peak_mib(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def start_session(engine, style, small_pages):
    """The engine in a UCI session of the style, past its handshake, and a function that
    sends it a line."""
    proc = subprocess.Popen([engine, "--search", style, "--uci"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1,
                            env={"QUORVANE_NO_INSTALLED_BOOK": "1"},
                            preexec_fn=without_huge_pages if small_pages else None)

    def say(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    say("uci")
    wait_for(proc, "uciok")
    return proc, say


def measure(engine, style, mib, depth, small_pages):
    proc, say = start_session(engine, style, small_pages)
    say("isready")
    wait_for(proc, "readyok")
    start = time.monotonic()
    say("setoption name Hash value %d" % mib)
    say("isready")
    wait_for(proc, "readyok")
    ready = time.monotonic() - start
    start = time.monotonic()
    say("position startpos")
    say("go depth %d" % depth)
    wait_for(proc, "bestmove")
    first = time.monotonic() - start
    peak = peak_mib(proc.pid)
    say("quit")
    proc.wait()
    return ready, first, peak


def clear_seconds(engine, mib, threads, repeats, small_pages):
    proc, say = start_session(engine, "selective", small_pages)
    say("setoption name Hash value %d" % mib)
    say("setoption name Threads value %d" % threads)
    say("isready")
    wait_for(proc, "readyok")
    times = []
    for _ in range(repeats):
        start = time.monotonic()
        say("setoption name Clear Hash")
        say("isready")
        wait_for(proc, "readyok")
        times.append(time.monotonic() - start)
    say("quit")
    proc.wait()
    return sorted(times)[len(times) // 2]


def print_clear_times(args):
    counts = [int(t) for t in args.clear.split(",")]
    print("| Hash (MiB) | " + " | ".join("`Clear Hash`, Threads %d (s)" % t for t in counts) + " |")
    print("|---|" + "---|" * len(counts))
    for mib in (int(s) for s in args.sizes.split(",")):
        cells = [clear_seconds(args.engine, mib, t, args.repeats, args.small_pages)
                 for t in counts]
        print("| %d | " % mib + " | ".join("%.3f" % c for c in cells) + " |")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--sizes", default="48,1024,4096")
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--small-pages", action="store_true",
                        help="no transparent huge pages for the engine")
    parser.add_argument("--clear", metavar="THREADS",
                        help="the selective table's clear time at these Threads counts")
    parser.add_argument("--repeats", type=int, default=5, help="clears timed per cell")
    args = parser.parse_args()
    if args.clear:
        print_clear_times(args)
        return
    print("| Style | Hash (MiB) | `readyok` after (s) | first `go depth %d` (s) | peak resident (MiB) |"
          % args.depth)
    print("|---|---|---|---|---|")
    for style in ("classic", "selective"):
        for mib in (int(s) for s in args.sizes.split(",")):
            ready, first, peak = measure(args.engine, style, mib, args.depth, args.small_pages)
            print("| %s | %d | %.2f | %.2f | %.0f |" % (style, mib, ready, first, peak))


if __name__ == "__main__":
    main()
