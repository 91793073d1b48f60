#!/usr/bin/env bash
# Builds the gpio-sim module for the kernel RELEASE (such as 6.1.0-61-amd64),
# outside the tree: Debian's kernel leaves it out (CONFIG_GPIO_SIM is not
# set). Its sources come from the tarball of linux-source-6.1, which must be
# the same version as linux-headers-RELEASE, since gpio-sim reaches into
# gpiolib's private structures: drivers/gpio/gpio-sim.c with the gpiolib.h it
# includes, and kernel/irq/irq_sim.c, the interrupt simulator it needs, which
# that kernel does not build in either (CONFIG_IRQ_SIM is not set) and which
# is compiled into the same module. Only those files are unpacked, into WORK,
# and the module is kept there: a second run with the same packages builds
# nothing. The module also needs configfs, which is the kernel's own module.
#
# Prints the module's path; where it cannot be built, one line saying why and exit 1.
#
#   build_gpio_sim.sh RELEASE WORK
set -euo pipefail

release=$1 work=$2
cannot() { echo "gpio-sim cannot be built for $release: $*"; exit 1; }

headers=/usr/src/linux-headers-$release
tarball=/usr/src/linux-source-6.1.tar.xz
version_of() { dpkg-query -W -f='${Version}' "$1" 2>/dev/null || true; }
headers_version=$(version_of "linux-headers-$release")
source_version=$(version_of linux-source-6.1)
[ -n "$headers_version" ] && [ -f "$headers/Makefile" ] \
  || cannot "linux-headers-$release is not installed (scripts/install-deps kernel)"
{ [ -n "$source_version" ] && [ -f "$tarball" ]; } || cannot "linux-source-6.1 is not installed (scripts/install-deps kernel)"
[ "$source_version" = "$headers_version" ] \
  || cannot "linux-source-6.1 is $source_version but linux-headers-$release is $headers_version (apt-get install linux-source-6.1)"

module=$work/gpio-sim.ko
stamp="linux-headers-$release $headers_version, linux-source-6.1 $source_version"
if [ -f "$module" ] && [ "$(cat "$work/built-from" 2>/dev/null)" = "$stamp" ]; then
  echo "$module"
  exit 0
fi

rm -rf "$work" && mkdir -p "$work/source" "$work/build"
tar -xJf "$tarball" -C "$work/source" --strip-components=1 \
  linux-source-6.1/drivers/gpio/gpio-sim.c linux-source-6.1/drivers/gpio/gpiolib.h \
  linux-source-6.1/kernel/irq/irq_sim.c 2> "$work/build.log" \
  || cannot "its sources are not in $tarball (see $work/build.log)"
cp "$work/source/drivers/gpio/gpio-sim.c" "$work/build/gpio-sim-driver.c"
cp "$work/source/drivers/gpio/gpiolib.h" "$work/source/kernel/irq/irq_sim.c" "$work/build/"
# irq_sim.c as part of the kernel hands an interrupt to its handler by its
# descriptor, which the kernel does not export to modules; the exported
# generic_handle_irq_safe finds the same descriptor and runs the same
# handler, from the interrupt work as from anywhere.
sed -i 's/handle_simple_irq(irq_to_desc(irqnum));/generic_handle_irq_safe(irqnum);/' "$work/build/irq_sim.c"
grep -q 'generic_handle_irq_safe(irqnum)' "$work/build/irq_sim.c" \
  || cannot "irq_sim.c does not hand its interrupts on as this script expects"
printf 'obj-m := gpio-sim.o\ngpio-sim-y := gpio-sim-driver.o irq_sim.o\n' > "$work/build/Kbuild"
make -C "$headers" M="$work/build" modules >> "$work/build.log" 2>&1 \
  || cannot "the module build failed (see $work/build.log)"
cp "$work/build/gpio-sim.ko" "$module"
echo "$stamp" > "$work/built-from"
echo "$module"
