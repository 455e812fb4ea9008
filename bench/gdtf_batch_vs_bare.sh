#!/bin/sh
# The GDTF batch import against a bare unpack and XML pass over the same
# files, alternated in one run: prints the load, each pair and the medians,
# for each corpus (files/kind: 200/0 the tiny files, 36/1 the realistic ones).
# Usage: bench/gdtf_batch_vs_bare.sh <build>/bench/bench_GdtfBench [pairs] [corpus...]
set -eu
bench=${1:?usage: $0 path/to/bench_GdtfBench [pairs] [corpus...]}
pairs=${2:-3}
shift $(( $# < 2 ? $# : 2 ))
[ $# -gt 0 ] || set -- 200/0 36/1
for corpus in "$@"; do
    echo "corpus $corpus, load: $(cut -d' ' -f1-3 /proc/loadavg)"
    for i in $(seq "$pairs"); do
        for which in BM_GdtfBatchImport BM_GdtfBareUnzipXml; do
            "$bench" --benchmark_filter="^$which/$corpus/" --benchmark_format=csv 2>/dev/null \
                | awk -F, -v w="$which" '$1 ~ "^\"" w { print w, $3 }'
        done
    done | python3 "$(dirname "$0")/pair_medians.py" BM_GdtfBatchImport batch BM_GdtfBareUnzipXml bare
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
