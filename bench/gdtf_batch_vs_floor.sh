#!/bin/sh
# The program's GDTF batch import against a native floor over the bench's
# realistic corpus, alternated in one run: prints the corpus, the load, each
# pair and the medians. The floor is a small C program that unpacks every
# entry with minizip and walks the description with libxml2's stream reader,
# on one thread; the program runs as a user runs it, a new library each time.
# Usage: bench/gdtf_batch_vs_floor.sh <build> <floor program> [pairs]
set -eu
build=${1:?usage: $0 path/to/build path/to/floor [pairs]}
floor=${2:?usage: $0 path/to/build path/to/floor [pairs]}
pairs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
VRO_BENCH_GDTF_DIR=$work "$build/bench/bench_GdtfBench" --benchmark_filter='^BM_GdtfBareUnzipXml/36/1/' \
    --benchmark_format=csv 2>/dev/null | awk -F, 'NR == 1 { for (i = 1; i <= NF; ++i) h[i] = $i }
        NR == 2 { for (i = 1; i <= NF; ++i) if (h[i] ~ /KB/) printf "%s %s  ", h[i], $i; print "" }'
src=$work/src36-1
echo "corpus: $(ls "$src" | wc -l) files, $(du -sk "$src" | cut -f1) KB"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$pairs"); do
    "$floor" "$src" | awk '{ print "floor", $2 }'
    start=$(date +%s%N)
    QT_QPA_PLATFORM=offscreen HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_DATA_HOME=$work/home XDG_CACHE_HOME=$work/home \
        "$build/app/Tarnwick" --gdtf-to-library "$src" --out-db "$work/lib$i/lib.db" >"$work/out$i" 2>&1 \
        || { echo "batch import failed:" >&2; tail "$work/out$i" >&2; exit 1; }
    end=$(date +%s%N)
    echo "batch $(( (end - start) / 1000000 ))"
done | python3 "$(dirname "$0")/pair_medians.py" batch batch floor floor
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
