"""tools/spsa.py in small: two iterations of one game pair at a tiny node budget over two
weights. The games must end normally, the final values must stay within the weights'
ranges and be printed as a --tune argument the engine takes, the weights not tuned must
be left out, and a run on one game slot must repeat exactly under the same seed.

    python3 test_spsa.py ENGINE_PATH
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SPSA = os.path.join(HERE, "..", "..", "tools", "spsa.py")
TUNED = ["RAZOR_MARGIN", "LMR_BASE_PERCENT"]


def spsa(engine, *extra):
    proc = subprocess.run([sys.executable, SPSA, "%s --search selective" % engine,
                           "--iterations", "2", "--pairs", "1", "--nodes", "1000",
                           "--tunables", ",".join(TUNED), "--seed", "8", "--report-every", "1",
                           *extra],
                          stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=300)
    return proc.returncode, proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1")


def ranges(engine):
    out = subprocess.run([engine, "--tune-list"], stdout=subprocess.PIPE, timeout=30).stdout
    return {f[0]: (int(f[2]), int(f[3])) for f in (l.split() for l in out.decode().splitlines())}


def check_run(engine, status, out, err):
    if status != 0:
        return "status %d: %s %s" % (status, out[-800:], err[-400:])
    if "iteration 2/2, 4 games" not in out or "abnormal 0" not in out:
        return "not two iterations of four normal games: %s" % out[-800:]
    tune = [l for l in out.splitlines() if l.startswith("--tune ")]
    if len(tune) != 1:
        return "no final --tune line: %s" % out[-800:]
    values = dict(item.split("=") for item in tune[0].split()[1].split(","))
    if sorted(values) != sorted(TUNED):
        return "the final values name %s, not the tuned weights" % sorted(values)
    limits = ranges(engine)
    for name, value in values.items():
        low, high = limits[name]
        if not low <= int(value) <= high:
            return "%s=%s outside %d..%d" % (name, value, low, high)
    taken = subprocess.run([engine, "--tune", tune[0].split()[1], "--tune-list"],
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
    if taken.returncode != 0:
        return "the engine refuses the final values: %r" % taken.stderr
    return None


def main():
    engine = os.path.abspath(sys.argv[1])
    failed = 0
    first = spsa(engine, "-j", "2")
    why = check_run(engine, *first)
    print(("FAIL two iterations on two slots: %s" % why) if why else
          "ok   two iterations on two slots")
    failed += why is not None

    # Fixed nodes and one slot: the same games, the same updates, the same values.
    runs = [spsa(engine, "-j", "1") for _ in range(2)]
    # The scores of each iteration and the final values, the timing left out.
    finals = [re.findall(r"^(?:--tune .*|iteration .* abnormal \d+)", r[1], re.MULTILINE)
              for r in runs]
    why = check_run(engine, *runs[0]) or (None if finals[0] == finals[1] else
                                          "two runs end at %s and %s" % (finals[0], finals[1]))
    print(("FAIL a seeded run on one slot repeats: %s" % why) if why else
          "ok   a seeded run on one slot repeats")
    failed += why is not None

    status, _, err = spsa(engine, "--tunables", "NO_SUCH_WEIGHT")
    ok = status != 0 and "NO_SUCH_WEIGHT" in err
    print("ok   an unknown weight is refused" if ok else
          "FAIL an unknown weight: status %d, %r" % (status, err))
    failed += not ok
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
