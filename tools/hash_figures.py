#!/usr/bin/env python3
"""Prints what a table size costs: for each style and Hash size, the seconds from
`setoption name Hash` to `readyok`, the seconds of the first `go depth D` after it, and
the engine's peak resident memory (VmHWM) then. A figure to read, not a test: run it
alone on the machine (other work changes the times).

    python3 tools/hash_figures.py ENGINE [--sizes 48,1024,4096] [--depth 8] [--small-pages]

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


def measure(engine, style, mib, depth, small_pages):
    proc = subprocess.Popen([engine, "--search", style, "--uci"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, text=True, bufsize=1,
                            env={"QUORVANE_NO_INSTALLED_BOOK": "1"},
                            preexec_fn=without_huge_pages if small_pages else None)

    def say(line):
        proc.stdin.write(line + "\n")
        proc.stdin.flush()

    say("uci")
    wait_for(proc, "uciok")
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


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("engine")
    parser.add_argument("--sizes", default="48,1024,4096")
    parser.add_argument("--depth", type=int, default=8)
    parser.add_argument("--small-pages", action="store_true",
                        help="no transparent huge pages for the engine")
    args = parser.parse_args()
    print("| Style | Hash (MiB) | `readyok` after (s) | first `go depth %d` (s) | peak resident (MiB) |"
          % args.depth)
    print("|---|---|---|---|---|")
    for style in ("classic", "selective"):
        for mib in (int(s) for s in args.sizes.split(",")):
            ready, first, peak = measure(args.engine, style, mib, args.depth, args.small_pages)
            print("| %s | %d | %.2f | %.2f | %.0f |" % (style, mib, ready, first, peak))


if __name__ == "__main__":
    main()
