#!/bin/sh
# The 3D view at the size of a rig against a bare Qt Quick 3D scene of as
# many instanced boxes, alternated in one run on the same X server: for each
# fixture count it generates the rig (as a show hangs it, on rows of trusses,
# and nothing else), counts what the 3D view draws a frame with Mesa's
# primitive counter, sizes the bare boxes to the primitives per fixture and
# their count to the frame's, their spread to the rig's extent and the bare
# window to the 3D view, then prints each pair, the medians, their ratio and
# the load.
# Needs DISPLAY (an Xvfb on llvmpipe), python3, balsam and Qt's pkg-config files.
# Usage: bench/view3d_vs_bare.sh <build>/app/Tarnwick [pairs] [seconds] [fixtures...]
# (VRO_BENCH_GDTF_DIR names the fixture types' folder, resources/fixtures by default, and
#  VRO_BENCH_GDTF_FILES which of its files the rig takes, as --gdtf-files does;
#  VRO_BENCH_WORK keeps the rigs and the bare scenes between runs;
#  VRO_BENCH_HIDDEN_LINE=1 benches the hidden-line mode; VRO_BENCH_BEFORE=<another Tarnwick>
#  runs it too in every round, for a before and after in one run.)
set -eu
tarnwick=$(readlink -f "${1:?usage: $0 path/to/Tarnwick [pairs] [seconds] [fixtures...]}")
pairs=${2:-3}
seconds=${3:-6}
shift $(( $# < 3 ? $# : 3 ))
[ $# -gt 0 ] || set -- 1000 5000
: "${DISPLAY:?set DISPLAY to the X server to bench on}"
here=$(cd "$(dirname "$0")" && pwd)
floors=${VRO_PERF_FLOORS:-/work/shared/perf}
balsam=${BALSAM:-/usr/lib/qt6/bin/balsam}
work=${VRO_BENCH_WORK:-$(mktemp -d)}
mkdir -p "$work/home"
# The benches never touch the user's own settings or files.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache" XDG_RUNTIME_DIR="$work/home/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
before=""
[ -z "${VRO_BENCH_BEFORE:-}" ] || before=$(readlink -f "$VRO_BENCH_BEFORE")
hl=""
[ "${VRO_BENCH_HIDDEN_LINE:-0}" = 1 ] && hl="--hidden-line"
gdtf=$(readlink -f "${VRO_BENCH_GDTF_DIR:-$here/../resources/fixtures}")
choice=${VRO_BENCH_GDTF_FILES:-}
# Rigs of other fixture types are other files.
kind=$(printf '%s\n%s' "$gdtf" "$choice" | cksum | cut -d' ' -f1)

driver="$work/bare3d_driver"
[ -x "$driver" ] || c++ -O2 -fPIC "$floors/bare3d_driver.cpp" -o "$driver" \
    $(pkg-config --cflags --libs Qt6Quick Qt6Qml Qt6Gui)

# One run of a Tarnwick's 3D bench on a rig; prints "<median ms> <W>x<H>".
project() {
    rm -f "$work/frames.csv"
    "$1" --perf-bench "$work/frames.csv" --doc "$2" --view3d $hl --seconds "$3" 2>/dev/null \
        | sed -n -e 's/.*(3D viewport): median \([0-9.]*\) ms.*/\1/p' -e 's/^perf-bench: 3D view \([0-9]*x[0-9]*\)$/\1/p' \
        | paste -s -d ' '
}

# The median count of the frames that drew the rig: the first frames come
# before it is baked, and now and then a sample is far off.
median_frame() {
    awk '$1 >= 1000' "$1" | sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : 0 }'
}

for n in "$@"; do
    rig="$work/rig_${kind}_$n.VRO"
    if [ ! -f "$rig" ]; then
        "$tarnwick" --perf-gen-rig "$rig" --gdtf-dir "$gdtf" ${choice:+--gdtf-files "$choice"} --count 0 \
            --fixtures "$n" >"$rig.txt" 2>&1 || { cat "$rig.txt" >&2; exit 1; }
    fi
    # "W x D m": the bare boxes spread over as much.
    extent=$(sed -n 's/^perf-gen-rig: .* rows, \([0-9.]*\) x \([0-9.]*\) m$/\1 \2/p' "$rig.txt")
    [ -n "$extent" ] || { echo "no rig extent in $rig.txt" >&2; exit 1; }
    # What the 3D view draws a frame, counted by Mesa while the camera orbits;
    # a heavy rig draws a frame in seconds, so the count runs long enough to
    # hold several frames of the baked rig.
    rm -rf "$work/hud" && mkdir -p "$work/hud"
    count_seconds=$(( seconds > 12 ? seconds : 12 ))
    size=$(GALLIUM_HUD=primitives-generated GALLIUM_HUD_PERIOD=0 GALLIUM_HUD_DUMP_DIR="$work/hud" \
        project "$tarnwick" "$rig" "$count_seconds" | cut -d' ' -f2)
    prims=$(median_frame "$work/hud/primitives_generated")
    per=$(( prims / n ))
    # The bare boxes come in steps of 12 k^2 triangles, so a box's count can
    # miss the fixture's by a tenth: as many boxes are drawn as make the
    # frame's primitives the 3D view's.
    boxes=$(python3 -c "import math; k = max(1, round(math.sqrt($per / 12)))
print(max(1, round($prims / (12 * k * k))))")
    w=${size%x*} h=${size#*x}
    bare="$work/bare/bare_${boxes}_${per}_${w}x${h}_$(echo "$extent" | tr ' ' x).qml"
    if [ ! -f "$bare" ]; then
        python3 "$floors/make_bare3d.py" "$work/bare" "$boxes" "$per" "$w" "$h" "$seconds" >/dev/null
        if [ ! -f "$work/bare/meshes/box_$per.mesh" ]; then
            (cd "$work/bare" && QT_QPA_PLATFORM=offscreen "$balsam" "box_$per.obj" >/dev/null 2>&1 \
                && mv meshes/defaultobject.mesh "meshes/box_$per.mesh")
        fi
        python3 "$here/bare3d_extent.py" "$work/bare/bare_${boxes}_${per}_${w}x${h}.qml" "$bare" $extent
    fi
    # The bare scene's own count, so that both sides draw alike.
    rm -rf "$work/hud" && mkdir -p "$work/hud"
    GALLIUM_HUD=primitives-generated GALLIUM_HUD_PERIOD=0 GALLIUM_HUD_DUMP_DIR="$work/hud" \
        "$driver" "$bare" 1 >/dev/null 2>&1
    bareprims=$(median_frame "$work/hud/primitives_generated")
    echo "fixtures $n ($extent m): 3D view $size, $prims primitives a frame ($per a fixture);" \
        "bare $bareprims ($boxes boxes);" \
        "load: $(cut -d' ' -f1-3 /proc/loadavg)"
    for i in $(seq "$pairs"); do
        [ -z "$before" ] || echo "before $(project "$before" "$rig" "$seconds" | cut -d' ' -f1)"
        echo "view3d $(project "$tarnwick" "$rig" "$seconds" | cut -d' ' -f1)"
        echo "bare $("$driver" "$bare" "$seconds" 2>/dev/null | sed -n 's/.*: median \([0-9.]*\) ms.*/\1/p')"
    done > "$work/runs.txt"
    grep -v '^before' "$work/runs.txt" | python3 "$here/pair_medians.py" view3d "3D view" bare bare
    [ -z "$before" ] || grep -v '^view3d' "$work/runs.txt" | python3 "$here/pair_medians.py" before before bare bare \
        | tail -n 1
done
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
