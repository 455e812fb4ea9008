#!/usr/bin/env bash
# The two entry points of the README:
#   ./quillet.sh run [args]   install what is missing, build and start Tarnwick
#   ./quillet.sh test         install what is missing, build and run every test
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
jobs=$(nproc 2>/dev/null || echo 4)

usage() {
  echo "usage: $0 run [arguments for Tarnwick] | test [ctest arguments]" >&2
  exit 64
}

build() { # build <dir> <cmake args...>
  local dir=$1; shift
  # When a folder's compiler changes, CMake starts its cache again and drops
  # the settings given with it: start it afresh first, so they hold.
  local arg want="" have=""
  for arg in "$@"; do
    case "$arg" in -DCMAKE_CXX_COMPILER=*) want=${arg#*=} ;; esac
  done
  if [ -n "$want" ] && [ -f "$dir/CMakeCache.txt" ]; then
    have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
    if [ "$(realpath -q "$(command -v "$want")")" != "$(realpath -q "$have")" ]; then
      rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
    fi
  fi
  cmake -S "$here" -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

xvfb_pid=""
start_xvfb() {
  local n
  for n in $(seq 90 190); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      Xvfb ":${n}" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      for _ in $(seq 1 100); do
        if [ -e "/tmp/.X11-unix/X${n}" ]; then
          export DISPLAY=":${n}"
          return 0
        fi
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
        sleep 0.1
      done
      kill "$xvfb_pid" 2>/dev/null || true
      xvfb_pid=""
    fi
  done
  echo "could not start Xvfb" >&2
  return 1
}
stop_xvfb() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
}

cmd=${1:-}
[ -n "$cmd" ] || usage
shift

case "$cmd" in
  run)
    "$here/scripts/deps.sh"
    dir="$here/build/release"
    build "$dir" -DCMAKE_BUILD_TYPE=Release -DVRO_BUILD_TESTS=OFF -DVRO_BUILD_BENCH=OFF
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      echo "No display found: starting Tarnwick under Xvfb (a virtual X server)."
      echo "Nothing appears on screen; to see the window run this command in a desktop session."
      exec xvfb-run -a -s "-screen 0 1920x1080x24" "$dir/app/Tarnwick" "$@"
    fi
    exec "$dir/app/Tarnwick" "$@"
    ;;
  test)
    "$here/scripts/deps.sh"
    dir="$here/build/test"
    # Tests build optimised with assertions on; AddressSanitizer and
    # UndefinedBehaviorSanitizer (float-cast-overflow included) are on unless
    # QUILLET_SANITIZE=0. QUILLET_SANITIZE=thread builds with ThreadSanitizer
    # instead, in a folder of its own.
    sanitize=ON
    case "${QUILLET_SANITIZE:-1}" in
      0) sanitize=OFF ;;
      thread)
        # The test main reads tests/support/tsan.supp by itself.
        sanitize=thread
        dir="$here/build/test-thread"
        ;;
    esac
    # The folder libraries are shared in the test build (small test programs,
    # one library relinked after a change) and linked by lld; the suites' own
    # code builds unoptimised, the code under test optimised as in the program.
    # The sanitized build compiles with clang: g++ makes each record of
    # UndefinedBehaviorSanitizer an AddressSanitizer global, with a red zone
    # and a descriptor to relocate, so its libraries held ten times the
    # writable data and every program a test starts spent most of its start
    # in page faults.
    compilers=(-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++)
    if [ "$sanitize" = ON ]; then
      compilers=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14)
    fi
    build "$dir" "${compilers[@]}" -DCMAKE_BUILD_TYPE=RelWithAssert -DVRO_SANITIZE="$sanitize" \
      -DVRO_SHARED_LIBS=ON -DVRO_LINKER=lld -DVRO_TEST_CODE_FLAGS=-O0 -DVRO_PCH=ON
    # CTest starts the tests it knows to be long first; a new build folder
    # knows none and would leave them to the end.
    costs="$dir/Testing/Temporary/CTestCostData.txt"
    if [ ! -e "$costs" ]; then
      mkdir -p "$(dirname "$costs")"
      grep -v '^#' "$here/tests/support/ctest-costs.txt" >"$costs"
    fi
    trap stop_xvfb EXIT
    start_xvfb
    status=0
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@" || status=$?
    exit "$status"
    ;;
  *)
    usage
    ;;
esac
