#!/bin/sh
# The program on a CH341A that the guest's kernel enumerates (served through
# USB/IP), through libusb and usbfs: every command on both sockets, then the
# faults a user meets. Each check prints "ok NAME" or "not ok NAME: why".
. /usb_device.sh

sim=/tmp/ch341a-sim
mkdir -p $sim
# The served board's second socket, on the pins the default wiring leaves free
# (kServedSecondSocketPins of support/ch341a_device.h).
second=cs2=D1,clk2=D2,di2=D4,do2=D6
# Its ORG is not wired: the chips take 8-bit words.
chip1=93C66 bytes1=512
chip2=93C46 bytes2=128
ports() { if [ "$1" = 2 ]; then echo "--port ch341a --pins $second"; else echo "--port ch341a"; fi; }
ff_file() { head -c "$2" /dev/zero | tr '\0' '\377' > "$1"; }
same() { if cmp -s "$1" "$2"; then echo same; else echo different; fi; }

# Runs the program with a time limit, its output in /tmp/run.out (shown) and
# its exit status in $status.
run() {
  timeout 120 prog93 "$@" > /tmp/run.out 2>&1
  status=$?
  cat /tmp/run.out
}
one_line() { wc -l < /tmp/run.out | tr -d ' '; }

# The server's counts, and what the device and the simulated adapter tell
# on the server's standard error: every byte the device did not allow, and
# every chip timing limit broken.
stop_and_check() {
  stop_device
  cat /tmp/ch341a-server.log
  check "$1: the device took every byte" "$(grep -c '^CH341A device: ' /tmp/ch341a-server.log)" 0
  check "$1: the chips saw their timing kept" "$(grep -c '^simulated chip' /tmp/ch341a-server.log)" 0
}

head -c $bytes1 /dev/urandom > $sim/socket1.bin
head -c $bytes2 /dev/urandom > $sim/socket2.bin
start_device ch341a $sim --chip1 $chip1 --chip2 $chip2

for socket in 1 2; do
  eval chip=\$chip$socket bytes=\$bytes$socket
  run probe $(ports $socket) --socket $socket
  check "probe socket $socket: exit 0" $status 0
  check "probe socket $socket: finds the $chip" "$(grep -c "^socket $socket: .*$chip" /tmp/run.out)" 1

  rm -f /tmp/read$socket.bin
  run read $(ports $socket) --socket $socket --chip $chip --org 8 /tmp/read$socket.bin
  check "read socket $socket: exit 0" $status 0
  check "read socket $socket: the file holds the chip" "$(same /tmp/read$socket.bin $sim/socket$socket.bin)" same

  head -c $bytes /dev/urandom > /tmp/image$socket.bin
  run write $(ports $socket) --socket $socket --chip $chip --org 8 /tmp/image$socket.bin
  check "write socket $socket: exit 0 (verified)" $status 0
  check "write socket $socket: the chip holds the file" "$(same /tmp/image$socket.bin $sim/socket$socket.bin)" same
done

# Socket 1's 93C66 into socket 2's smaller 93C46: its first 128 bytes.
run copy $(ports 2) --from 1 --to 2 --chip $chip1 --org 8 --to-chip $chip2 --to-org 8
check "copy socket 1 to 2: exit 0" $status 0
head -c $bytes2 $sim/socket1.bin > /tmp/copied.bin
check "copy socket 1 to 2: socket 2 holds socket 1's first bytes" "$(same /tmp/copied.bin $sim/socket2.bin)" same

for socket in 1 2; do
  eval chip=\$chip$socket bytes=\$bytes$socket
  run erase $(ports $socket) --socket $socket --chip $chip --org 8
  check "erase socket $socket: exit 0" $status 0
  ff_file /tmp/erased.bin $bytes
  check "erase socket $socket: every byte 0xFF" "$(same /tmp/erased.bin $sim/socket$socket.bin)" same
done

# Returns once usbfs has claimed the device's interface for a program, or
# that program has ended.
wait_claimed() {
  for usb in /sys/bus/usb/devices/*; do
    [ "$(cat "$usb/idVendor" 2> /dev/null)" = 1a86 ] && interface=$usb/$(basename "$usb"):1.0
  done
  while kill -0 "$1" 2> /dev/null && [ "$(basename "$(readlink "$interface/driver")")" != usbfs ]; do sleep 0.05; done
}

# A second CH341A that is not there, and the one there while another
# program holds it (usbfs has claimed its interface for that program): one
# line each, exit 2, and the other program's write goes on undisturbed.
run probe --port ch341a:2
check "ch341a:2 with one attached: exit 2" $status 2
check "ch341a:2 with one attached: the line says so" \
  "$(grep -c '^prog93: probe: cannot open CH341A 2: only 1 CH341A attached$' /tmp/run.out)" 1
head -c $bytes1 /dev/urandom > /tmp/image1.bin
timeout 120 prog93 write --port ch341a --socket 1 --chip $chip1 --org 8 /tmp/image1.bin > /tmp/holder.out 2>&1 &
holder=$!
wait_claimed $holder
run probe --port ch341a --socket 1
check "held by another program: exit 2" $status 2
check "held by another program: one line" "$(one_line)" 1
check "held by another program: the line says so" \
  "$(grep -c "^prog93: probe: cannot claim CH341A 1 (USB bus [0-9]*, device [0-9]*): it is busy (another program holds it)$" /tmp/run.out)" 1
wait $holder
check "held by another program: the holder's write: exit 0" $? 0
check "held by another program: the holder's write: the chip holds the file" "$(same /tmp/image1.bin $sim/socket1.bin)" same

# SIGTERM while the program waits on its transfers: it stops cleanly with
# 128 + 15, and the next program finds the device as usual. (busybox
# timeout runs the program in its own process, so $! is the program.)
timeout 120 prog93 write --port ch341a --socket 1 --chip $chip1 --org 8 /tmp/image1.bin > /tmp/stopped.out 2>&1 &
writer=$!
wait_claimed $writer
kill -TERM $writer
wait $writer
check "SIGTERM mid-write: exit 143" $? 143
cat /tmp/stopped.out
check "SIGTERM mid-write: the summary says so" "$(grep -c 'interrupted' /tmp/stopped.out)" 1
run probe --port ch341a --socket 1
check "after SIGTERM: the next probe: exit 0" $status 0

# run as the user.
run_as_user() {
  as_user timeout 120 prog93 "$@" > /tmp/run.out 2>&1
  status=$?
  cat /tmp/run.out
}
# No udev in the guest: the node is root's alone, as on a system without
# the rule. The user is told which rule to install.
run_as_user probe --port ch341a --socket 1
check "without the udev rule: exit 2" $status 2
check "without the udev rule: one line" "$(one_line)" 1
check "without the udev rule: the line names the rule" \
  "$(grep -c '^prog93: probe: cannot open CH341A 1 (USB bus [0-9]*, device [0-9]*): permission denied (install the udev rule 60-prog93-ch341a.rules, see the README)$' /tmp/run.out)" 1
# The rule's MODE and GROUP; its TAG+="uaccess" gives the logged-in user an
# ACL on the node, which the owner stands for here (the guest has no ACLs).
chgrp 46 "$device_node"  # plugdev
chmod 0660 "$device_node"
chown 1000 "$device_node"
run_as_user probe --port ch341a --socket 1
check "with the udev rule's access: exit 0" $status 0
check "with the udev rule's access: finds the $chip1" "$(grep -c "^socket 1: .*$chip1" /tmp/run.out)" 1
stop_and_check "commands"

# A read cut off by the device being pulled out or falling silent, as it
# sets up its pins or mid-read: one line, exit 2, and the file that was
# there stays as it was. FAULT is the server's option; after 600 bulk
# transfers the read is under way.
device_named='CH341A 1 \(USB bus [0-9]+, device [0-9]+\)'
fault_check() {
  name=$1 fault=$2 line=$3
  start_device ch341a $sim --chip1 $chip1 --chip2 $chip2 $fault
  echo "an older file" > /tmp/old.bin
  cp /tmp/old.bin /tmp/kept.bin
  run read --port ch341a --socket 1 --chip $chip1 --org 8 /tmp/kept.bin
  check "$name: exit 2" $status 2
  check "$name: one line" "$(one_line)" 1
  check "$name: the line says why" "$(grep -cE "^prog93: read: ($line)$" /tmp/run.out)" 1
  check "$name: the old file is kept" "$(same /tmp/old.bin /tmp/kept.bin)" same
  stop_and_check "$name"
}
head -c $bytes1 /dev/urandom > $sim/socket1.bin
# Unplugged at its first transfer, the one that sets up its pins.
fault_check "unplugged as it opens" "--unplug-after 0" "cannot set up the pins of $device_named: it was unplugged"
fault_check "unplugged mid-read" "--unplug-after 600" "$device_named stopped answering: it was unplugged"
fault_check "silent from the start" "--mute-after 0" "cannot set up the pins of $device_named: it did not answer in time"
fault_check "silent mid-read" "--mute-after 600" "$device_named stopped answering: it did not answer in time"

# One read pass through the real libusb and usbfs costs what it costs on the
# in-process fake: a round trip a word (Ch341a.AWordReadCostsOneRoundTrip...).
# bench/kernel.sh reports the "bench" line.
trips=$(read_pass_round_trips ch341a $sim ch341a)
echo "bench ch341a: a read pass of a 93C66, 512 words of 8 bits: $trips round trips"
check "a read pass costs a round trip a word, as on the in-process fake" "$trips" 512
