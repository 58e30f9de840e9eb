"""The top-level makefile as testing frameworks use it: `make EXE=NAME` in the source
tree builds an engine at NAME, and `NAME bench` prints the classic style's signature as
"N nodes M nps". The build goes to a temporary folder (BUILD_DIR), so the tree is left
as it was.

    python3 test_makefile.py ENGINE_PATH      (only its folder's source tree is used)
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from test_bench import BENCH_DEPTH, BENCH_NODES  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def main():
    folder = tempfile.mkdtemp(prefix="quorvane-make-")
    try:
        exe = os.path.join(folder, "quorvane-under-test")
        made = subprocess.run(["make", "EXE=" + exe, "BUILD_DIR=" + os.path.join(folder, "b")],
                              cwd=SOURCE, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=1200)
        if made.returncode != 0 or not os.path.exists(exe):
            print("FAIL make EXE=NAME: status %d\n%s" % (made.returncode,
                                                       made.stdout.decode()[-2000:]))
            return 1
        bench = subprocess.run([exe, "bench", str(BENCH_DEPTH)], stdin=subprocess.DEVNULL,
                               stdout=subprocess.PIPE, timeout=600)
        last = bench.stdout.decode().splitlines()[-1:]
        found = re.match(r"^(\d+) nodes \d+ nps$", last[0]) if last else None
        if bench.returncode != 0 or not found or int(found.group(1)) != BENCH_NODES:
            print("FAIL NAME bench %d: status %d, last line %r, recorded %d nodes"
                  % (BENCH_DEPTH, bench.returncode, last, BENCH_NODES))
            return 1
        print("ok   make EXE=NAME, then NAME bench %d: %s" % (BENCH_DEPTH, last[0]))
        return 0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
