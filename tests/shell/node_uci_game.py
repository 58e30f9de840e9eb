"""Quorvane under node-uci, a UCI client library for Node.js: games with clocks against
Stockfish at a strength limit and analyses with depth, time and infinite limits (the
script node_uci_game.js next to this file does the talking).

    python3 node_uci_game.py ENGINE_PATH [--long]

node-uci is installed with npm into a temporary folder for the run. Two games at 1 s +
0.01 s per move by default; --long plays ten at 5 s + 0.05 s. Without node, npm,
Stockfish or the package the test says so and exits with 77 (CTest: skipped); with
QUORVANE_REQUIRE_PEERS=1 in the environment (as in CI) that case fails instead.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
NODE_PACKAGE = "node-uci"


def find_tool(name):
    return shutil.which(name, path=os.environ.get("PATH", "") + os.pathsep + "/usr/games")


def unavailable(message):
    if os.environ.get("QUORVANE_REQUIRE_PEERS") == "1":
        print("FAIL: %s, and QUORVANE_REQUIRE_PEERS=1 asks for the node-uci games" % message)
        sys.exit(1)
    print("SKIPPED: %s; the node-uci games cannot run here" % message)
    sys.exit(SKIP)


def main():
    engine = os.path.abspath(sys.argv[1])
    long_run = "--long" in sys.argv[2:]
    node, npm, stockfish = find_tool("node") or find_tool("nodejs"), find_tool("npm"), \
        find_tool("stockfish")
    if not node or not npm:
        unavailable("node or npm is not installed")
    if not stockfish:
        unavailable("stockfish is not installed")

    work = tempfile.mkdtemp(prefix="quorvane-node-uci-")
    try:
        install = subprocess.run(
            [npm, "install", "--no-audit", "--no-fund", "--no-save", "--prefix", work,
             NODE_PACKAGE],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
            timeout=600)
        if install.returncode != 0:
            sys.stdout.write(install.stdout.decode("utf-8", "replace")[-2000:])
            unavailable("npm could not install %s" % NODE_PACKAGE)

        # The engines run in an empty folder of their own: no book, and any file they
        # left behind would show.
        play_dir = os.path.join(work, "play")
        os.mkdir(play_dir)
        limits = ["--games", "10", "--base", "5000", "--inc", "50"] if long_run else \
            ["--games", "2", "--base", "1000", "--inc", "10"]
        env = dict(os.environ, NODE_PATH=os.path.join(work, "node_modules"))
        run = subprocess.run([node, os.path.join(HERE, "node_uci_game.js"), engine, stockfish]
                             + limits, cwd=play_dir, env=env, stdin=subprocess.DEVNULL,
                             timeout=3600)
        left = os.listdir(play_dir)
        if left:
            print("FAIL: files left in the engine's folder: %r" % left)
            return 1
        return run.returncode
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
