#!/usr/bin/env bash
# tools/check-package.sh [BUILD_DIR]
# Builds the Debian package in BUILD_DIR (build/, which tools/test.sh or
# tools/run.sh made, when not given) and checks it as a distribution would:
# lintian, desktop-file-validate and appstreamcli on what it ships; then
# installs it with dpkg, runs systemd-analyze on the installed service and
# the installed railvox-signal, also as an ordinary user, and removes the
# package again. dpkg needs root: sudo is used when not root.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
build=${1:-build}

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
step_start=0
step() {
  [ "$step_start" -eq 0 ] || echo "   ($(( $(date +%s) - step_start )) s)"
  step_start=$(date +%s)
  [ $# -eq 0 ] || echo "== $*"
}

step "package"
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target package
deb=$(ls -t "$build"/railvox_*.deb | head -n 1)
dpkg-deb --field "$deb" Package Version Depends Installed-Size

step "lintian $deb"
lintian --fail-on error --display-info "$deb"

step "desktop entry and metainfo as shipped"
shipped=$(mktemp -d)
trap 'rm -rf "$shipped"' EXIT
dpkg-deb -x "$deb" "$shipped"
desktop-file-validate "$shipped"/usr/share/applications/railvox.desktop
appstreamcli validate --no-net "$shipped"/usr/share/metainfo/*.metainfo.xml

step "dpkg -i, the installed service"
$sudo dpkg -i "$deb"
trap '$sudo dpkg --purge railvox >/dev/null 2>&1 || true; rm -rf "$shipped"' EXIT
unit=/usr/lib/systemd/system/railvox-serve.service
systemd-analyze verify "$unit"
systemd-analyze security --offline=true "$unit" | tail -n 1

step "the installed railvox-signal"
/usr/bin/railvox-signal --version
image=$(/usr/bin/railvox-signal encode 03 60 63)
echo "$image"
[ "$image" = "$("$build"/tools/signal/railvox-signal encode 03 60 63)" ]
[ "$(setpriv --reuid=65534 --regid=65534 --clear-groups /usr/bin/railvox-signal encode 03 60 63)" = "$image" ]
/usr/bin/railvox --version

step "dpkg -r"
$sudo dpkg -r railvox
[ ! -e /usr/bin/railvox-signal ]
$sudo dpkg --purge railvox
trap 'rm -rf "$shipped"' EXIT
step
