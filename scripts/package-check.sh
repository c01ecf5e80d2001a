#!/bin/sh
# Builds the Debian package and checks it: every file at its path,
# lintian without errors, the desktop entry and the AppStream metainfo valid, the package
# installs with apt and `mirvalo --version` answers, and it uninstalls cleanly. Needs root (apt) and
# `scripts/install-deps.sh test`. The package is removed again, also when a check fails.
#   scripts/package-check.sh [build-folder]   (default: build-package/ in the repository)
# A new folder gets a build of its own, without the tests. A folder scripts/build.sh has built is
# packed as it is: the program and every installed path are the same (CPack installs below /usr
# either way), so scripts/test.sh packs its test build instead of compiling Mirvalo again.
set -eu
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build-package}

fail()
{
    echo "package-check: $*" >&2
    exit 1
}

# cpack brings the tree up to date before it packs, one job at a time: a fresh tree is built
# here in parallel first, a built one only checked there.
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
        -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$build" -j"$(nproc)" >/dev/null
fi
grep -qx 'CMAKE_BUILD_TYPE:STRING=RelWithDebInfo' "$build/CMakeCache.txt" ||
    fail "$build is not a RelWithDebInfo build, as the package's program must be"
rm -f "$build"/mirvalo_*.deb
(cd "$build" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$build/mirvalo_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
desktop=$(printf '%s\n' "$contents" | sed -n 's|^\./usr/share/applications/\(.*\)\.desktop$|\1|p')
[ -n "$desktop" ] || fail "no desktop entry in the package"
for path in usr/bin/mirvalo "usr/share/applications/$desktop.desktop" \
    "usr/share/icons/hicolor/scalable/apps/$desktop.svg" \
    "usr/share/metainfo/$desktop.metainfo.xml" usr/lib/udev/rules.d/70-mirvalo-mouse.rules \
    usr/share/man/man1/mirvalo.1.gz usr/share/doc/mirvalo/copyright \
    usr/share/doc/mirvalo/changelog.gz; do
    printf '%s\n' "$contents" | grep -qx "\./$path" || fail "the package lacks /$path"
done
dpkg-deb -f "$deb" Depends | grep -q 'libevdev2' || fail "the package does not depend on libevdev2"
dpkg-deb -f "$deb" Depends | grep -q 'qttranslations5-l10n' ||
    fail "the package does not depend on qttranslations5-l10n"
dpkg-deb -f "$deb" Depends | grep -q 'libqt5widgets5' || fail "dpkg-shlibdeps found no Qt"

# Debian's own checks; an error fails the package.
lintian --fail-on error "$deb" || fail "lintian found errors"

unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked"
desktop-file-validate "$unpacked/usr/share/applications/$desktop.desktop"
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$desktop.metainfo.xml" >/dev/null ||
    appstreamcli validate --no-net "$unpacked/usr/share/metainfo/$desktop.metainfo.xml"
rm -rf "$unpacked"

# shellcheck disable=SC2317 # called from the EXIT trap
uninstall()
{
    if dpkg-query -W -f='${Status}' mirvalo 2>/dev/null | grep -q installed; then
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mirvalo >/dev/null
    fi
}
trap uninstall EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$deb" >/dev/null
[ "$(mirvalo --version)" = "mirvalo $version" ] || fail "mirvalo --version: $(mirvalo --version)"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq mirvalo >/dev/null
for path in /usr/bin/mirvalo /usr/lib/udev/rules.d/70-mirvalo-mouse.rules; do
    [ ! -e "$path" ] || fail "$path is left after removal"
done
echo "package-check: $(basename "$deb") passed"
