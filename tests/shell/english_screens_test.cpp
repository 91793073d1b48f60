// The messages and replies of the screens in English, those the pictures of
// docs/screens/en do not show: the file screens' message boxes, the
// console's replies and error, a converter's "Error" and the save's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image/save_chip.h"
#include "platform/graphics.h"
#include "platform/translation.h"
#include "support/in_process_tools.h"
#include "support/program_run.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

struct Shown {
  int x, y;
  const char* text;
  std::uint8_t colour, background;
};

struct Case {
  const char* what;
  std::function<void(const WorkArea&)> prepare;
  const char* keys;  // the screen is looked at when they run out
  std::vector<Shown> shown;
};

const std::string kEnglishCatalogue = std::string(PROG93_BUILT_LOCALE_DIR) + "/en/LC_MESSAGES/prog93.mo";

}  // namespace

TEST(EnglishScreens, MessagesAndRepliesAreEnglish) {
  const auto nothing = [](const WorkArea&) {};
  const Case cases[] = {
      {"no data file",
       nothing,
       "<Down><Enter>",
       {{85, 85, "No file was found in the", kYellow, kBlue}, {85, 95, "working directory!", kYellow, kBlue}}},
      {"a file with a bad header",
       [](const WorkArea& area) { area.writeFile("data/BAD.tvk", "0009\r\n0001\r\n"); },
       "<Down><Enter><Enter>",
       {{85, 85, "Invalid file format!", kYellow, kBlue}, {85, 95, "Nothing was loaded.", kYellow, kBlue}}},
      {"more than 100 files",
       [](const WorkArea& area) {
         for (int n = 1; n <= 101; ++n)
           area.writeFile("data/F" + std::to_string(1000 + n) + ".tvk", "0001\r\n0001\r\n");
       },
       "<Down><Enter>",
       {{85, 85, "More than 100 files in the working directory!", kWhite, kBlue},
        {85, 95, "Only the first 100 are listed.", kWhite, kBlue}}},
      {"the console's error and READ ALL",
       nothing,
       "<Enter>BOGUS<Enter>READ ALL<Enter><Esc>",
       {{65, 115, "BOGUS", kWhite, kBlue},
        {168, 115, " - error", kLightRed, kBlue},
        {168, 125, " - read whole memory", kLightRed, kBlue}}},
      {"the console's READ and WRITE",
       nothing,
       "<Enter>EWEN<Enter>WRITE 10.5A<Enter>READ 10<Enter>ERASE 10<Enter>",
       {{168, 125, " - address 10 gets 5A", kLightRed, kBlue},
        {168, 135, " - address 10 holds 5A", kLightRed, kBlue},
        {168, 145, " - erased address 10", kLightRed, kBlue}}},
      {"an empty converter input",
       nothing,
       "<Down><Down><Down><Down><Down><Enter><Enter>",
       {{85, 115, "Binary number to decimal.", kYellow, kBlue}, {205, 185, "Error", kBlack, kLightGrey}}},
      {"the file sub-menu in socket 2",
       nothing,
       "<Down><Down><Enter>NEW<Enter><Up><Enter><Enter><Up>",
       {{95, 95, "View the whole memory", kYellow, kBlue},
        {95, 115, "Program the chip", kYellow, kBlue},
        {95, 135, "Socket 1", kWhite, kRed}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkArea area;
    c.prepare(area);
    const BinaryRun run = runBinary(area, c.keys, {"--lang", "en"});
    ASSERT_EQ(run.exitCode, 3) << run.err;
    for (const Shown& s : c.shown)
      EXPECT_TRUE(cellsShow(run.screen, s.x, s.y, s.text, s.colour, s.background)) << s.text;
  }
}

// The save's result stays for its fixed time only: looked at while shown.
TEST(EnglishScreens, TheSavesResult) {
  platform::useCatalogue(platform::MessageCatalogue::read(kEnglishCatalogue));
  struct CzechAgainAfterwards {
    ~CzechAgainAfterwards() { platform::useCatalogue({}); }
  } czechAfterwards;
  const std::pair<const char*, const char*> cases[] = {{"NEW<Enter>", "File was saved!"},
                                                       {"<Esc>", "File was not saved!"}};
  for (const auto& [keys, message] : cases) {
    SCOPED_TRACE(message);
    SimSession session(simOptions(), keys);
    ScopedCurrentDirectory inArea(session.area().root());
    ScreenAtDelays screens;
    InteractiveRun interactive(session.adapter());
    saveChipToFile(interactive);
    ASSERT_EQ(screens.snapshots().size(), 1u);
    EXPECT_TRUE(cellsShow(screens.snapshots().back().screen, 115, 165, message, kYellow, kBlue));
  }
}
