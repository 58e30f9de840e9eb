"""The search's node signature: quorvane-bench at a small depth must count exactly the
recorded number of nodes, so that every change of search or evaluation behaviour shows
here and is made on purpose. Each playing style has its own signature. When a change is
meant, run the bench at this depth and record its new count below (and give the
default-depth count as "Bench: N" in the commit message). The engine's own `quorvane
bench DEPTH` must count the same, on the one line testing frameworks read.

    python3 test_bench.py ENGINE_PATH      (the bench is built next to the engine)
"""

import os
import re
import subprocess
import sys

BENCH_DEPTH = 5
BENCH_NODES = 810704
# The selective style, at a depth where its pruning and reductions all take part, with
# its default evaluation, the built-in network (a new network changes its count), with
# the tuned one and with the described one.
SELECTIVE_BENCH_DEPTH = 9
SELECTIVE_BENCH_NODES = 202970
SELECTIVE_TUNED_BENCH_NODES = 200819
SELECTIVE_DESCRIBED_BENCH_NODES = 276724


def check(tool, label, extra, depth, recorded):
    proc = subprocess.run([tool, str(depth)] + extra, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=600)
    out = proc.stdout.decode("latin-1")
    found = re.search(r"^Nodes: (\d+)$", out, re.MULTILINE)
    if proc.returncode != 0 or not found:
        print("FAIL %s bench at depth %d: status %d, output %r"
              % (label, depth, proc.returncode, out[-500:]))
        return False
    nodes = int(found.group(1))
    if nodes != recorded:
        print("FAIL %s bench at depth %d counts %d nodes, recorded %d"
              % (label, depth, nodes, recorded))
        return False
    print("ok   %s bench at depth %d: %d nodes" % (label, depth, nodes))
    return True


def check_engine(engine, label, extra, depth, recorded):
    # Testing frameworks run "ENGINE bench" and read "N nodes M nps".
    proc = subprocess.run([engine, "bench", str(depth)] + extra, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    lines = proc.stdout.decode("latin-1").splitlines()
    found = re.match(r"^(\d+) nodes (\d+) nps$", lines[-1]) if lines else None
    if proc.returncode != 0 or not found or int(found.group(1)) != recorded:
        print("FAIL %s: engine bench %d: status %d, last line %r, recorded %d nodes"
              % (label, depth, proc.returncode, lines[-1:], recorded))
        return False
    print("ok   %s: engine bench %d: %s" % (label, depth, lines[-1]))
    return True


def main():
    engine = sys.argv[1]
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-bench")
    ok = check(tool, "classic", [], BENCH_DEPTH, BENCH_NODES)
    ok = check(tool, "selective", ["--search", "selective"], SELECTIVE_BENCH_DEPTH,
               SELECTIVE_BENCH_NODES) and ok
    ok = check(tool, "selective, network evaluation named",
               ["--search", "selective", "--eval", "network"], SELECTIVE_BENCH_DEPTH,
               SELECTIVE_BENCH_NODES) and ok
    ok = check(tool, "selective, tuned evaluation",
               ["--search", "selective", "--eval", "tuned"], SELECTIVE_BENCH_DEPTH,
               SELECTIVE_TUNED_BENCH_NODES) and ok
    ok = check(tool, "selective, described evaluation",
               ["--search", "selective", "--eval", "described"], SELECTIVE_BENCH_DEPTH,
               SELECTIVE_DESCRIBED_BENCH_NODES) and ok
    ok = check_engine(engine, "classic", [], BENCH_DEPTH, BENCH_NODES) and ok
    ok = check_engine(engine, "selective", ["--search", "selective"], SELECTIVE_BENCH_DEPTH,
                      SELECTIVE_BENCH_NODES) and ok
    ok = check_engine(engine, "selective, tuned evaluation",
                      ["--search", "selective", "--eval", "tuned"], SELECTIVE_BENCH_DEPTH,
                      SELECTIVE_TUNED_BENCH_NODES) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
