#!/usr/bin/env bash
# Runs a command in a private mount namespace in which one USB serial adapter is plugged in:
# /dev/ttyUSB0 is the given terminal's device node (the reader simulator's pseudo-terminal bound there, so
# that the system shows a descriptor on it as /dev/ttyUSB0, as it does for a real adapter) and
# /sys/bus/usb-serial/devices/ttyUSB0 leads to a USB device whose product file holds the given text.
# The host's /dev and /sys stay untouched. Needs root (a mount namespace of its own).
#
#   with_fake_adapter.sh /dev/pts/N "USB Serial" command [arguments...]
set -euo pipefail

if [ "${1:-}" != "--inside" ]; then
    [ $# -ge 3 ] || { echo "usage: $0 TERMINAL PRODUCT COMMAND..." >&2; exit 2; }
    exec unshare --mount --propagation private "$0" --inside "$@"
fi
shift
terminal=$1
product=$2
shift 2

work=$(mktemp -d)
mkdir "$work/dev" "$work/bus"

# /dev: a fresh tmpfs with the few real devices a program needs bound back, and the adapter.
mount --rbind /dev "$work/dev"
mount -t tmpfs -o mode=0755 tmpfs /dev
for node in null zero full random urandom tty ptmx console; do
    [ -e "$work/dev/$node" ] || continue
    touch "/dev/$node"
    mount --bind "$work/dev/$node" "/dev/$node"
done
for folder in pts shm; do
    mkdir "/dev/$folder"
    [ -d "$work/dev/$folder" ] && mount --rbind "$work/dev/$folder" "/dev/$folder"
done
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin
ln -s /proc/self/fd/1 /dev/stdout
ln -s /proc/self/fd/2 /dev/stderr
touch /dev/ttyUSB0
mount --bind "$terminal" /dev/ttyUSB0

# /sys/bus: a tmpfs with every real bus bound back, a usb-serial bus holding the adapter, and the USB
# device two levels above the serial device with its product file.
mount --rbind /sys/bus "$work/bus"
mount -t tmpfs -o mode=0755 tmpfs /sys/bus
for bus in "$work"/bus/*; do
    name=$(basename "$bus")
    [ "$name" = usb-serial ] && continue
    mkdir "/sys/bus/$name"
    mount --rbind "$bus" "/sys/bus/$name"
done
mkdir -p /sys/bus/usb-serial/devices "/sys/bus/fake-usb/1-1/1-1:1.0/ttyUSB0"
printf '%s\n' "$product" > /sys/bus/fake-usb/1-1/product
ln -s "../../fake-usb/1-1/1-1:1.0/ttyUSB0" /sys/bus/usb-serial/devices/ttyUSB0

# The mounts bound back stay; the folder that reached the real trees goes.
umount -l "$work/dev" "$work/bus"
rm -r "$work"

exec "$@"
