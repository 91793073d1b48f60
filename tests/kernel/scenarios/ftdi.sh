#!/bin/sh
# The program on an FT2232H and an FT232H that the guest's own kernel
# enumerates: the test support's model of each chip, served over USB/IP, so
# that the program goes through libftdi1, libusb, usbfs and the kernel's
# ftdi_sio as on a real machine. Each check prints "ok NAME" or
# "not ok NAME: why"; the host counts them.
. /usb_device.sh

sim=/tmp/ftdi-sim
run=/tmp/ftdi-run
options="--port ftdi --org 16 --settle-ms 0"

# The sysfs folder of the device at $device_node, and the driver of one of
# its interfaces (none when none holds it).
device_dir() {
  for dir in /sys/bus/usb/devices/*; do
    [ -f "$dir/devnum" ] || continue
    node=$(printf '/dev/bus/usb/%03d/%03d' "$(cat "$dir/busnum")" "$(cat "$dir/devnum")")
    [ "$node" = "$device_node" ] && { echo "$dir"; return; }
  done
}
driver_of() {
  if [ -e "$1/driver" ]; then basename "$(readlink "$1/driver")"; else echo none; fi
}
# The chips served, and their sizes in bytes.
chip_in() { if [ "$1" = 1 ]; then echo 93C66; else echo 93C46; fi; }
size_of() { case $1 in 93C66) echo 512 ;; 93C46) echo 128 ;; esac; }
random_bytes() { head -c "$1" /dev/urandom > "$2"; }
erased_bytes() { head -c "$1" /dev/zero | tr '\0' '\377' > "$2"; }
same() { if cmp -s "$1" "$2"; then echo same; else echo differs; fi; }

# Runs prog93 with the arguments, its output in $run.out, its status in $status.
prog93_run() {
  prog93 "$@" > $run.out 2>&1
  status=$?
  cat $run.out
}

# The chips of both sockets, random contents, on the device served afresh.
serve() {
  device=$1
  shift
  rm -rf $sim && mkdir -p $sim
  random_bytes "$(size_of "$(chip_in 1)")" $sim/socket1.bin
  random_bytes "$(size_of "$(chip_in 2)")" $sim/socket2.bin
  start_device "$device" $sim --chip1 "$(chip_in 1)" --chip2 "$(chip_in 2)" "$@"
  channel_a=$(device_dir):1.0
}

for device in ft2232h ft232h; do
  serve $device
  check "$device: ftdi_sio holds channel A" "$(driver_of "$channel_a")" ftdi_sio
  check "$device: channel A is a serial port" "$(ls -d "$channel_a"/ttyUSB* 2>/dev/null | wc -l)" 1

  # While the program runs, libftdi1 has taken channel A from ftdi_sio and
  # holds it through usbfs; at the end ftdi_sio has it back.
  prog93 probe --port ftdi > $run.out 2>&1 &
  program=$!
  held=
  while kill -0 $program 2>/dev/null; do
    driver=$(driver_of "$channel_a")
    [ "$driver" = ftdi_sio ] || held=$driver
  done
  wait $program
  status=$?
  cat $run.out
  check "$device probe: exit 0" $status 0
  check "$device probe: both chips" "$(cat $run.out)" "socket 1: 93C66 (9 address bits at 8-bit words, 8 at 16-bit words)
socket 2: 93C46 (7 address bits at 8-bit words, 6 at 16-bit words)"
  check "$device: the program held channel A through usbfs" "$held" usbfs
  check "$device: ftdi_sio has channel A back" "$(driver_of "$channel_a")" ftdi_sio

  for socket in 1 2; do
    chip=$(chip_in $socket)
    size=$(size_of $chip)
    name="$device socket $socket ($chip)"
    prog93_run read $options --socket $socket --chip $chip $run.read.bin
    check "$name read: exit 0" $status 0
    check "$name read: the chip's contents" "$(same $run.read.bin $sim/socket$socket.bin)" same
    random_bytes "$size" $run.new.bin
    prog93_run write $options --socket $socket --chip $chip $run.new.bin
    check "$name write: exit 0" $status 0
    check "$name write: verified" "$(grep -c ', verified$' $run.out)" 1
    check "$name write: the chip holds the file" "$(same $sim/socket$socket.bin $run.new.bin)" same
  done

  prog93_run copy $options --from 1 --to 2 --chip 93C66 --to-chip 93C46
  check "$device copy: exit 0" $status 0
  head -c 128 $sim/socket1.bin > $run.first.bin
  check "$device copy: socket 2 holds socket 1's first 128 bytes" "$(same $sim/socket2.bin $run.first.bin)" same

  for socket in 1 2; do
    chip=$(chip_in $socket)
    prog93_run erase $options --socket $socket --chip $chip
    check "$device socket $socket erase: exit 0" $status 0
    erased_bytes "$(size_of $chip)" $run.erased.bin
    check "$device socket $socket erase: every bit 1" "$(same $sim/socket$socket.bin $run.erased.bin)" same
  done
  stop_device

  # One read pass through the real libusb and usbfs costs what it costs on
  # the in-process fake: a round trip a word
  # (Ftdi.AReadFrameCostsOneRoundTripAndEveryAnswerIsPushedOut).
  # bench/kernel.sh reports the "bench" line.
  trips=$(read_pass_round_trips $device $sim ftdi)
  echo "bench $device: a read pass of a 93C66, 512 words of 8 bits: $trips round trips"
  check "$device: a read pass costs a round trip a word, as on the in-process fake" "$trips" 512
done

# ---- Faults a user meets, on the FT232H.

# Another program holds channel A (a second run while the first reads): one
# line that says so, exit 2. A kernel driver cannot stand in for it here:
# usbfs lets anyone who may open the device take an interface from a driver.
serve ft232h
prog93 read $options --chip 93C66 --passes 9 $run.held.bin > /dev/null 2>&1 &
program=$!
while kill -0 $program 2>/dev/null && [ "$(driver_of "$channel_a")" != usbfs ]; do sleep 0.01; done
prog93_run probe --port ftdi
wait $program
check "busy: exit 2" $status 2
check "busy: one line" "$(wc -l < $run.out)" 1
check "busy: the line says who holds it" \
  "$(grep -c '^prog93: probe: cannot open port ftdi: device is busy, another program or driver holds it: end that program or unload that driver, then try again' $run.out)" 1

# No right to the device node: one line naming the udev rule; with the mode
# and group that rule gives the node, the same command works.
as_user prog93 probe --port ftdi > $run.out 2>&1
status=$?
cat $run.out
check "no permission: exit 2" $status 2
check "no permission: one line" "$(wc -l < $run.out)" 1
check "no permission: the line names the udev rule" \
  "$(grep -c '^prog93: probe: cannot open port ftdi: permission denied (install the udev rule 60-prog93-ftdi.rules, see the README)' $run.out)" 1
# The rule's mode and group on the node, the user in that group.
chgrp plugdev "$device_node" && chmod 0660 "$device_node"
cp /etc/group /tmp/group.before
sed -i 's/^plugdev:x:46:$/plugdev:x:46:tester/' /etc/group
as_user prog93 probe --port ftdi > $run.out 2>&1
status=$?
cat $run.out
cp /tmp/group.before /etc/group
check "with the rule's mode and group: exit 0" $status 0
check "with the rule's mode and group: both chips" "$(grep -c '^socket [12]: 93C' $run.out)" 2
stop_device

# Pulled out, or no longer answering, in the middle of a read: one line,
# exit 2, the old file kept, no hang. A read's transfers alternate, OUT
# first: the device mutes after an IN (the commands are never taken) or
# after an OUT (their answer never comes).
for fault in unplug-after:700 mute-after:700 mute-after:701; do
  name="${fault%%:*} ${fault##*:}"
  serve ft232h --${fault%%:*} ${fault##*:}
  echo "an older file" > $run.kept.bin
  cp $run.kept.bin $run.older.bin
  started=$(date +%s)
  prog93_run read $options --chip 93C66 $run.kept.bin
  took=$(($(date +%s) - started))
  check "$name: exit 2" $status 2
  check "$name: one line" "$(wc -l < $run.out)" 1
  check "$name: the line says the port stopped answering" \
    "$(grep -c '^prog93: read: port ftdi stopped answering: ' $run.out)" 1
  check "$name: the old file kept" "$(same $run.kept.bin $run.older.bin)" same
  # Well within libftdi1's own five-second transfer timeout.
  check "$name: ends within 4 s" "$([ $took -le 4 ] && echo yes)" yes
  stop_device
  cat /tmp/ft232h-server.log
done
