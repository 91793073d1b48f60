// The same work for every back-end: one key script through the screens and
// the console, and every batch subcommand on both sockets.
#pragma once

#include <string>
#include <vector>

#include "support/program_run.h"

namespace testsupport {

// The console's instructions on both sockets, COPY ALL, the viewer, saving
// the chip, the settings dialog, then programming socket 2 from the saved
// file and viewing it.
inline constexpr const char* kEveryScreenKeys =
    "<Enter>EWEN<Enter>WRITE 10.5A<Enter>READ 10<Enter>WRAL 33<Enter>READ 7<Enter>ERASE 7<Enter>READ 7<Enter>"
    "DEFINE 93C66<Enter>COPY ALL<Enter>COPY 10.3<Enter>READ ALL<Enter><Esc>EWDS<Enter>END<Enter>"
    "<Down><Down><Enter>ZALOHA<Enter>"
    "<Down><Enter><Down><Enter><Down><Enter><Esc>"
    "<Up><Up><Enter><Enter><Down><Enter><Up><Enter><Esc><Esc>"
    "<Up><Enter>EWEN<Enter>ERAL<Enter>READ 1FF<Enter>EWDS<Enter>END<Enter><shot end>";

// Batch subcommands with their files in the area: read, write (with its
// verify), verify, erase and blank, in both organisations and on both sockets.
inline std::vector<std::vector<std::string>> everyBatchCommand(const WorkArea& area) {
  std::string bytes;
  for (int i = 0; i < 512; ++i) bytes += static_cast<char>(i * 37 + 11);
  area.writeFile("data/image.bin", bytes);
  area.writeFile("data/image46.bin", bytes.substr(0, 128));
  const std::string image = area.path("data/image.bin");
  return {
      {"blank", "--chip", "93C46", "--org", "8", "--socket", "1"},
      {"write", "--chip", "93C66", "--org", "8", "--socket", "2", image},
      {"read", "--chip", "93C66", "--org", "16", "--socket", "2", area.path("data/back.tvk")},
      {"verify", "--chip", "93C66", "--org", "8", "--socket", "2", image},
      {"write", "--chip", "93C46", "--org", "16", "--socket", "1", area.path("data/image46.bin")},
      {"erase", "--chip", "93C66", "--org", "16", "--socket", "2"},
      {"blank", "--chip", "93C66", "--org", "8", "--socket", "2"},
      {"read", "--chip", "93C46", "--org", "8", "--socket", "1", area.path("data/s1.bin")},
  };
}

}  // namespace testsupport
