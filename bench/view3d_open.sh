#!/usr/bin/env bash
# Opening a large rig with the 3D view shown: when the open returns (also
# after the plan's first frame of the drawing, which the open paints before
# it returns: what runs between is one step), when the 3D view first draws
# the whole drawing (after the open returned, and after the plan's frame),
# and the longest the GUI thread went without turning between the open's
# return and that frame. Runs are repeated; medians are printed with the
# machine's load.
#
#   bench/view3d_open.sh <Tarnwick> <gdtf-dir> [fixtures=5000] [runs=3] [workdir]
#
# Needs DISPLAY (an Xvfb of 1920x1080 will do). HOME and XDG_* point at the
# work folder, never at the user's.
set -euo pipefail
bin=${1:?Tarnwick binary}
gdtf=${2:?folder of .gdtf files}
fixtures=${3:-5000}
runs=${4:-3}
work=${5:-$(mktemp -d)}
mkdir -p "$work/home/run"
chmod 700 "$work/home/run"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
export XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/home/run"
doc="$work/rig$fixtures.VRO"
# VRO_BENCH_GDTF_FILES picks the folder's files the rig takes, as --gdtf-files does.
choice=${VRO_BENCH_GDTF_FILES:-}
[ -f "$doc" ] || "$bin" --perf-gen-rig "$doc" --gdtf-dir "$gdtf" ${choice:+--gdtf-files "$choice"} --count 0 \
    --fixtures "$fixtures" >/dev/null
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
opens=() full=() plan=() back=() step=()
for i in $(seq "$runs"); do
    log="$work/open$i.log"
    QT_LOGGING_RULES="vro.lifecycle.info=true" timeout 600 "$bin" --perf-bench "$work/open.csv" --doc "$doc" \
        --view3d --warmup 0 --max-frames 3 --seconds 1 >"$log" 2>&1 || true
    opened=$(sed -n 's/.*T+ *\([0-9]*\)ms  file-open  end.*/\1/p' "$log" | head -1)
    f=$(sed -n 's/.*open settle: full 3D frame \([-0-9]*\) ms after the open returned.*/\1/p' "$log")
    s=$(sed -n 's/.*longest GUI step \([0-9]*\) ms, \([0-9]*\) step.*/\1 \2/p' "$log")
    p=$(sed -n "s/.*the plan's first frame at T+\([0-9]*\) ms, the full 3D frame \([-0-9]*\) ms after it.*/\2/p" "$log")
    r=$(sed -n "s/.*the open's return \([-0-9]*\) ms after it.*/\1/p" "$log")
    echo "run $i: open returned T+${opened:-?} ms (+${r:-?} ms after the plan's first frame), full 3D frame" \
         "+${f:-?} ms after it (+${p:-?} ms after the plan's first frame), longest GUI step then / steps over 50 ms: ${s:-?}"
    opens+=("${opened:-0}") full+=("${f:-0}") plan+=("${p:-0}") back+=("${r:-0}") step+=("${s%% *}")
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
echo "median: open returned T+$(median "${opens[@]}") ms (+$(median "${back[@]}") ms after the plan's first frame)," \
     "full 3D frame +$(median "${full[@]}") ms after it" \
     "(+$(median "${plan[@]}") ms after the plan's first frame), longest GUI step $(median "${step[@]}") ms"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
