#!/usr/bin/env bash
# Boots Debian's own kernel in QEMU with an initramfs holding the built
# program, the libraries it links, busybox and the kernel modules, runs the
# scenarios of scenarios/ in the guest and reports them. The kernel package
# is fetched with apt-get download (never installed) and kept in WORK.
# OUTPUT keeps the last run: dmesg.txt, console.txt and NAME.txt per scenario.
# Exit 0 all passed, 1 a check failed, 77 QEMU or what it needs is missing
# or a scenario was skipped (it says why) and none failed.
#
#   run_guest.sh PROG93 PORT_REGISTERS USB_DEVICE_SERVER GPIO_LINES WORK OUTPUT
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
prog93=$1 port_registers=$2 usb_device_server=$3 gpio_lines=$4 work=$5 output=$6
skip() { echo "kernel test skipped: $*"; exit 77; }

qemu=$(command -v qemu-system-x86_64) || skip "qemu-system-x86_64 is missing (scripts/install-deps kernel)"
[[ $(ldd /bin/busybox 2>&1) == *"not a dynamic executable"* ]] || skip "a static /bin/busybox is missing (package busybox-static)"
command -v cpio >/dev/null || skip "cpio is missing"

# The kernel that linux-image-amd64 names now, unpacked once.
mkdir -p "$work"
package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
[ -n "$package" ] || skip "apt knows no linux-image-amd64 package"
kernel_tree=$work/$package
if [ ! -d "$kernel_tree/boot" ]; then
  rm -rf "$work/download" && mkdir -p "$work/download"
  (cd "$work/download" && apt-get download -q "$package" >/dev/null 2>&1) \
    || skip "apt-get download $package failed"
  rm -rf "$kernel_tree.partial"
  dpkg-deb -x "$work/download/"*.deb "$kernel_tree.partial"
  rm -rf "$work/download"
  mv "$kernel_tree.partial" "$kernel_tree"
fi
vmlinuz=$(echo "$kernel_tree"/boot/vmlinuz-*)
modules=$(echo "$kernel_tree"/lib/modules/*/kernel)

# The initramfs.
root=$work/root
rm -rf "$root" && mkdir -p "$root"/{bin,lib,lib64,modules,scenarios,proc,sys,dev,tmp,etc}
cp /bin/busybox "$root/bin/"
for applet in $(/bin/busybox --list); do [ "$applet" = busybox ] || ln -sf busybox "$root/bin/$applet"; done
cp "$prog93" "$port_registers" "$usb_device_server" "$gpio_lines" "$root/bin/"
ldd "$prog93" "$usb_device_server" | awk '/=> \// { print $3 } /^\t\/lib64\// { print $1 }' | sort -u | while read -r library; do
  case $library in
    /lib64/*) cp -L "$library" "$root/lib64/" ;;
    *) cp -L "$library" "$root/lib/" ;;
  esac
done
# The unprivileged user of the scenarios: in no group that a udev rule names.
printf 'root:x:0:0:root:/tmp:/bin/sh\ntester:x:1000:1000:tester:/tmp:/bin/sh\n' > "$root/etc/passwd"
printf 'root:x:0:\ntester:x:1000:\nplugdev:x:46:\n' > "$root/etc/group"
cp "$here/usb_device.sh" "$root/"
# The kernel's own USB stack with USB/IP's virtual host controller, and the
# serial drivers that bind to the adapters' IDs first, as on a desktop.
loaded=(drivers/parport/parport drivers/parport/parport_pc drivers/char/ppdev
  drivers/usb/common/usb-common drivers/usb/core/usbcore drivers/usb/usbip/usbip-core drivers/usb/usbip/vhci-hcd
  drivers/usb/serial/usbserial drivers/usb/serial/ftdi_sio drivers/usb/serial/ch341)
for module in "${loaded[@]}" drivers/char/lp; do cp "$modules/$module.ko" "$root/modules/"; done
printf '%s\n' "${loaded[@]##*/}" > "$root/modules.order"
# gpio-sim, which the kernel lacks, built for it; where it cannot be, its
# scenario says why.
if gpio_sim=$(bash "$here/build_gpio_sim.sh" "$(basename "${modules%/kernel}")" "$work/gpio-sim"); then
  cp "$gpio_sim" "$modules/fs/configfs/configfs.ko" "$root/modules/"
else
  echo "$gpio_sim" > "$root/gpio-sim.missing"
fi
cp "$here"/scenarios/*.sh "$root/scenarios/"
cp "$here/guest_init.sh" "$root/init" && chmod +x "$root/init"
(cd "$root" && find . -print0 | cpio --null -o -H newc --quiet) > "$work/initramfs.cpio"

# KVM where a guest really starts with it (nested, it may stall at boot),
# TCG otherwise.
mkdir -p "$output" && rm -f "$output"/*.txt
results=$work/results.txt
# boot ACCEL STARTUP TOTAL: fails when the guest's first scenario has not
# begun within STARTUP seconds (a KVM guest that stalls at boot) or the run
# has not ended within TOTAL.
boot() {
  local accel=$1 startup=$2 total=$3 waited=0
  rm -f "$results"
  timeout "$total" "$qemu" -accel "$accel" -m 512 -nographic -no-reboot \
    -kernel "$vmlinuz" -initrd "$work/initramfs.cpio" -parallel null \
    -serial mon:stdio -serial "file:$results" \
    -append "console=ttyS0 panic=-1 quiet" < /dev/null > "$output/console.txt" 2>&1 &
  local guest=$!
  until grep -q '^=== begin ' "$results" 2> /dev/null; do
    kill -0 $guest 2> /dev/null || break
    if [ $waited -ge $((startup * 10)) ]; then
      kill $guest 2> /dev/null
      wait $guest 2> /dev/null
      return 1
    fi
    sleep 0.1
    waited=$((waited + 1))
  done
  wait $guest
}
finished() { [ -f "$results" ] && grep -q '^=== end dmesg' "$results"; }
started=no
if [ -w /dev/kvm ] && boot kvm 5 480 && finished; then started=yes; fi
if [ $started = no ]; then
  if boot tcg 60 480 && finished; then
    started=yes
  elif grep -q '^qemu-system-x86_64: ' "$output/console.txt"; then
    skip "QEMU did not start: $(grep -m1 '^qemu-system-x86_64: ' "$output/console.txt")"
  fi
fi
[ $started = yes ] || { echo "kernel test: the guest did not report back; see $output/console.txt"; exit 1; }

# One file per block of the results, and a line per scenario.
tr -d '\r' < "$results" | awk -v dir="$output" '
  /^=== begin / { name = $3; file = dir "/" (name == "dmesg" ? "dmesg" : name) ".txt"; next }
  /^=== end / { close(file); name = ""; print $3, $5 > (dir "/statuses"); next }
  name != "" { print > file }'
failed=0 skipped=0
while read -r name status; do
  [ "$name" = dmesg ] && continue
  if [ "$status" -eq 0 ] && grep -q '^skip: ' "$output/$name.txt" && ! grep -q '^\(not \)\?ok ' "$output/$name.txt"; then
    echo "kernel test $name skipped: $(sed -n 's/^skip: //p' "$output/$name.txt")"
    skipped=1
    continue
  fi
  passed=$(grep -c '^ok ' "$output/$name.txt" || true)
  failing=$(grep -c '^not ok ' "$output/$name.txt" || true)
  grep '^not ok ' "$output/$name.txt" || true
  echo "kernel test $name: $passed passed, $failing failed (exit $status)"
  if [ "$failing" -ne 0 ] || [ "$status" -ne 0 ] || [ "$passed" -eq 0 ]; then failed=1; fi
done < "$output/statuses"
rm -f "$output/statuses"
[ $failed -eq 0 ] && [ $skipped -eq 1 ] && exit 77
exit $failed
