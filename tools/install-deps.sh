#!/usr/bin/env bash
# Installs the Debian 12 packages Railvox needs to build, test, run and
# package (dpkg-shlibdeps, lintian and the validators), if any are missing.
# Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++ clang-format-14
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsdl2-dev libavahi-client-dev
  libdbus-1-dev dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core fonts-dejavu-extra
  dpkg-dev file lintian desktop-file-utils appstream systemd man-db
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
