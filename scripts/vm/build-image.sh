#!/bin/bash
# Prepares the kernel and initramfs of the device-test VM in a cache folder.
#
#   scripts/vm/build-image.sh [CACHE_DIR]      (default: <repo>/.vm-cache)
#
# The kernel is Debian's current stock amd64 kernel, taken from its package
# without installing it; the initramfs holds a static busybox, the few modules
# the VM needs (9p for the shared root, evdev and uinput for the tests) and
# scripts/vm/init.sh as /init. A ready cache is detected in a few milliseconds;
# the initramfs is rebuilt when init.sh or this script change. Safe to run
# concurrently: the work happens under a lock on the cache folder.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
cache=${1:-$repo/.vm-cache}

# Load order matters: each module needs the ones before it.
modules=(
    drivers/virtio/virtio_ring
    drivers/virtio/virtio
    drivers/virtio/virtio_pci_modern_dev
    drivers/virtio/virtio_pci_legacy_dev
    drivers/virtio/virtio_pci
    fs/netfs/netfs
    fs/fscache/fscache
    net/9p/9pnet
    net/9p/9pnet_virtio
    fs/9p/9p
    drivers/input/evdev
    drivers/input/misc/uinput
    net/sched/sch_netem
    net/sched/sch_prio
    net/sched/cls_u32
)

# Scratch folders in the cache, removed however the script ends.
scratch=()
trap 'rm -rf "${scratch[@]}"' EXIT
new_scratch()
{
    scratch+=("$(mktemp -d "$cache/$1.XXXXXX")")
}

log() { echo "build-image: $*" >&2; }
die()
{
    log "$*"
    exit 1
}

recipe_hash() { cat "$here/init.sh" "${BASH_SOURCE[0]}" | sha256sum | cut -d' ' -f1; }

image_ready()
{
    [[ -s $cache/vmlinuz && -s $cache/initrd.gz && -f $cache/stamp ]] &&
        [[ $(<"$cache/stamp") == "$(recipe_hash)" ]]
}

kernel_package()
{
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '/Depends: linux-image-[0-9]/ { print $2; exit }'
}

apt_download()
{
    local sandbox=()
    # As root apt hands the download to the _apt user, who may not write here.
    [[ $EUID -eq 0 ]] && sandbox=(-o APT::Sandbox::User=root)
    (cd "$1" && apt-get -q "${sandbox[@]}" download "$2") >&2
}

# Downloads the kernel package into $1; refreshes the package lists only when needed.
download_kernel()
{
    local dir=$1 pkg
    pkg=$(kernel_package)
    if [[ -n $pkg ]] && apt_download "$dir" "$pkg"; then
        return 0
    fi
    log "download failed, refreshing the package lists"
    apt-get -q update >&2 || die "apt-get update failed"
    pkg=$(kernel_package)
    [[ -n $pkg ]] || die "no kernel package behind linux-image-amd64"
    apt_download "$dir" "$pkg" || die "cannot download $pkg"
}

# Keeps only vmlinuz and the modules from the package; the rest is 400 MB.
unpack_kernel()
{
    local deb=$1 tree=$2 out=$3 kver m ko
    dpkg-deb -x "$deb" "$tree"
    kver=$(ls "$tree/lib/modules")
    [[ -n $kver && -f $tree/boot/vmlinuz-$kver ]] || die "unexpected layout in $deb"
    mkdir -p "$out/modules"
    cp "$tree/boot/vmlinuz-$kver" "$out/vmlinuz"
    cp "$tree/boot/config-$kver" "$out/config"
    echo "$kver" >"$out/version"
    : >"$out/modules/order"
    for m in "${modules[@]}"; do
        ko=""
        for candidate in "$tree/lib/modules/$kver/kernel/$m".ko{,.xz,.zst,.gz}; do
            [[ -f $candidate ]] && ko=$candidate && break
        done
        if [[ -z $ko ]]; then
            grep -q "/$m.ko" "$tree/lib/modules/$kver/modules.builtin" ||
                die "module $m missing from kernel $kver"
            continue
        fi
        case $ko in
        *.ko) cp "$ko" "$out/modules/" ;;
        *.ko.xz) xz -dc "$ko" >"$out/modules/$(basename "$m").ko" ;;
        *.ko.zst) zstd -qdc "$ko" >"$out/modules/$(basename "$m").ko" ;;
        *.ko.gz) gzip -dc "$ko" >"$out/modules/$(basename "$m").ko" ;;
        *) die "unknown module format: $ko" ;;
        esac
        basename "$m" >>"$out/modules/order"
    done
}

fetch_kernel()
{
    new_scratch kernel-dl
    local work=${scratch[-1]}
    log "downloading Debian's stock kernel (about 70 MB)"
    download_kernel "$work"
    unpack_kernel "$work"/linux-image-*.deb "$work/tree" "$work/kernel"
    rm -rf "$cache/kernel"
    mv "$work/kernel" "$cache/kernel"
}

# qemu boots an uncompressed kernel through its PVH entry point, which skips
# the firmware's boot path and the decompression: about 4 s less per VM under
# TCG. Debian compresses its kernel with xz; anything else keeps the bzImage.
extract_vmlinux()
{
    local off
    rm -f "$cache/vmlinux"
    grep -q '^CONFIG_PVH=y' "$cache/kernel/config" || return 0
    off=$(LC_ALL=C grep -m1 -obUaP '\xfd7zXZ' "$cache/kernel/vmlinuz" || true)
    off=${off%%:*}
    [[ -n $off ]] || return 0
    tail -c +$((off + 1)) "$cache/kernel/vmlinuz" |
        xz -dcq --single-stream >"$cache/vmlinux.new" 2>/dev/null || true
    if [[ $(head -c 4 "$cache/vmlinux.new") == $'\x7fELF' ]]; then
        mv "$cache/vmlinux.new" "$cache/vmlinux"
    else
        rm -f "$cache/vmlinux.new"
    fi
}

build_initrd()
{
    new_scratch initrd
    local root=${scratch[-1]}
    mkdir -p "$root"/{bin,dev,proc,sys,host,lib/modules}
    cp /bin/busybox "$root/bin/busybox"
    cp "$cache/kernel/modules/"* "$root/lib/modules/"
    cp "$here/init.sh" "$root/init"
    chmod 755 "$root/init" "$root/bin/busybox"
    (cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$cache/initrd.gz.new"
    mv "$cache/initrd.gz.new" "$cache/initrd.gz"
    cp "$cache/kernel/vmlinuz" "$cache/vmlinuz.new"
    mv "$cache/vmlinuz.new" "$cache/vmlinuz"
}

image_ready && exit 0

for tool in apt-get apt-cache dpkg-deb cpio gzip flock; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
# The initramfs has no libraries, so busybox must be the static build.
if [[ ! -x /bin/busybox ]] || ldd /bin/busybox >/dev/null 2>&1; then
    die "a static /bin/busybox is missing (apt-get install busybox-static)"
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
image_ready && exit 0 # built by a concurrent run while we waited

wanted_modules() { printf '%s\n' "${modules[@]}"; }
[[ -s $cache/kernel/vmlinuz && -s $cache/kernel/config && -s $cache/kernel/modules/order &&
    $(cat "$cache/kernel/modules/wanted" 2>/dev/null) == "$(wanted_modules)" ]] ||
    fetch_kernel
wanted_modules >"$cache/kernel/modules/wanted"
build_initrd
extract_vmlinux
recipe_hash >"$cache/stamp"
log "image ready in $cache (kernel $(<"$cache/kernel/version"))"
