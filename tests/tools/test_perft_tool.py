"""quorvane-perft as a tool: a suite passes only when it checked counts and all of them
matched, a line asking for more than the tool can count ends at once, and the divide
mode for scripts answers each request in the generator's order.

    python3 test_perft_tool.py ENGINE_PATH      (the tool is built next to the engine)
"""

import os
import subprocess
import sys
import tempfile

START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
START_MOVES = ("a2a3 a2a4 b2b3 b2b4 c2c3 c2c4 d2d3 d2d4 e2e3 e2e4 f2f3 f2f4 g2g3 g2g4 "
               "h2h3 h2h4 b1a3 b1c3 g1f3 g1h3").split()

# Each suite case: the file's text (None: the path is a directory, "missing": no file),
# the extra arguments, the exit status, and a text the output must hold.
SUITE_CASES = [
    # Counts that match pass.
    (START + " ;D1 20 ;D2 400 ;D3 8902\n", [], 0, "3 passed, 0 failed"),
    # A wrong count fails.
    (START + " ;D1 20 ;D2 401\n", [], 1, "expected 401, got 400"),
    # A depth no machine could count: the tree is cut as soon as it passes the count
    # the line expects, so the line fails at once instead of running without end.
    (START + " ;D64 1\n", [], 1, "depth 64: expected 1, counted more"),
    # A low count at a deep level is cut in the same way.
    (KIWIPETE + " ;D5 1000\n", [], 1, "counted more"),
    # A count equal to the node limit is still checked.
    (START + " ;D4 197281\n", ["--max-nodes", "197281"], 0, "1 passed"),
    # Only counts above the limit: nothing was checked, which is no pass.
    (START + " ;D5 4865609\n", ["--max-nodes", "1000"], 1, "no count was checked"),
    # An empty suite, a suite of comments, a directory, a missing file.
    ("", [], 1, "no count was checked"),
    ("# nothing here\n\n", [], 1, "no count was checked"),
    (None, [], 2, "Cannot read the suite file"),
    ("missing", [], 2, "Cannot read the suite file"),
    # A position the engine refuses fails its line.
    ("4k2K w - - 0 1 ;D1 5\n", [], 1, "the position is refused"),
]


def run(args, stdin=b""):
    proc = subprocess.run(args, input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60)
    return proc.returncode, proc.stdout.decode("latin-1") + proc.stderr.decode("latin-1")


def main():
    engine = sys.argv[1]
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-perft")
    failures = []

    with tempfile.TemporaryDirectory() as work:
        for i, (text, extra, want_status, want_text) in enumerate(SUITE_CASES):
            if text is None:
                path = work
            elif text == "missing":
                path = os.path.join(work, "no-such-suite.epd")
            else:
                path = os.path.join(work, "suite%d.epd" % i)
                with open(path, "w") as f:
                    f.write(text)
            try:
                status, out = run([tool, "--suite", path] + extra)
            except subprocess.TimeoutExpired:
                failures.append("%r: no end within a minute" % text)
                continue
            if status != want_status or want_text not in out:
                failures.append("%r %s: status %d, expected %d with %r; output %r"
                                % (text, extra, status, want_status, want_text, out))

    # The divide mode: one answer per request line, in the generator's order, each closed
    # by its total; bad requests get one line starting "Bad" and the mode goes on.
    requests = "1 %s\n0 %s\n2 %s\n3 4k2K w - - 0 1\n1 %s\n" % (START, START, START, KIWIPETE)
    status, out = run([tool, "--divide"], requests.encode())
    lines = out.splitlines()
    answers, current = [], []
    for line in lines:
        if line.startswith("Bad"):
            answers.append(("bad", line))
        elif line.startswith("Nodes searched: "):
            answers.append((int(line.split(": ")[1]), current))
            current = []
        elif line:
            move, _, count = line.partition(": ")
            current.append((move, int(count)))
    if status != 0 or len(answers) != 5:
        failures.append("divide mode: status %d, answers %r" % (status, answers))
    else:
        first, bad_depth, second, bad_fen, kiwi = answers
        if first != (20, [(m, 1) for m in START_MOVES]):
            failures.append("divide 1 of the start: %r" % (first,))
        if bad_depth[0] != "bad" or bad_fen[0] != "bad":
            failures.append("bad requests answered %r and %r" % (bad_depth, bad_fen))
        if second != (400, [(m, 20) for m in START_MOVES]):
            failures.append("divide 2 of the start: %r" % (second,))
        if kiwi[0] != 48 or len(kiwi[1]) != 48:
            failures.append("divide 1 of kiwipete: %r" % (kiwi,))

    for f in failures:
        print("FAIL " + f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
