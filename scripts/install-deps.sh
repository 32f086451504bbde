#!/usr/bin/env bash
# Installs with apt whatever this machine lacks to build and test brisklume; does nothing when
# everything is there.
set -euo pipefail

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
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
