# Sourced by the USB scenarios of the test guest (. /usb_device.sh): a
# device model served to the guest's kernel, and the checks of the host.

# Prints "ok NAME" or "not ok NAME: why"; the host counts them.
check() { if [ "$2" = "$3" ]; then echo "ok $1"; else echo "not ok $1: got '$2', want '$3'"; fi; }

# start_device DEVICE SIMDIR [usb_device_server options]: serves DEVICE with
# the chips of SIMDIR until stop_device; returns once the kernel has
# configured it, with its node in $device_node and the server's pid in
# $device_pid. The server's messages go to /tmp/DEVICE-server.log.
start_device() {
  local device=$1 simdir=$2
  shift 2
  mkdir -p "$simdir"
  : > /tmp/device-ready
  usb_device_server "$device" --sim-dir "$simdir" "$@" > /tmp/device-ready 2> "/tmp/$device-server.log" &
  device_pid=$!
  device_node=
  local tries=0
  while [ $tries -lt 300 ] && kill -0 $device_pid 2> /dev/null; do
    device_node=$(sed -n 's/^ready //p' /tmp/device-ready)
    [ -n "$device_node" ] && [ -c "$device_node" ] && return 0
    sleep 0.1
    tries=$((tries + 1))
  done
  echo "not ok $device enumerated: $(cat "/tmp/$device-server.log")"
  return 1
}

# Ends the server (SIGTERM: it detaches the device) and waits for it; the
# device is gone from the kernel once this returns.
stop_device() {
  kill -TERM $device_pid 2> /dev/null
  wait $device_pid 2> /dev/null
  local tries=0
  while [ -e "$device_node" ] && [ $tries -lt 100 ]; do sleep 0.05; tries=$((tries + 1)); done
}

# Runs a command as the unprivileged user tester (uid 1000, in no group of
# a udev rule).
as_user() { su -p -s /bin/sh tester -c 'exec "$0" "$@"' -- "$@"; }

# read_pass_round_trips DEVICE SIMDIR PORT: the round trips one read pass of
# the whole 93C66 in socket 1 (8-bit words) costs through the guest's libusb
# and usbfs, as the server counts them: a read of two passes less one of one,
# each on the device just attached, so that what a command does besides its
# passes (the open, the probe) drops out.
read_pass_round_trips() {
  local device=$1 simdir=$2 port=$3 passes counts=
  for passes in 1 2; do
    start_device "$device" "$simdir" --chip1 93C66 --chip2 none || return 1
    timeout 120 prog93 read --port "$port" --socket 1 --chip 93C66 --org 8 --passes $passes /tmp/pass.bin > /dev/null 2>&1
    stop_device
    counts="$counts $(sed -n 's/.*, round trips \([0-9]*\)$/\1/p' "/tmp/$device-server.log")"
  done
  set -- $counts
  echo $(($2 - $1))
}
