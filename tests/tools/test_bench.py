"""The search's node signature: quorvane-bench at a small depth must count exactly the
recorded number of nodes, so that every change of search or evaluation behaviour shows
here and is made on purpose. When a change is meant, run the bench at this depth and
record its new count below (and give the default-depth count as "Bench: N" in the
commit message).

    python3 test_bench.py ENGINE_PATH      (the bench is built next to the engine)
"""

import os
import re
import subprocess
import sys

BENCH_DEPTH = 5
BENCH_NODES = 810704


def main():
    engine = sys.argv[1]
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-bench")
    proc = subprocess.run([tool, str(BENCH_DEPTH)], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=600)
    out = proc.stdout.decode("latin-1")
    found = re.search(r"^Nodes: (\d+)$", out, re.MULTILINE)
    if proc.returncode != 0 or not found:
        print("FAIL bench at depth %d: status %d, output %r"
              % (BENCH_DEPTH, proc.returncode, out[-500:]))
        return 1
    nodes = int(found.group(1))
    if nodes != BENCH_NODES:
        print("FAIL bench at depth %d counts %d nodes, recorded %d"
              % (BENCH_DEPTH, nodes, BENCH_NODES))
        return 1
    print("ok   bench at depth %d: %d nodes" % (BENCH_DEPTH, nodes))
    return 0


if __name__ == "__main__":
    sys.exit(main())
