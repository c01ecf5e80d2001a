#!/bin/busybox sh
# shellcheck shell=dash
# /init of the device-test VM. Mounts this machine's root (shared read-only
# over 9p) at /host, gives it fresh proc/sys/dev and tmpfs scratch space,
# mounts the run's writable shares at their own paths, runs the job through
# guest-run.sh inside `chroot /host` and powers off. The job leaves its output
# and exit status in the control share; run-in-vm.sh reads them from outside.
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
dmesg -n 1

fail()
{
    echo "vm-init: $*"
    poweroff -f
}

while read -r m; do
    insmod "/lib/modules/$m.ko" || fail "cannot load module $m"
done </lib/modules/order

# Loopback is down at boot; the tests talk to local servers.
ip link set lo up

p9="trans=virtio,version=9p2000.L,msize=262144"
mount -t 9p -o "$p9,ro,cache=loose" host /host || fail "cannot mount the shared root"
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t devtmpfs devtmpfs /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs -o mode=1777 tmpfs /host/dev/shm
mount -t tmpfs -o mode=1777 tmpfs /host/tmp
mount -t tmpfs -o mode=1777 tmpfs /host/var/tmp
mount -t tmpfs -o mode=755 tmpfs /host/run

ctl=/host/run/vm-ctl
mkdir -p "$ctl"
mount -t 9p -o "$p9" ctl "$ctl" || fail "cannot mount the control share"

# The shares go over the tmpfs mounts so that paths under /tmp work too.
while read -r tag mode path; do
    mkdir -p "/host$path"
    mount -t 9p -o "$p9,$mode" "$tag" "/host$path" || fail "cannot mount $path"
done <"$ctl/mounts"

chroot /host /bin/bash /run/vm-ctl/guest-run.sh
sync
poweroff -f
