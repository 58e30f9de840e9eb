#!/usr/bin/env bash
# The engine's speed figures, for anyone to measure again:
#   1. instructions per bench node (callgrind, the bench at its default depth), for the
#      whole run and for the searches alone (start-up and table clearing left out);
#   2. bench nodes per second of this build against an older one, the two run in turn
#      (A B A B ... after one warm-up each), from the NPS each bench prints;
#   3. perft speed against Stockfish's "go perft" on the six standard positions, both
#      run in turn, with the counts checked against each other.
#
#   tools/speed_figures.sh [options] [NEW_BUILD_DIR [OLD]]
#     NEW_BUILD_DIR  a build directory with quorvane-bench and quorvane-perft (./build)
#     OLD            a build directory with quorvane-bench, or a commit to build in a
#                    temporary directory (default 31a6b98: the tree of the correctness
#                    fixes, before any speed work, so both builds search the same nodes)
#   options: --depth D    callgrind bench depth (default: the bench's own default)
#            --runs N     pairs of timed runs (default 5)
#            --skip-callgrind, --skip-nps, --skip-perft
#            --stockfish PATH (default /usr/games/stockfish)
#            --pin CPUS   run the timed commands on these processors (taskset -c CPUS)
# Needs bash, Python 3, valgrind (callgrind), taskset (util-linux) for --pin, and
# Stockfish for the perft part. The timed figures share the machine with whatever
# else runs: quote them with the load.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
depth=""
runs=5
skip_callgrind=0 skip_nps=0 skip_perft=0
stockfish=/usr/games/stockfish
pin=()
args=()
while [ $# -gt 0 ]; do
    case "$1" in
        --depth) depth=$2; shift 2 ;;
        --runs) runs=$2; shift 2 ;;
        --skip-callgrind) skip_callgrind=1; shift ;;
        --skip-nps) skip_nps=1; shift ;;
        --skip-perft) skip_perft=1; shift ;;
        --stockfish) stockfish=$2; shift 2 ;;
        --pin) pin=(--pin "$2"); shift 2 ;;
        -h|--help) sed -n 2,23p "$0"; exit 0 ;;
        *) args+=("$1"); shift ;;
    esac
done
new=${args[0]:-$here/build}
old=${args[1]:-31a6b98}
new=$(cd "$new" && pwd)
[ -x "$new/quorvane-bench" ] || { echo "no $new/quorvane-bench: build first" >&2; exit 2; }

work=$(mktemp -d /tmp/speed_figures.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Runs two shell commands in turn, one warm-up each and then A B A B ... for --runs
# pairs, and reports each run's wall time and peak resident memory (the child and all
# it started, from wait4). "bench" also reads the NPS and Nodes lines of every timed
# run; "times" prints "A_median B_median ratio_median ratio_min ratio_max", the ratios
# being B's time over A's in each pair.
cat >"$work/pair.py" <<'EOF'
import argparse, os, re, signal, statistics, subprocess, sys, tempfile, threading, time

ap = argparse.ArgumentParser()
ap.add_argument("mode", choices=("bench", "times"))
ap.add_argument("--runs", type=int, default=5)
ap.add_argument("--pin")
ap.add_argument("--timeout", type=float, default=1800)
ap.add_argument("--names", nargs=2, default=("A", "B"))
ap.add_argument("a")
ap.add_argument("b")
opt = ap.parse_args()

def run(cmd):
    """One run of a shell command: wall seconds, peak resident KiB, its output."""
    argv = (["taskset", "-c", opt.pin] if opt.pin else []) + ["sh", "-c", cmd]
    with tempfile.TemporaryFile() as out:
        start = time.perf_counter()
        child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=out,
                                 stderr=subprocess.STDOUT, start_new_session=True)
        killer = threading.Timer(opt.timeout, os.killpg, (child.pid, signal.SIGKILL))
        killer.start()
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        killer.cancel()
        child.returncode = (-os.WTERMSIG(status) if os.WIFSIGNALED(status)
                            else os.WEXITSTATUS(status))
        out.seek(0)
        text = out.read().decode(errors="replace")
    if child.returncode != 0:
        sys.exit("%s: exit status %d%s\n%s" % (cmd, child.returncode,
                 " (timed out)" if child.returncode == -signal.SIGKILL else "", text[-2000:]))
    return wall, usage.ru_maxrss, text

runs = {"a": [], "b": []}
run(opt.a); run(opt.b)
for _ in range(opt.runs):
    runs["a"].append(run(opt.a))
    runs["b"].append(run(opt.b))
walls = {k: [r[0] for r in v] for k, v in runs.items()}
ratios = [b / a for a, b in zip(walls["a"], walls["b"])]

if opt.mode == "times":
    print("%.6f %.6f %.6f %.6f %.6f" % (statistics.median(walls["a"]), statistics.median(walls["b"]),
          statistics.median(ratios), min(ratios), max(ratios)))
    sys.exit()

na, nb = opt.names
for k, name in (("a", na), ("b", nb)):
    w = walls[k]
    print("%s wall s: median %.3f (min %.3f, max %.3f)" % (name, statistics.median(w), min(w), max(w)))
for k, name in (("a", na), ("b", nb)):
    print("%s peak resident: %.1f MiB" % (name, max(r[1] for r in runs[k]) / 1024))
def read(k):
    texts = [r[2] for r in runs[k]]
    nps = [int(m) for t in texts for m in re.findall(r"^NPS: (\d+)", t, re.M)]
    nodes = sorted({m for t in texts for m in re.findall(r"^Nodes: (\d+)", t, re.M)})
    if len(nps) != len(texts):
        sys.exit("a bench run printed no NPS line")
    return nps, nodes
new, new_nodes = read("a")
old, old_nodes = read("b")
ratios = [a / b for a, b in zip(new, old)]
print("signatures: %s %s, %s %s" % (na, ",".join(new_nodes), nb, ",".join(old_nodes)))
print("NPS %s: median %d   %s: median %d" % (na, statistics.median(new), nb, statistics.median(old)))
print("NPS ratio %s/%s by pair: %s" % (na, nb, " ".join("%.3f" % r for r in ratios)))
print("NPS ratio %s/%s: median %.3f (min %.3f, max %.3f)" %
      (na, nb, statistics.median(ratios), min(ratios), max(ratios)))
EOF
[ ${#pin[@]} = 0 ] || command -v taskset >/dev/null || { echo "taskset missing (apt-get install util-linux)" >&2; exit 2; }
pair() { python3 "$work/pair.py" --runs "$runs" --timeout 1800 "${pin[@]}" "$@"; }

if [ -x "$old/quorvane-bench" ]; then
    old=$(cd "$old" && pwd)
else
    echo "building $old in $work/old ..."
    git -C "$here" archive "$old" --prefix=src/ | tar -x -C "$work"
    cmake -S "$work/src" -B "$work/old" -DQUORVANE_TESTS=OFF >/dev/null
    cmake --build "$work/old" --parallel --target quorvane-bench >/dev/null
    old=$work/old
fi
echo "new: $new"
echo "old: $old"

# ---- 1. Instructions per bench node --------------------------------------------------
if [ $skip_callgrind = 0 ]; then
    command -v valgrind >/dev/null || { echo "valgrind missing (apt-get install valgrind)" >&2; exit 2; }
    echo
    echo "== instructions per bench node (callgrind${depth:+, depth $depth}) =="
    (cd "$work" && valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" \
        "$new/quorvane-bench" $depth >"$work/cg.bench" 2>"$work/cg.log")
    nodes=$(sed -n 's/^Nodes: //p' "$work/cg.bench")
    total=$(sed -n 's/.*refs: *//p' "$work/cg.log" | tr -d ,)
    search=$(callgrind_annotate --inclusive=yes "$work/cg.out" 2>/dev/null |
             grep -m1 ':run_iterations(' | awk '{gsub(",", "", $1); print $1}')
    echo "Nodes: $nodes"
    awk -v t="$total" -v s="$search" -v n="$nodes" 'BEGIN {
        printf "instructions: %.4g whole run, %.4g in the searches\n", t, s
        printf "instructions per node: %.0f whole run, %.0f in the searches\n", t / n, s / n }'
fi

# ---- 2. Bench NPS, new against old ---------------------------------------------------
if [ $skip_nps = 0 ]; then
    echo
    echo "== bench nodes per second, new / old, $runs pairs in turn =="
    pair bench --names new old "exec '$new/quorvane-bench'" "exec '$old/quorvane-bench'"
fi

# ---- 3. Perft against Stockfish --------------------------------------------------------
if [ $skip_perft = 0 ]; then
    echo
    echo "== perft, the six standard positions, against $stockfish =="
    [ -x "$new/quorvane-perft" ] || { echo "no $new/quorvane-perft" >&2; exit 2; }
    # FEN and depth: each a second or so for either engine.
    positions=(
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1|6"
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1|5"
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1|7"
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1|5"
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8|5"
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10|5"
    )
    : >"$work/ours.sh"; : >"$work/sf.in"
    for p in "${positions[@]}"; do
        fen=${p%|*}; d=${p#*|}
        echo "$new/quorvane-perft $d '$fen' | grep -E '^Nodes searched'" >>"$work/ours.sh"
        printf 'position fen %s\ngo perft %s\n' "$fen" "$d" >>"$work/sf.in"
    done
    echo quit >>"$work/sf.in"
    sh "$work/ours.sh" >"$work/ours.count"
    "$stockfish" <"$work/sf.in" | grep -E '^Nodes searched' >"$work/sf.count"
    if cmp -s "$work/ours.count" "$work/sf.count"; then
        echo "counts: equal ($(awk '{s += $3} END {print s}' "$work/ours.count") leaves in all)"
    else
        echo "counts DIFFER:"; paste "$work/ours.count" "$work/sf.count"; exit 1
    fi
    # Wall-time medians of ours and Stockfish, and Stockfish's time over ours by pair
    # (above 1: ours is faster).
    read -r ours sf med lo hi < <(pair times "sh '$work/ours.sh'" "'$stockfish' <'$work/sf.in'")
    printf 'quit\n' >"$work/sf.quit"
    read -r ours0 sf0 med0 lo0 hi0 < <(pair times "exec '$new/quorvane-perft' 1" "exec '$stockfish' <'$work/sf.quit'")
    awk -v o="$ours" -v s="$sf" -v m="$med" -v lo="$lo" -v hi="$hi" -v o0="$ours0" -v s0="$sf0" 'BEGIN {
        printf "wall s, median: ours %.3f, Stockfish %.3f\n", o, s
        printf "perft speed ours/Stockfish, whole processes: %.3f (pairs %.3f-%.3f)\n", m, lo, hi
        printf "start-up alone (median): ours %.3f s, Stockfish %.3f s\n", o0, s0
        printf "perft speed ours/Stockfish, start-up taken off both: %.3f\n", (s - s0) / (o - 6 * o0) }'
fi
