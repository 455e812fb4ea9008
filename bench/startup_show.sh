#!/usr/bin/env bash
# Starting Tarnwick with a large rig named on the command line, a fresh
# profile each run (the welcome note put away): when the plan's first frame is
# painted ("startup: ready (painted)"), and, with a copy of the rig saved to
# open in 3D, when its first frame was painted and when the 3D view first drew
# the whole drawing ("startup: 3D full frame", where the build writes it); for
# both, the longest step of the GUI thread over the first seconds, from a step
# monitor plugin loaded into the program (bench/startup/StepMonitor.cpp; it uses Qt
# alone, so it measures older builds too). Where xdotool is there, a third
# start of the plan presses F4 after VRO_BENCH_SWITCH_SECONDS (default 6) and
# gives the first switch to 3D: the longest step from the press on and how
# long after it the 3D view drew the whole drawing (steps under the monitor's
# VRO_STEP_MONITOR_REPORT_MS, 50 by default, count as 0). Two builds are run
# alternately; medians are printed with the machine's load. Where the bench
# build made bench_bare_window (beside the plugin dir), its floor comes first:
# a bare Qt window with a GL widget and docks, started as often under the same
# monitor with a fresh profile, and its longest step.
#
#   bench/startup_show.sh <monitor plugin dir> <gdtf-dir> <Tarnwick> [other Tarnwick] [runs=3] [fixtures=1000]
#
# The plugin dir is the folder above generic/ (build/<bench build>/bench/startup-plugins).
# Needs DISPLAY (an Xvfb of 1920x1080 will do). HOME and XDG_* point at a
# scratch folder, never at the user's. VRO_BENCH_WORK keeps the rig between calls.
set -euo pipefail
plugins=${1:?step monitor plugin folder}
gdtf=${2:?folder of .gdtf files}
first=${3:?Tarnwick binary}
second=${4:-}
runs=${5:-3}
fixtures=${6:-1000}
work=${VRO_BENCH_WORK:-$(mktemp -d)}
watch=${VRO_BENCH_WATCH_SECONDS:-10}
mkdir -p "$work"
doc="$work/rig$fixtures.VRO"
doc3d="$work/rig$fixtures-3d.VRO"

fresh_profile() {
    local home
    home=$(mktemp -d "$work/home.XXXXXX")
    mkdir -p "$home/config/Tarnwick/Tarnwick" "$home/run"
    chmod 700 "$home/run"
    printf '[Disclaimer]\ndismissedVersion=1\n' >"$home/config/Tarnwick/Tarnwick/config.ini"
    echo "$home"
}
# Sets `profile` to env's assignments of HOME and XDG_* for the profile in $1
# (env, not a function, runs the program: a start in the background is then
# the program's own process).
profile_vars() {
    profile=(HOME="$1" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache"
        XDG_RUNTIME_DIR="$1/run")
}
# The step monitor's longest step in a log, and how many steps were over 100 ms.
longest_step() { sed -n 's/^\[steps\] longest \([0-9]*\) ms.*/\1/p' "$1"; }
steps_over() { sed -n 's/^\[steps\] longest .*, \([0-9]*\) over 100 ms.*/\1/p' "$1"; }

if [ ! -f "$doc" ]; then
    home=$(fresh_profile)
    profile_vars "$home"
    env "${profile[@]}" "$first" --perf-gen-rig "$doc" --gdtf-dir "$gdtf" --fixtures "$fixtures" >/dev/null
    rm -rf "$home"
fi
if [ ! -f "$doc3d" ]; then
    # The first frame of the view shown in 3D, the camera framing the drawing.
    cp "$doc" "$doc3d"
    sqlite3 "$doc3d" "INSERT OR REPLACE INTO metadata(key, value) VALUES('view_frames',
        '[{\"valid\":true,\"is3D\":true},{\"valid\":false},{\"valid\":false},{\"valid\":false}]')"
fi

switch_at=${VRO_BENCH_SWITCH_SECONDS:-6}
command -v xdotool >/dev/null || switch_at=
# One start: prints "<painted ms> <3D full frame ms or -1> <longest step ms> <steps over 100 ms>
# <longest step from the switch ms> <3D full frame after the switch ms>" (the last two -1 unless
# a fourth argument gives the seconds after which F4 switches to 3D).
one_start() {
    local bin=$1 log=$2 file=$3 press=${4:-} home pid
    home=$(fresh_profile)
    profile_vars "$home"
    env "${profile[@]}" QT_LOGGING_RULES="vro.lifecycle.info=true" QT_PLUGIN_PATH="$plugins" \
        QT_QPA_GENERIC_PLUGINS=tarnwickstepmonitor VRO_STEP_MONITOR_SECONDS="$watch" \
        "$bin" "$file" >"$log" 2>&1 &
    pid=$!
    [ -n "$press" ] && (sleep "$press"; xdotool key F4) &
    for _ in $(seq $((watch * 10 + 300))); do
        grep -q '^\[steps\] longest' "$log" && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -rf "$home"
    local painted full longest over
    painted=$(sed -n 's/.*T+ *\([0-9]*\)ms  startup: ready (painted).*/\1/p' "$log" | head -1)
    full=$(sed -n 's/.*T+ *\([0-9]*\)ms  startup: 3D full frame.*/\1/p' "$log" | head -1)
    longest=$(longest_step "$log")
    over=$(steps_over "$log")
    local switched=-1 after=-1
    if [ -n "$press" ]; then
        # The monitor's stamps count from the process's start, as the press does.
        switched=$(sed -n 's/^\[steps\] T+ *\([0-9]*\)ms  step \([0-9]*\) ms.*/\1 \2/p' "$log" |
            awk -v from=$((press * 1000)) '$1 >= from && $2 > m {m = $2} END {print m + 0}')
        after=$(sed -n 's/.*startup: 3D full frame  +\([0-9]*\)ms after shown in 3D.*/\1/p' "$log" | head -1)
    fi
    echo "${painted:--1} ${full:--1} ${longest:--1} ${over:--1} ${switched} ${after:--1}"
}

median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
bare="$plugins/../bench_bare_window"
if [ -x "$bare" ]; then
    bare_longest=()
    for i in $(seq "$runs"); do
        home=$(fresh_profile)
        log="$work/bare-$i.log"
        profile_vars "$home"
        env "${profile[@]}" QT_PLUGIN_PATH="$plugins" QT_QPA_GENERIC_PLUGINS=tarnwickstepmonitor \
            VRO_STEP_MONITOR_SECONDS=3 VRO_BARE_WINDOW_SECONDS=4 timeout 20 "$bare" >"$log" 2>&1 || true
        rm -rf "$home"
        l=$(longest_step "$log")
        o=$(steps_over "$log")
        echo "floor run $i: bare Qt window, longest step ${l:--1} ms, ${o:--1} step(s) over 100 ms"
        bare_longest+=("${l:--1}")
    done
    echo "median floor: bare Qt window, longest step $(median "${bare_longest[@]}") ms"
fi
builds=("$first")
[ -n "$second" ] && builds+=("$second")
declare -A painted full longest over painted3d longest3d over3d switched switchfull
for i in $(seq "$runs"); do
    for b in "${!builds[@]}"; do
        read -r p _ l o _ < <(one_start "${builds[$b]}" "$work/start-$b-$i.log" "$doc")
        echo "run $i build $b plan: painted T+$p ms, longest step $l ms, $o step(s) over 100 ms"
        painted[$b]+="$p " longest[$b]+="$l " over[$b]+="$o "
        read -r p f l o _ < <(one_start "${builds[$b]}" "$work/start3d-$b-$i.log" "$doc3d")
        echo "run $i build $b 3D: painted T+$p ms, full frame T+$f ms, longest step $l ms, $o step(s) over 100 ms"
        painted3d[$b]+="$p " full[$b]+="$f " longest3d[$b]+="$l " over3d[$b]+="$o "
        if [ -n "$switch_at" ]; then
            read -r _ _ _ _ s a < <(one_start "${builds[$b]}" "$work/switch-$b-$i.log" "$doc" "$switch_at")
            echo "run $i build $b switch to 3D: longest step $s ms from the press, whole drawing +$a ms after shown in 3D"
            switched[$b]+="$s " switchfull[$b]+="$a "
        fi
    done
done
for b in "${!builds[@]}"; do
    # shellcheck disable=SC2086
    echo "median build $b (${builds[$b]}): plan painted T+$(median ${painted[$b]}) ms," \
         "longest step $(median ${longest[$b]}) ms, $(median ${over[$b]}) step(s) over 100 ms;" \
         "3D painted T+$(median ${painted3d[$b]}) ms, full frame T+$(median ${full[$b]}) ms, longest step $(median ${longest3d[$b]}) ms," \
         "$(median ${over3d[$b]}) step(s) over 100 ms"
    # shellcheck disable=SC2086
    [ -n "$switch_at" ] && echo "median build $b first switch to 3D: longest step $(median ${switched[$b]}) ms," \
         "whole drawing +$(median ${switchfull[$b]}) ms after shown in 3D"
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
