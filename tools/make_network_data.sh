#!/bin/sh
# Makes the network trainer's data from the engine's own games: JOBS self-play processes
# in the selective style at NODES nodes per move, each with its own seed, for SECONDS
# seconds; then unique positions, split by game into a training and a validation file.
# Every self-play process sends one game in sixteen to its validation file, so no game
# has positions on both sides; a validation position also met in training is dropped.
# The data is far too large for the repository: it goes to OUT (by default the
# git-ignored network-data/ folder). EVAL names the evaluation the games are played with
# (the selective style's default without it).
#
# usage: tools/make_network_data.sh BUILD_DIR [JOBS] [SECONDS] [NODES] [FIRST_SEED] [OUT] [EVAL]
#   e.g. tools/make_network_data.sh build "$(nproc)" 900 5000 1 /work/data/net tuned
# A second run with a FIRST_SEED past the first run's seeds adds games; the unique
# positions are always taken from every self-play file in OUT.
set -e
build=${1:?usage: $0 BUILD_DIR [JOBS] [SECONDS] [NODES] [FIRST_SEED] [OUT] [EVAL]}
jobs=${2:-$(nproc)}
seconds=${3:-900}
nodes=${4:-5000}
first=${5:-1}
here=$(cd "$(dirname "$0")/.." && pwd)
out=${6:-$here/network-data}
eval_choice=${7:-}
mkdir -p "$out"
i=$first
while [ "$i" -lt $((first + jobs)) ]; do
    # Only the first process prints its progress here; the others log to their files.
    log="$out/selfplay-$i.log"
    [ "$i" -eq "$first" ] && log=/dev/stderr
    "$build/quorvane-selfplay" --search selective ${eval_choice:+--eval "$eval_choice"} \
        --openings "$here/data/openings.fen" \
        --seconds "$seconds" --nodes "$nodes" --seed "$i" --out "$out/train-$i.txt" \
        --validation "$out/valid-$i.txt" 2>"$log" &
    i=$((i + 1))
done
wait
# Unique by the placement, side, rights and en-passant fields: the two move counters
# do not make a position new.
key='{ split($1, f, " "); k = f[1] " " f[2] " " f[3] " " f[4] }'
cat "$out"/train-*.txt | awk -F' [|] ' "$key"' !(k in seen) { seen[k] = 1; print }' \
    >"$out/train.txt"
awk -F' [|] ' "$key"' FNR == NR { seen[k] = 1; next } !(k in seen) { seen[k] = 1; print }' \
    "$out/train.txt" "$out"/valid-*.txt >"$out/valid.txt"
wc -l "$out/train.txt" "$out/valid.txt"
