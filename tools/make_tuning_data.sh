#!/bin/sh
# Makes the tuner's data: JOBS self-play processes of GAMES games each at NODES nodes
# per move, each with its own seed, then one file of unique positions (the first line of
# a repeated FEN kept). The data is far too large for the repository, so it lives in the
# git-ignored tuning-data/ folder.
#
# usage: tools/make_tuning_data.sh BUILD_DIR [JOBS] [GAMES] [NODES] [FIRST_SEED]
#   e.g. tools/make_tuning_data.sh build 11 800 50000
# A second run with a FIRST_SEED past the first run's seeds adds games; the unique
# positions are always taken from every self-play file there is.
set -e
build=${1:?usage: $0 BUILD_DIR [JOBS] [GAMES] [NODES] [FIRST_SEED]}
jobs=${2:-11}
games=${3:-800}
nodes=${4:-50000}
first=${5:-1}
here=$(cd "$(dirname "$0")/.." && pwd)
out=$here/tuning-data
mkdir -p "$out"
i=$first
while [ "$i" -lt $((first + jobs)) ]; do
    "$build/quorvane-selfplay" --openings "$here/data/openings.fen" --games "$games" \
        --nodes "$nodes" --seed "$i" --out "$out/selfplay-$i.txt" 2>"$out/selfplay-$i.log" &
    i=$((i + 1))
done
wait
# Unique by the placement, side, rights and en-passant fields: the two move counters
# do not make a position new.
cat "$out"/selfplay-*.txt |
    awk -F' [|] ' '{ split($1, f, " "); k = f[1] " " f[2] " " f[3] " " f[4]; if (!(k in seen)) { seen[k] = 1; print } }' \
    >"$out/positions.txt"
wc -l "$out/positions.txt"
