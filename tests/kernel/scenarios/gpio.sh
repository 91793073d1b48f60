#!/bin/sh
# The program on a gpiochip of the kernel's GPIO simulator (gpio-sim) through
# the GPIO character device: found by its label as by its name, path and
# number; its lines requested with the directions and bias it asks for, as
# the kernel's line info tells them; an empty socket read as empty through
# the pull-up bias alone; a chip or line that is not there, not permitted,
# or held by another consumer refused in one line naming it; every line
# given back at exit. Each check prints "ok NAME" or "not ok NAME: why";
# "skip: why" alone where the module could not be built.
#
# No chip answers on these lines: user space moves a gpio-sim input only by
# a write to its sysfs pull, one system call a change, and a chip model
# could not follow the program's clock that way. Reading and writing chip
# data through the GPIO back-end is tested in-process instead, on the fake
# controller at libgpiod's boundary.
check() { if [ "$2" = "$3" ]; then echo "ok $1"; else echo "not ok $1: got '$2', want '$3'"; fi; }

if [ -f /gpio-sim.missing ]; then
  echo "skip: $(cat /gpio-sim.missing)"
  exit 0
fi
insmod /modules/configfs.ko && insmod /modules/gpio-sim.ko || { echo "not ok gpio-sim loads"; exit 1; }
mount -t configfs configfs /sys/kernel/config

# One bank of 16 lines; the simulator itself holds line 15 (a hog).
label=prog93-test
device=/sys/kernel/config/gpio-sim/prog93
bank=$device/gpio-bank0
mkdir $device $bank $bank/line15 $bank/line15/hog
echo 16 > $bank/num_lines
echo $label > $bank/label
echo sim-hog > $bank/line15/hog/name
echo input > $bank/line15/hog/direction
echo 1 > $device/live || { echo "not ok gpio-sim makes the chip"; exit 1; }
chip=$(cat $bank/chip_name)
lines=/sys/devices/platform/$(cat $device/dev_name)/$chip
[ -c /dev/$chip ] || { echo "not ok /dev/$chip exists"; exit 1; }
echo "chip $chip labelled $label"
# gpio-sim logs no line of its own for a chip: the kernel log gets one, so
# that it shows the chip beside the drivers it names.
echo "kernel test: gpio-sim made $chip, labelled $label" > /dev/kmsg

pins=cs1=0,clk1=1,di1=2,do1=3,org1=4,cs2=5,clk2=6,di2=7,do2=8,org2=9
# Each wired line as the kernel reports it while the program holds it.
wired="0 output as-is
1 output as-is
2 output as-is
3 input pull-up
4 output as-is
5 output as-is
6 output as-is
7 output as-is
8 input pull-up
9 output as-is"
hog="used 15 input as-is sim-hog"
used_lines() { gpio_lines info /dev/$chip | grep '^used ' | tr '\n' ';'; }

for name in $label $chip /dev/$chip ${chip#gpiochip}; do
  # The simulator pulls every line down first, so that a DO reads high only
  # through the bias the program asks for.
  for offset in $(seq 0 15); do echo pull-down > $lines/sim_gpio$offset/pull; done
  gpio_lines watch /dev/$chip /tmp/lines.txt prog93 probe --port gpio:$name --pins $pins > /tmp/probe.out 2>&1
  status=$?
  cat /tmp/probe.out /tmp/lines.txt
  check "gpio:$name: exit 5 (no chip)" $status 5
  for socket in 1 2; do
    check "gpio:$name: socket $socket empty, its DO high through the bias" \
      "$(grep "^socket $socket" /tmp/probe.out)" "socket $socket: no chip answers"
  done
  echo "$wired" | while read -r offset direction bias; do
    check "gpio:$name: line $offset requested once, $direction, bias $bias" \
      "$(grep "^requested $offset " /tmp/lines.txt)" "requested $offset $direction $bias prog93"
  done
  for offset in 3 8; do
    check "gpio:$name: the simulator pulls DO line $offset up" "$(cat $lines/sim_gpio$offset/pull)" pull-up
  done
  check "gpio:$name: every line given back at exit" "$(used_lines)" "$hog;"
done

# A chip or line that is not there, or a wired line that another consumer
# holds: one line naming it (and its holder), exit 2, and nothing left
# requested.
gpio_lines hold /dev/$chip other-program 1 > /tmp/hold.out &
holder=$!
while kill -0 $holder 2>/dev/null && [ ! -s /tmp/hold.out ]; do sleep 0.1; done
while read -r case port wiring message; do
  prog93 probe --port $port --pins "$wiring" < /dev/null > /tmp/refused.out 2>&1
  status=$?
  cat /tmp/refused.out
  check "$case: exit 2" $status 2
  check "$case: one line saying why" "$(cat /tmp/refused.out)" "prog93: probe: cannot open port $port: $message"
  check "$case: nothing of the program's left requested" "$(used_lines)" \
    "used 1 input as-is other-program;$hog;"
done <<EOF
no-such-chip gpio:no-such-chip cs1=0,clk1=2,di1=3,do1=5,org1=4 No such file or directory
line-beyond-the-chip gpio:$label cs1=0,clk1=2,di1=3,do1=5,org1=16 line 16 (org1) is not there: the chip has lines 0 to 15
line-held-by-the-simulator's-hog gpio:$label cs1=0,clk1=2,di1=3,do1=15,org1=4 line 15 (do1) is taken by "sim-hog"; free it or wire another line
line-held-by-another-program gpio:$label cs1=0,clk1=1,di1=2,do1=3,org1=4 line 1 (clk1) is taken by "other-program"; free it or wire another line
EOF
kill $holder
wait $holder 2>/dev/null || true

# A user outside the gpio group, on a chip only root may open: refused as not
# permitted by its path and by its label alike (the library reads a label by
# opening every chip).
as_user() { su -p -s /bin/sh tester -c 'exec "$0" "$@"' -- "$@"; }
chmod 600 /dev/$chip
for port in gpio:/dev/$chip gpio:$label; do
  as_user prog93 probe --port $port --pins $pins < /dev/null > /tmp/denied.out 2>&1
  status=$?
  cat /tmp/denied.out
  check "$port as a user outside the gpio group: exit 2" $status 2
  check "$port as a user outside the gpio group: one line saying why" "$(cat /tmp/denied.out)" \
    "prog93: probe: cannot open port $port: Permission denied (the user must be in the gpio group)"
done
