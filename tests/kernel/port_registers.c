/* The guest's view of its parallel port, for the kernel test: the data and
 * control registers as the hardware holds them (through /dev/port, which
 * claims nothing and so changes nothing), and a program that holds the port.
 *
 *   port_registers show             data=0xNN control=0xNN
 *   port_registers set-data 0xNN    writes the data register
 *   port_registers claim DEVICE     control=0xNN as a fresh ppdev claim leaves it
 *   port_registers hold DEVICE      claims the port exclusively until killed
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

enum { kDataRegister = 0x378, kControlRegister = 0x37a };

static int fail(const char* what) {
  fprintf(stderr, "port_registers: %s: %s\n", what, strerror(errno));
  return 1;
}

static int openPorts(void) { return open("/dev/port", O_RDWR | O_CLOEXEC); }

static int show(void) {
  unsigned char data = 0, control = 0;
  int fd = openPorts();
  if (fd < 0) return fail("/dev/port");
  if (pread(fd, &data, 1, kDataRegister) != 1 || pread(fd, &control, 1, kControlRegister) != 1)
    return fail("read /dev/port");
  printf("data=0x%02x control=0x%02x\n", data, control);
  return 0;
}

static int setData(const char* text) {
  unsigned char data = (unsigned char)strtoul(text, NULL, 0);
  int fd = openPorts();
  if (fd < 0) return fail("/dev/port");
  if (pwrite(fd, &data, 1, kDataRegister) != 1) return fail("write /dev/port");
  return 0;
}

static int claim(const char* device, int exclusive) {
  int fd = open(device, O_RDWR | O_CLOEXEC);
  if (fd < 0) return fail(device);
  if (exclusive && ioctl(fd, PPEXCL) != 0) return fail("PPEXCL");
  if (ioctl(fd, PPCLAIM) != 0) return fail("PPCLAIM");
  if (exclusive) {
    printf("holding %s\n", device);
    fflush(stdout);
    for (;;) pause();
  }
  unsigned char control = 0;
  if (ioctl(fd, PPRCONTROL, &control) != 0) return fail("PPRCONTROL");
  printf("control=0x%02x\n", control);
  ioctl(fd, PPRELEASE);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "show") == 0) return show();
  if (argc == 3 && strcmp(argv[1], "set-data") == 0) return setData(argv[2]);
  if (argc == 3 && strcmp(argv[1], "claim") == 0) return claim(argv[2], 0);
  if (argc == 3 && strcmp(argv[1], "hold") == 0) return claim(argv[2], 1);
  fprintf(stderr, "usage: port_registers show | set-data VALUE | claim DEVICE | hold DEVICE\n");
  return 2;
}
