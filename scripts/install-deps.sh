#!/bin/sh
# Installs the Debian packages Mirvalo needs; only what is missing.
#   scripts/install-deps.sh          to build and run the program
#   scripts/install-deps.sh test     also what the test suite needs (the VM, the INDI server,
#                                    clang for the sanitizer and fuzzing runs)
set -eu

packages="cmake g++ make pkg-config qtbase5-dev qtbase5-dev-tools qttools5-dev qttools5-dev-tools
  libevdev-dev libevdev2
  indi-bin fonts-dejavu-core qttranslations5-l10n"
if [ "${1:-}" = "test" ]; then
    packages="$packages qemu-system-x86 busybox-static cpio xz-utils"
    # Field tests in the VM: a lossy link (tc with netem) and a real X display.
    packages="$packages iproute2 xvfb"
    # The window on small desktops: a window manager and a panel on Xvfb, and xprop to see them
    # ready.
    packages="$packages openbox tint2 x11-utils"
    # The package check and the udev rule test in the VM.
    packages="$packages desktop-file-utils appstream udev lintian"
    # The sanitizer and fuzzing runs: clang, its sanitizer and libFuzzer runtimes, and
    # llvm-symbolizer for readable reports.
    packages="$packages clang libclang-rt-14-dev llvm"
    # Test drivers that misbehave on purpose, built on INDI's driver library.
    packages="$packages libindi-dev libnova-dev"
fi

missing=""
for package in $packages; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing="$missing $package"
done
[ -n "$missing" ] || exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages:$missing" >&2
    echo "Run this as root (sudo), or install them with: sudo apt-get install$missing" >&2
    exit 1
fi
echo "Installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086
apt-get install -y -qq --no-install-recommends $missing >/dev/null
