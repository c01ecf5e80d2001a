#!/bin/sh
# Fails when the program links Qt Gui, Qt Widgets or any library of a display (X, Wayland, GL):
# it must start where there is none.
#   check-links.sh PROGRAM
set -eu
program=$1
libraries=$(ldd "$program")
echo "$libraries"
if echo "$libraries" | grep -q 'not found'; then
    echo "FAIL: a library of $program is missing"
    exit 1
fi
# The check must see the libraries at all: Qt Core is always there.
echo "$libraries" | grep -q 'libQt5Core\.so' || { echo "FAIL: ldd lists no Qt Core"; exit 1; }
if echo "$libraries" | grep -E 'libQt5(Gui|Widgets|XcbQpa|DBus)|libX11|libxcb|libGL|libEGL|libwayland'; then
    echo "FAIL: $program links a display library"
    exit 1
fi
echo "no Qt Gui, Widgets or display library"
