#!/bin/sh
# Installs the Debian packages the build needs, when any is missing: the
# compilers (clang and its runtime for the fuzz targets and sanitizers),
# ccache, Python (the layer check), Qt (with Multimedia for the page sounds and Svg for the pictures), GoogleTest and Google Benchmark; the free faces that stand in
# for the forms' Windows fonts, Qt's own translations, Qt's platform interface
# (the tests hand keys to Qt as the window system does), and a bare X server
# with its key faking client library for the tests of the main window's size and
# of keys held on a real X server.
set -eu
packages="cmake ninja-build python3 g++ qt6-base-dev qt6-serialport-dev qt6-multimedia-dev qt6-svg-dev libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev ccache fonts-liberation fonts-comic-neue qt6-translations-l10n qt6-base-private-dev xvfb xauth libxtst-dev chromium"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
as_root=""
[ "$(id -u)" -ne 0 ] && as_root="sudo"
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -qq
$as_root apt-get install -y -qq --no-install-recommends $missing
