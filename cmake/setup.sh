#!/usr/bin/env bash
# Shared by ./run, ./test and ./bench: installs the missing Debian packages, then configures and
# builds one build tree. Usage: cmake/setup.sh BUILD_DIR BUILD_TYPE [extra cmake args...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

install_missing_packages() {
  local wanted missing=()
  wanted=$(grep -vE '^\s*(#|$)' "$root/cmake/debian-packages.txt")
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

build_dir=$1; build_type=$2; shift 2
install_missing_packages
# ccache, where installed, makes rebuilds of other checkouts and build types cheap.
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$root")}" CCACHE_NOHASHDIR=1
fi
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" "${launcher[@]}" "$@" >/dev/null
# CRUMBLE_JOBS caps the parallel compilers (several checkouts building at once share the cores);
# CRUMBLE_BUILD_TARGETS, when set, builds only those targets.
targets=()
for target in ${CRUMBLE_BUILD_TARGETS:-}; do targets+=(--target "$target"); done
cmake --build "$build_dir" --parallel "${CRUMBLE_JOBS:-$(nproc)}" "${targets[@]}"
