#!/usr/bin/env bash
# Installs whatever this machine lacks to build and test brisklume: Debian packages with apt, and
# the test-only npm package canvaskit-wasm (Skia's SkSL compiler and renderer, which checks the
# sksl shaders), pinned, into the project folder .tools/canvaskit, which git ignores. Does nothing
# when everything is there.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ gcc
  clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  rapidjson-dev  # the JSON benchmark's reference reader only
  zlib1g-dev libpng-dev
  openjdk-17-jdk-headless junit5
  zip unzip
  ccache  # reuses objects across builds and clones
  python3  # the module layering check
  glslang-tools  # compiles and links the generated material shaders
  libegl-dev libgl-dev libegl-mesa0 libgl1-mesa-dri  # renders them with Mesa, no window system
  nodejs  # runs canvaskit-wasm
)
canvaskit_version=0.42.0
canvaskit_folder=.tools/canvaskit

apt_install() {
  echo "installing: $*"
  local sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "$@"
}

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
# Debian's npm, unless the installed Node.js package brings npm itself (and then conflicts with it).
command -v npm >/dev/null || missing+=(npm)
if ((${#missing[@]} > 0)); then
  apt_install "${missing[@]}"
fi

installed=$(node -p "require('./$canvaskit_folder/node_modules/canvaskit-wasm/package.json').version" \
  2>/dev/null || true)
if [[ "$installed" != "$canvaskit_version" ]]; then
  echo "installing: canvaskit-wasm $canvaskit_version into $canvaskit_folder"
  mkdir -p "$canvaskit_folder"
  npm install --prefix "$canvaskit_folder" --save-exact --no-audit --no-fund \
    "canvaskit-wasm@$canvaskit_version"
fi
