#!/bin/bash
# Runs the job inside the VM's chroot. run-in-vm.sh leaves in the control
# share: argv and env (NUL-separated), cwd, user (empty for root) and mounts;
# this script leaves there stdout, stderr and status.
ctl=/run/vm-ctl

finish()
{
    echo "$1" >"$ctl/status.new"
    mv "$ctl/status.new" "$ctl/status"
    exit 0
}

mapfile -d '' -t argv <"$ctl/argv"
mapfile -d '' -t extra_env <"$ctl/env"
cwd=$(<"$ctl/cwd")
user=$(<"$ctl/user")

exec >"$ctl/stdout" 2>"$ctl/stderr" </dev/null

uid=0
drop=()
if [[ -n $user ]]; then
    uid=$(id -u "$user") || finish 126
    gid=$(id -g "$user") || finish 126
    # No supplementary groups: device nodes are root-only, so the job sees
    # exactly what an ordinary user without the input group would see.
    drop=(setpriv --reuid="$uid" --regid="$gid" --clear-groups --)
fi
home=$(getent passwd "$uid" | cut -d: -f6)
runtime=/run/user/$uid
mkdir -p "$runtime"
chown "$uid" "$runtime"
chmod 700 "$runtime"

cd "$cwd" || finish 126

env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME="${home:-/}" USER="${user:-root}" LOGNAME="${user:-root}" LANG=C.UTF-8 \
    XDG_RUNTIME_DIR="$runtime" "${extra_env[@]}" "${drop[@]}" "${argv[@]}"
finish $?
