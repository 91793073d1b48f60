#!/bin/sh
# /init of the test guest: loads the modules, runs every scenario and sends
# its output and the kernel log over the second serial line (ttyS1) between
# markers the host splits on, then powers off.
export PATH=/bin:/usr/bin LD_LIBRARY_PATH=/lib
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
for module in $(cat /modules.order); do
  insmod "/modules/$module.ko" || echo "guest: insmod $module failed" >&2
done
exec 3>/dev/ttyS1
for scenario in /scenarios/*.sh; do
  name=$(basename "$scenario" .sh)
  echo "=== begin $name" >&3
  sh "$scenario" >&3 2>&1
  echo "=== end $name status $?" >&3
done
echo "=== begin dmesg" >&3
dmesg >&3
echo "=== end dmesg status 0" >&3
exec 3>&-
poweroff -f
