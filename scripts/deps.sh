#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need.
# Idempotent: asks dpkg first and runs apt-get only for what is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config lld
  qt6-base-dev qt6-base-private-dev qt6-base-dev-tools
  qt6-declarative-dev qt6-declarative-private-dev qt6-declarative-dev-tools
  qt6-quick3d-dev qt6-quick3d-dev-tools qt6-quick3d-assetimporters-plugin qml6-module-quick3d
  qt6-svg-dev qt6-pdf-dev qt6-shadertools-dev qt6-shader-baker
  qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libqt6opengl6-dev libgl-dev libegl-dev libvulkan-dev qt6-qpa-plugins
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-shapes
  qml6-module-qtqml qml6-module-qtqml-workerscript qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts
  libqt6quickwidgets6 libqt6svgwidgets6 libqt6pdfwidgets6 libqt6openglwidgets6
  zlib1g-dev libsqlite3-dev sqlite3 libassimp-dev python3.11-dev python3-dev pybind11-dev libglm-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  librsvg2-tests
  unzip libxml2-utils clang-14 libclang-rt-14-dev
  xvfb xauth x11-utils libgl1-mesa-dri libegl1 mesa-vulkan-drivers vulkan-tools
  libxtst-dev xdotool
  fonts-dejavu-core
  python3-ezdxf python3-cbor2 assimp-utils
  qpdf poppler-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The GLB suite runs the glTF validator under Node.js; npm installs it from
# the committed lockfile.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -ne 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# plotsift reads DWG through LibreDWG's WebAssembly build, run under node by
# the helper in platform/dwg/node; its library comes from the committed
# lockfile, installed again only when the lockfile changes.
dwg_helper="$(cd "$(dirname "$0")/.." && pwd)/platform/dwg/node"
stamp="$dwg_helper/node_modules/.lockfile.sha256"
want="$(sha256sum "$dwg_helper/package-lock.json" | cut -d' ' -f1)"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  (cd "$dwg_helper" && npm ci --no-audit --no-fund --ignore-scripts)
  echo "$want" > "$stamp"
fi
