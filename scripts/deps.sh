#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when something is missing.
#   scripts/deps.sh [--no-install-recommends] [PACKAGE...]
# With --no-install-recommends only what the packages depend on comes along (the Windows tools:
# wine's recommendations are a desktop's worth of libraries that the tests do not need).
set -euo pipefail

apt_options=()
if [[ ${1-} == --no-install-recommends ]]; then
  apt_options+=(--no-install-recommends)
  shift
fi
need=()
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
for pkg in cmake ninja-build g++ pkg-config libgtest-dev libtiff-dev libcurl4-openssl-dev libssl-dev nlohmann-json3-dev "$@"; do
  have_pkg "$pkg" || need+=("$pkg")
done
if ((${#need[@]})); then
  echo "Installing: ${need[*]}"
  if [[ $(id -u) -ne 0 ]]; then
    echo "Missing packages and not root: run as root or install them: ${need[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${apt_options[@]}" "${need[@]}"
fi
