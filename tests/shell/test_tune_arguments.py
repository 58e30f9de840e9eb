"""The selective search's tunable weights on the command line: "--tune-list" prints them,
"--tune NAME=VALUE,..." sets them for the run and changes the selective tree, the
defaults written out change nothing, the network's scale acts with the network alone,
and a bad argument is refused with exit status 2 and a message that names the fault.

    python3 test_tune_arguments.py ENGINE_PATH   (the bench tool is built next to it)
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import EngineError, run_cases  # noqa: E402

DEPTH = "8"
DEEPER_DEPTH = "11"


def run(engine, *args):
    proc = subprocess.run([engine, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=120)
    return proc.returncode, proc.stdout.decode("latin-1"), proc.stderr.decode("latin-1")


def tunables(engine, *args):
    """The --tune-list lines as (name, value, min, max, step)."""
    status, out, err = run(engine, *args, "--tune-list")
    if status != 0:
        raise EngineError("--tune-list %s: status %d, %r" % (args, status, err))
    rows = []
    for line in out.splitlines():
        fields = line.split()
        if len(fields) != 5 or not all(re.fullmatch(r"-?\d+", f) for f in fields[1:4]):
            raise EngineError("--tune-list line %r is not NAME VALUE MIN MAX STEP" % line)
        rows.append((fields[0], int(fields[1]), int(fields[2]), int(fields[3]), float(fields[4])))
    return rows


def bench_nodes(engine, *tune, depth=DEPTH):
    status, out, err = run(engine, "bench", depth, "--search", "selective", *tune)
    found = re.match(r"^(\d+) nodes \d+ nps$", out.splitlines()[-1] if out else "")
    if status != 0 or not found:
        raise EngineError("bench %s: status %d, %r %r" % (tune, status, out[-200:], err))
    return int(found.group(1))


def the_list_is_sound(engine):
    rows = tunables(engine)
    names = [r[0] for r in rows]
    if len(rows) < 15 or len(set(names)) != len(names):
        raise EngineError("%d tunables, names %r" % (len(rows), names))
    for name, value, low, high, step in rows:
        if not (low <= value <= high) or not step > 0:
            raise EngineError("%s: value %d, range %d..%d, step %g" % (name, value, low, high, step))
    # The list shows the values a --tune set, each within its range.
    name, value, low, high, _ = rows[0]
    other = high if value != high else low
    shown = dict((r[0], r[1]) for r in tunables(engine, "--tune", "%s=%d" % (name, other)))
    if shown[name] != other:
        raise EngineError("after --tune %s=%d the list shows %d" % (name, other, shown[name]))


def bad_arguments_are_refused(engine):
    name, value, low, high, _ = tunables(engine)[0]
    # Each: the arguments after the engine, and what the message must say.
    cases = [
        (["--tune", "NO_SUCH_WEIGHT=1"], 'no tunable is named "NO_SUCH_WEIGHT"'),
        (["--tune", "%s=%d" % (name, low - 1)], "outside its range %d..%d" % (low, high)),
        (["--tune", "%s=%d" % (name, high + 1)], "outside its range %d..%d" % (low, high)),
        (["--tune", "%s=12x" % name], "takes a whole number"),
        (["--tune", "%s=" % name], "takes a whole number"),
        (["--tune", "%s=99999999999" % name], "takes a whole number"),  # beyond int
        (["--tune", name], "is not NAME=VALUE"),
        (["--tune", "=%d" % value], "is not NAME=VALUE"),
        (["--tune", "%s=%d," % (name, value)], "an empty item"),
        (["--tune", ""], "not an empty list"),
        (["--tune"], "--tune takes NAME=VALUE"),
        # A good item does not excuse a bad one after it, nor a good --tune a bad one.
        (["--tune", "%s=%d,NO_SUCH_WEIGHT=1" % (name, value)], "NO_SUCH_WEIGHT"),
        (["--tune", "%s=%d" % (name, value), "--tune", "%s=%d" % (name, high + 1)], "outside"),
    ]
    for args, message in cases:
        for where in ([], ["--search", "selective", "bench", DEPTH]):
            status, out, err = run(engine, *(where + args))
            if status != 2 or message not in err:
                raise EngineError("%s: status %d, stderr %r, stdout %r" % (where + args, status,
                                                                           err, out[-200:]))
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-bench")
    status, _, err = run(tool, DEPTH, "--search", "selective", "--tune", "NO_SUCH_WEIGHT=1")
    if status != 2 or "NO_SUCH_WEIGHT" not in err:
        raise EngineError("quorvane-bench: status %d, %r" % (status, err))


def defaults_written_out_change_nothing(engine):
    rows = tunables(engine)
    weights = ",".join("%s=%d" % (r[0], r[1]) for r in rows)
    plain = bench_nodes(engine)
    if bench_nodes(engine, "--tune", weights) != plain:
        raise EngineError("the defaults given with --tune change the bench's %d nodes" % plain)
    tool = os.path.join(os.path.dirname(os.path.abspath(engine)), "quorvane-bench")
    status, out, _ = run(tool, DEPTH, "--search", "selective", "--tune", weights)
    if status != 0 or ("Nodes: %d" % plain) not in out:
        raise EngineError("quorvane-bench with the defaults: status %d, %r" % (status, out))


def every_weight_reaches_the_search(engine):
    # Each weight at either end of its range must search without fault, and at one end
    # at least the tree must differ: a weight the search never reads shows here. A rule
    # of the deep nodes (a double extension, say) may not act in the short bench at all,
    # so a weight that changes nothing there is tried once more a few plies deeper.
    plain = {}
    for name, value, low, high, _ in tunables(engine):
        for depth in (DEPTH, DEEPER_DEPTH):
            if depth not in plain:
                plain[depth] = bench_nodes(engine, depth=depth)
            counts = [bench_nodes(engine, "--tune", "%s=%d" % (name, end), depth=depth)
                      for end in (low, high)]
            if any(count != plain[depth] for count in counts):
                break
        else:
            raise EngineError("%s at %d and at %d leaves the bench at %d nodes (depth %s)"
                              % (name, low, high, plain[DEEPER_DEPTH], DEEPER_DEPTH))


def the_network_scale_is_the_networks_alone(engine):
    # The margins are widened for the network's scores only: with another evaluation the
    # weight must leave the tree as it is, at either end of its range.
    row = [r for r in tunables(engine) if r[0] == "NETWORK_SCALE_PERCENT"]
    if not row:
        raise EngineError("no NETWORK_SCALE_PERCENT among the tunables")
    _, _, low, high, _ = row[0]
    for evaluation in ("tuned", "described"):
        plain = bench_nodes(engine, "--eval", evaluation)
        for end in (low, high):
            scaled = bench_nodes(engine, "--eval", evaluation, "--tune",
                                 "NETWORK_SCALE_PERCENT=%d" % end)
            if scaled != plain:
                raise EngineError("--eval %s: the scale at %d makes %d nodes of %d"
                                  % (evaluation, end, scaled, plain))


if __name__ == "__main__":
    sys.exit(run_cases([the_list_is_sound, bad_arguments_are_refused,
                        defaults_written_out_change_nothing, every_weight_reaches_the_search,
                        the_network_scale_is_the_networks_alone]))
