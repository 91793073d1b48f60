#!/bin/sh
# The program on the guest's parport_pc through ppdev. Each check prints
# "ok NAME" or "not ok NAME: why"; the host counts them.
port=/dev/parport0
check() { if [ "$2" = "$3" ]; then echo "ok $1"; else echo "not ok $1: got '$2', want '$3'"; fi; }

# The data register as the trace's last values of cs, clk, di and org of both
# sockets say it is: the adapter wires them to D0..D3 and D4..D7.
data_from_trace() {
  awk '
    $1 == "$var" { id[$4] = $5 }
    /^[01xz]/ { value[substr($0, 2)] = substr($0, 1, 1) }
    END {
      split("cs1 clk1 di1 org1 cs2 clk2 di2 org2", wire, " ")
      for (i in id) level[id[i]] = value[i]
      byte = 0; weight = 1
      for (bit = 1; bit <= 8; bit++) {
        if (level[wire[bit]] != "0" && level[wire[bit]] != "1") { print "undriven " wire[bit]; exit }
        byte += level[wire[bit]] * weight; weight *= 2
      }
      printf "0x%02x\n", byte
    }' "$1"
}

[ -c $port ] || { echo "not ok $port exists: the kernel made no parallel port"; exit 1; }
# The four control lines (strobe, autofeed, init, select-in) as a claim of
# the port sets them; the program drives none of them.
control_lines() { printf '0x%02x' $(($1 & 0x0f)); }
claimed_control=$(control_lines "$(port_registers claim $port | sed 's/control=//')")

# The data register is set to both extremes first, so that a run that left
# it alone cannot pass.
for before in 0x00 0xff; do
  port_registers set-data $before
  prog93 probe --port ppdev:$port --trace /tmp/probe.vcd > /tmp/probe.out 2>&1
  status=$?
  cat /tmp/probe.out
  check "probe from data $before exits 5 (no chip)" $status 5
  # QEMU's port holds paper-end (socket 1's DO) low and select (socket 2's
  # DO) high: a DO held low is told as that, one held high as no chip.
  check "probe from data $before: socket 1 (DO always low)" "$(grep '^socket 1' /tmp/probe.out)" \
    "socket 1: DO reads low from the first address bit on, as a line held low does, and no 93Cxx answers so; check DO's wiring for a short to ground or a wrong pin"
  check "probe from data $before: socket 2 (DO always high)" "$(grep '^socket 2' /tmp/probe.out)" \
    "socket 2: no chip answers"
  registers=$(port_registers show)
  echo "registers after the probe: $registers"
  check "data register from $before holds the trace's last levels" \
    "$(echo "$registers" | sed 's/data=\([^ ]*\).*/\1/')" "$(data_from_trace /tmp/probe.vcd)"
  check "control lines from $before are as the claim set them" \
    "$(control_lines "$(echo "$registers" | sed 's/.*control=//')")" "$claimed_control"
done

# A port that another program holds: one line naming the device, exit 2,
# and no trace left behind.
busy_check() {
  prog93 probe --port ppdev:$port --trace /tmp/busy.vcd > /tmp/busy.out 2>&1
  status=$?
  cat /tmp/busy.out
  check "$1: exit 2" $status 2
  check "$1: one line" "$(wc -l < /tmp/busy.out)" 1
  check "$1: the line names the port and why" \
    "$(grep -c "^prog93: probe: cannot claim port $port: another driver, for example lp, or another program holds the port$" /tmp/busy.out)" 1
  check "$1: no trace written" "$(ls /tmp/busy.vcd 2>/dev/null)" ""
}
port_registers hold $port > /tmp/hold.out &
holder=$!
while kill -0 $holder 2>/dev/null && [ ! -s /tmp/hold.out ]; do sleep 0.1; done
busy_check "port held by another program"
kill $holder
wait $holder 2>/dev/null

insmod /modules/lp.ko
busy_check "port held by lp"
rmmod lp
