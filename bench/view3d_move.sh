#!/bin/sh
# One fixture of a generated rig moved through the move operation with the
# 3D view shown: the time to the frame that shows it against an unchanged
# frame (an orbit step), alternating, and what the view rebuilt each move,
# in the shaded view, and the mode it timed.
# Runs on the display in DISPLAY; HOME and XDG point at a scratch folder.
# Usage: bench/view3d_move.sh <build>/app/Tarnwick <gdtf dir> [fixtures] [pairs]
set -eu
tarnwick=${1:?usage: $0 path/to/Tarnwick gdtf-dir [fixtures] [pairs]}
gdtf=${2:?usage: $0 path/to/Tarnwick gdtf-dir [fixtures] [pairs]}
fixtures=${3:-5000}
pairs=${4:-7}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
    XDG_CACHE_HOME="$scratch/home/.cache" XDG_RUNTIME_DIR="$scratch/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
# VRO_BENCH_GDTF_FILES picks the folder's files the rig takes, as --gdtf-files does.
choice=${VRO_BENCH_GDTF_FILES:-}
QT_QPA_PLATFORM=offscreen "$tarnwick" --perf-gen-rig "$scratch/rig.VRO" --gdtf-dir "$gdtf" \
    ${choice:+--gdtf-files "$choice"} --count 0 --fixtures "$fixtures" >/dev/null 2>&1
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
VRO_PERF_BENCH_MOVE_ONE=1 "$tarnwick" --perf-bench "$scratch/move.csv" --doc "$scratch/rig.VRO" --view3d \
    --max-frames "$pairs" 2>&1 \
    | grep -a -e '^perf-bench move-one' -e '^perf-bench: 3D mode'
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
