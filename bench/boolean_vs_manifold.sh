#!/bin/sh
# Mesh union, intersection and difference of two 10 000-triangle spheres:
# our kernel (bench_MeshBooleanBench) against manifold-3d's WebAssembly build
# under node (bench/manifold, pinned by its package-lock.json and installed
# with npm ci beside the bench), alternated in one run: prints the load, each
# pair, the medians, and the triangles and volumes each gives.
# Usage: bench/boolean_vs_manifold.sh <build>/bench/bench_MeshBooleanBench [pairs]
set -eu
bench=${1:?usage: $0 path/to/bench_MeshBooleanBench [pairs]}
pairs=${2:-3}
here=$(cd "$(dirname "$0")" && pwd)
command -v node >/dev/null && command -v npm >/dev/null || { echo "Node.js and npm missing: run scripts/deps.sh" >&2; exit 1; }
node_dir="$(cd "$(dirname "$bench")" && pwd)/manifold_node"
mkdir -p "$node_dir"
cp "$here/manifold/package.json" "$here/manifold/package-lock.json" "$here/manifold/sphere_boolean.mjs" "$node_dir/"
(cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
for i in $(seq "$pairs"); do
    "$bench" --benchmark_filter='^BM_SphereBoolean/n:10000/' --benchmark_format=json 2>/dev/null >"$work/ours.json"
    python3 -c '
import json, sys
names = {"0": "union", "1": "difference", "2": "intersection"}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    op = names[b["name"].rsplit(":", 1)[1]]
    print("ours_%s %.2f %d %.12g" % (op, b["real_time"], b["trianglesOut"], b["volume"]))
' "$work/ours.json"
    (cd "$node_dir" && node sphere_boolean.mjs 10000 5) \
        | awk '{ print "manifold_" $1, $2, $5, $7 }'
done >"$work/runs"
for op in union intersection difference; do
    echo "$op:"
    grep -E "^(ours|manifold)_$op " "$work/runs" | awk '{ print $1, $2 }' \
        | python3 "$here/pair_medians.py" "ours_$op" ours "manifold_$op" manifold-3d
    grep -E "^(ours|manifold)_$op " "$work/runs" | sort -u -k1,1 | python3 -c '
import sys
rows = {l.split()[0].split("_")[0]: l.split() for l in sys.stdin}
o, m = rows["ours"], rows["manifold"]
rel = abs(float(o[3]) - float(m[3])) / abs(float(m[3]))
print("  triangles ours %s, manifold-3d %s; volumes %s and %s, relative difference %.2g" % (o[2], m[2], o[3], m[3], rel))
'
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
