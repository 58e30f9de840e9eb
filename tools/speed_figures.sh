#!/usr/bin/env bash
# The engine's speed figures, for anyone to measure again:
#   1. instructions per bench node (callgrind, the bench at its default depth), for the
#      whole run and for the searches alone (start-up and table clearing left out);
#   2. bench nodes per second of this build against an older one, both run in turn in
#      one call (farm-bench pairs the runs), from the NPS each bench prints;
#   3. perft speed against Stockfish's "go perft" on the six standard positions, both
#      run in turn, with the counts checked against each other.
#
#   tools/speed_figures.sh [options] [NEW_BUILD_DIR [OLD]]
#     NEW_BUILD_DIR  a build directory with quorvane-bench and quorvane-perft (./build)
#     OLD            a build directory with quorvane-bench, or a commit to build in a
#                    temporary directory (default c8941ac, the build before the speed work)
#   options: --depth D    callgrind bench depth (default: the bench's own default)
#            --runs N     pairs of timed runs (default 5)
#            --skip-callgrind, --skip-nps, --skip-perft
#            --stockfish PATH (default /usr/games/stockfish)
#            --pin CPUS   run the timed commands on these processors (farm-bench --pin)
# The timed figures share the machine with whatever else runs: quote them with the load.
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
        -h|--help) sed -n 2,20p "$0"; exit 0 ;;
        *) args+=("$1"); shift ;;
    esac
done
new=${args[0]:-$here/build}
old=${args[1]:-c8941ac}
new=$(cd "$new" && pwd)
[ -x "$new/quorvane-bench" ] || { echo "no $new/quorvane-bench: build first" >&2; exit 2; }

work=$(mktemp -d /tmp/speed_figures.XXXXXX)
trap 'rm -rf "$work"' EXIT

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
    farm-bench -n "$runs" --timeout 1800 "${pin[@]}" \
        --vs "sh -c 'exec $old/quorvane-bench >>$work/old.out 2>&1'" \
        -- sh -c "exec $new/quorvane-bench >>$work/new.out 2>&1" | grep -E "^(farm|A/B wall|A peak|B peak)"
    python3 - "$work/new.out" "$work/old.out" <<'EOF'
import re, statistics, sys
def read(path):
    text = open(path).read()
    return [int(x) for x in re.findall(r"^NPS: (\d+)", text, re.M)][1:], \
           set(re.findall(r"^Nodes: (\d+)", text, re.M))
new, new_nodes = read(sys.argv[1])
old, old_nodes = read(sys.argv[2])
ratios = [a / b for a, b in zip(new, old)]
print("signatures: new %s, old %s" % (",".join(new_nodes), ",".join(old_nodes)))
print("NPS new: median %d   old: median %d" % (statistics.median(new), statistics.median(old)))
print("NPS ratio new/old by pair: %s" % " ".join("%.3f" % r for r in ratios))
print("NPS ratio new/old: median %.3f (min %.3f, max %.3f)" %
      (statistics.median(ratios), min(ratios), max(ratios)))
EOF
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
    # Prints "ours_median stockfish_median ratio_median ratio_min ratio_max" of the wall
    # times, the ratios as Stockfish's time over ours (above 1: ours is faster).
    pair() {  # our command, stockfish command
        farm-bench -n "$runs" --timeout 1800 "${pin[@]}" --vs "$2" -- $1 | awk '
            $1 == "A" && $2 == "wall" { a = $5 }
            $1 == "B" && $2 == "wall" { b = $5 }
            $1 == "A/B" && $2 == "wall" { lo = 1 / $5; med = 1 / $4; hi = 1 / $3 }
            END { print a, b, med, lo, hi }'
    }
    read -r ours sf med lo hi < <(pair "sh $work/ours.sh" "sh -c '$stockfish <$work/sf.in'")
    printf 'quit\n' >"$work/sf.quit"
    read -r ours0 sf0 med0 lo0 hi0 < <(pair "$new/quorvane-perft 1" "sh -c '$stockfish <$work/sf.quit'")
    awk -v o="$ours" -v s="$sf" -v m="$med" -v lo="$lo" -v hi="$hi" -v o0="$ours0" -v s0="$sf0" 'BEGIN {
        printf "wall s, median: ours %.3f, Stockfish %.3f\n", o, s
        printf "perft speed ours/Stockfish, whole processes: %.3f (pairs %.3f-%.3f)\n", m, lo, hi
        printf "start-up alone (median): ours %.3f s, Stockfish %.3f s\n", o0, s0
        printf "perft speed ours/Stockfish, start-up taken off both: %.3f\n", (s - s0) / (o - 6 * o0) }'
fi
