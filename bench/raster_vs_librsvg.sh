#!/bin/sh
# The CPU rasteriser against librsvg (rsvg-convert, Debian's librsvg2-bin)
# drawing the same 10 000 records to 2000 x 1500, alternated in one run:
# prints the load, each pair and the medians. rsvg-convert's time includes
# its start, reading the SVG and writing the PNG; the rasteriser's the image.
# Usage: bench/raster_vs_librsvg.sh <build>/bench/bench_RenderFrameBench [pairs]
set -eu
bench=${1:?usage: $0 path/to/bench_RenderFrameBench [pairs]}
pairs=${2:-3}
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing: apt-get install librsvg2-bin" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
threads=$(nproc)
filter="^BM_CpuRasterize2000x1500/10000/$threads/"
VRO_BENCH_SVG="$work/scene.svg" "$bench" --benchmark_filter="$filter" --benchmark_min_time=0.01 >/dev/null 2>&1
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$pairs"); do
    "$bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null \
        | awk -F, '$1 ~ "^\"BM_CpuRasterize" { print "raster", $3 }'
    start=$(date +%s%N)
    rsvg-convert -w 2000 -h 1500 -o "$work/rsvg.png" "$work/scene.svg"
    echo "librsvg $(( ($(date +%s%N) - start) / 1000000 ))"
done | python3 "$(dirname "$0")/pair_medians.py" raster raster librsvg librsvg
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
