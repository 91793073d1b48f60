/* The guest's view of a GPIO chip's lines, for the kernel test: the line
 * info the kernel's GPIO character device gives, as it is and as it changes
 * while a command runs, and a program that holds lines.
 *
 *   gpio_lines info CHIP                     a line per line: STATE OFFSET DIRECTION BIAS CONSUMER
 *   gpio_lines watch CHIP EVENTS COMMAND...  runs COMMAND and writes to EVENTS a line per
 *                                            request or release of any line while it ran
 *                                            (requested/released OFFSET DIRECTION BIAS CONSUMER,
 *                                            the line as it was just then); exits as COMMAND did
 *   gpio_lines hold CHIP CONSUMER OFFSET...  requests the lines as inputs until killed
 *
 * STATE is used or free, DIRECTION input or output, BIAS pull-up, pull-down,
 * disabled or as-is, and CONSUMER "-" for none.
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/gpio.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

static int fail(const char* what) {
  fprintf(stderr, "gpio_lines: %s: %s\n", what, strerror(errno));
  return 1;
}

static const char* biasOf(__u64 flags) {
  if (flags & GPIO_V2_LINE_FLAG_BIAS_PULL_UP) return "pull-up";
  if (flags & GPIO_V2_LINE_FLAG_BIAS_PULL_DOWN) return "pull-down";
  if (flags & GPIO_V2_LINE_FLAG_BIAS_DISABLED) return "disabled";
  return "as-is";
}

static void printLine(FILE* out, const char* state, const struct gpio_v2_line_info* info) {
  fprintf(out, "%s %u %s %s %s\n", state, info->offset, info->flags & GPIO_V2_LINE_FLAG_OUTPUT ? "output" : "input",
          biasOf(info->flags), info->consumer[0] ? info->consumer : "-");
}

static int lineCount(int chip) {
  struct gpiochip_info info;
  memset(&info, 0, sizeof info);
  if (ioctl(chip, GPIO_GET_CHIPINFO_IOCTL, &info) != 0) return -1;
  return (int)info.lines;
}

/* The line's info, by GPIO_V2_GET_LINEINFO_IOCTL or ..._WATCH_IOCTL. */
static int lineInfo(int chip, unsigned long request, int offset, struct gpio_v2_line_info* line) {
  memset(line, 0, sizeof *line);
  line->offset = (__u32)offset;
  return ioctl(chip, request, line);
}

static int info(int chip) {
  int lines = lineCount(chip);
  if (lines < 0) return fail("GPIO_GET_CHIPINFO_IOCTL");
  for (int offset = 0; offset < lines; ++offset) {
    struct gpio_v2_line_info line;
    if (lineInfo(chip, GPIO_V2_GET_LINEINFO_IOCTL, offset, &line) != 0) return fail("GPIO_V2_GET_LINEINFO_IOCTL");
    printLine(stdout, line.flags & GPIO_V2_LINE_FLAG_USED ? "used" : "free", &line);
  }
  return 0;
}

/* Writes out the next change the kernel has queued; 0 when there is none. */
static int drainChanges(int chip, FILE* events) {
  struct pollfd ready = {chip, POLLIN, 0};
  if (poll(&ready, 1, 0) <= 0) return 0;
  struct gpio_v2_line_info_changed change;
  if (read(chip, &change, sizeof change) != (ssize_t)sizeof change) return 0;
  if (change.event_type == GPIO_V2_LINE_CHANGED_REQUESTED) printLine(events, "requested", &change.info);
  if (change.event_type == GPIO_V2_LINE_CHANGED_RELEASED) printLine(events, "released", &change.info);
  return 1;
}

static int watch(int chip, const char* eventsPath, char** command) {
  int lines = lineCount(chip);
  if (lines < 0) return fail("GPIO_GET_CHIPINFO_IOCTL");
  for (int offset = 0; offset < lines; ++offset) {
    struct gpio_v2_line_info line;
    if (lineInfo(chip, GPIO_V2_GET_LINEINFO_WATCH_IOCTL, offset, &line) != 0)
      return fail("GPIO_V2_GET_LINEINFO_WATCH_IOCTL");
  }
  FILE* events = fopen(eventsPath, "w");
  if (!events) return fail(eventsPath);
  pid_t child = fork();
  if (child < 0) return fail("fork");
  if (child == 0) {
    execvp(command[0], command);
    fail(command[0]);
    _exit(127);
  }
  /* The kernel keeps only a few dozen changes: they are taken as they come. */
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    struct pollfd ready = {chip, POLLIN, 0};
    poll(&ready, 1, 10);
    while (drainChanges(chip, events)) {
    }
  }
  while (drainChanges(chip, events)) {
  }
  fclose(events);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

static int hold(int chip, const char* consumer, int count, char** offsets) {
  struct gpio_v2_line_request request;
  memset(&request, 0, sizeof request);
  if (count < 1 || count > GPIO_V2_LINES_MAX) {
    fprintf(stderr, "gpio_lines: hold takes 1 to %d offsets\n", GPIO_V2_LINES_MAX);
    return 2;
  }
  for (int i = 0; i < count; ++i) request.offsets[i] = (__u32)strtoul(offsets[i], NULL, 10);
  request.num_lines = (__u32)count;
  request.config.flags = GPIO_V2_LINE_FLAG_INPUT;
  strncpy(request.consumer, consumer, sizeof request.consumer - 1);
  if (ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &request) != 0) return fail("GPIO_V2_GET_LINE_IOCTL");
  printf("holding\n");
  fflush(stdout);
  for (;;) pause();
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: gpio_lines info CHIP | watch CHIP EVENTS COMMAND... | hold CHIP CONSUMER OFFSET...\n");
    return 2;
  }
  int chip = open(argv[2], O_RDWR | O_CLOEXEC);
  if (chip < 0) return fail(argv[2]);
  if (strcmp(argv[1], "info") == 0) return info(chip);
  if (strcmp(argv[1], "watch") == 0 && argc > 4) return watch(chip, argv[3], argv + 4);
  if (strcmp(argv[1], "hold") == 0 && argc > 4) return hold(chip, argv[3], argc - 4, argv + 4);
  fprintf(stderr, "gpio_lines: unknown command %s\n", argv[1]);
  return 2;
}
