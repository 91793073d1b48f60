// Random use of the whole program: thousands of random keys from fixed seeds
// into every screen, each screen left its usual way. After every return to
// the main menu the screen must be the start-up screen (outside the status
// panel and the menu highlight) and the status panel showing settings in
// range; nothing may be
// written outside the working area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/program_exit.h"
#include "ports/port_backend.h"
#include "ports/port_settings.h"
#include "shell/shell.h"
#include "support/program_run.h"
#include "support/screen_assert.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

constexpr int kMenuLeft = 477, kMenuRight = 610;
constexpr int kFailed = 99;  // the exit that stops a run after a failed check
int barTop(int row) { return 105 + 20 * (row - 1); }

// The status panel's three fields each show one of their texts in black. The
// socket's full stop and the mode's first character share the cell at x 275.
bool statusInRange(const platform::Surface& s) {
  const auto oneOf = [&s](int x, std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts)
      if (textAt(s, x, 469, text, platform::colour::kBlack)) return true;
    return false;
  };
  return oneOf(20, {"Pamet typu 93C46", "Pamet typu 93C56", "Pamet typu 93C57", "Pamet typu 93C66"}) &&
         oneOf(155, {"v bloku cislo 1", "v bloku cislo 2"}) && oneOf(275, {"(hexadecimalni rezim).", "."});
}

// Keys a user could press; extended keys are two bytes.
const std::vector<std::vector<std::uint8_t>> kCommonKeys = {
    {0, 72}, {0, 80}, {0, 75}, {0, 77}, {0, 73}, {0, 81}, {0, 71}, {0, 79}, {0, 65}, {13},
    {27},    {8},     {' '},   {'.'},   {','},   {'A'},   {'a'},   {'N'},   {'P'},   {'H'},
    {'Q'},   {'I'},   {'0'},   {'1'},   {'7'},   {'9'},   {'F'},   {'f'},   {'G'},
};
// Whole console lines now and then, so that commands run.
const std::vector<std::string> kConsoleLines = {
    "EWEN\r",     "EWDS\r",     "READ 0\r", "READ 7F\r",  "WRITE 5.AB\r",   "WRITE 1FF.1\r",
    "ERASE 3\r",  "WRAL 55\r",  "ERAL\r",   "READ ALL\r", "DEFINE 93C66\r", "DEFINE 93C46\r",
    "COPY 1.2\r", "COPY ALL\r", "CLS\r",    "WRITE 5\r",
};

// The keyboard of the soak: it sees when the program is back at the main
// menu, checks the screen then, and chooses what to press next.
class SoakHost final : public platform::Display, public platform::Keyboard, public platform::Speaker {
 public:
  SoakHost(unsigned seed, int episodes) : random_(seed), episodesLeft_(episodes) {}

  bool open() override { return true; }
  void close() override {}
  void sound(int) override {}
  void noSound() override {}
  void delay(int) override {}

  std::uint8_t readKey() override {
    if (queue_.empty()) plan();
    const std::uint8_t key = queue_.front();
    queue_.pop_front();
    ++keysPressed_;
    return key;
  }

  int keysPressed() const { return keysPressed_; }
  int menuReturns() const { return menuReturns_; }

 private:
  // Every screen draws left of the menu panel, so the main menu is waiting
  // exactly when that part of the screen is the start-up screen's.
  bool atMainMenu() const { return sameRegion(platform::screen(), startupScreen(), 0, 0, kMenuLeft - 1, 462); }

  void checkMainScreen() {
    ++menuReturns_;
    const platform::Surface& now = platform::screen();
    const platform::Surface& start = startupScreen();
    ASSERT_TRUE(sameRegion(now, start, 0, 0, kMenuLeft - 1, 462));
    ASSERT_TRUE(sameRegion(now, start, kMenuRight + 1, 0, 639, 462));
    ASSERT_TRUE(sameRegion(now, start, kMenuLeft, 0, kMenuRight, barTop(1) - 1));
    for (int row = 2; row <= 10; ++row)
      if (row != row_) {
        ASSERT_TRUE(sameRegion(now, start, kMenuLeft, barTop(row), kMenuRight, barTop(row) + 15)) << row;
      }
    ASSERT_TRUE(filled(now, kMenuLeft, barTop(row_), kMenuLeft + 12, barTop(row_) + 15, platform::colour::kRed));
    ASSERT_TRUE(statusInRange(now));
    ASSERT_EQ(now.color(), platform::colour::kWhite);
  }

  void press(const std::vector<std::uint8_t>& bytes) { queue_.insert(queue_.end(), bytes.begin(), bytes.end()); }
  void type(const std::string& text) { queue_.insert(queue_.end(), text.begin(), text.end()); }

  void goToRow(int row) {
    while (row_ != row) {
      press({0, 80});
      row_ = row_ % 10 + 1;
    }
  }

  void plan() {
    if (atMainMenu()) {
      checkMainScreen();
      if (::testing::Test::HasFatalFailure()) platform::endProgram(kFailed);
      if (--episodesLeft_ <= 0) {
        goToRow(10);
        press({13});
        return;
      }
      goToRow(std::uniform_int_distribution<int>(1, 9)(random_));
      press({13});
      keysInScreen_ = 0;
      budget_ = std::uniform_int_distribution<int>(0, 60)(random_);
      escapeStep_ = 0;
      return;
    }
    if (keysInScreen_++ < budget_) {
      pressRandomKey();
      return;
    }
    pressWayOut();
  }

  void pressRandomKey() {
    const int pick = std::uniform_int_distribution<int>(0, 99)(random_);
    if (row_ == 1 && pick < 15) {
      type(kConsoleLines[std::uniform_int_distribution<std::size_t>(0, kConsoleLines.size() - 1)(random_)]);
    } else if (pick < 95) {
      press(kCommonKeys[std::uniform_int_distribution<std::size_t>(0, kCommonKeys.size() - 1)(random_)]);
    } else {
      press({static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 255)(random_))});
    }
  }

  // The usual way out of the screen of the row, repeated until the menu is
  // back; a dangling extended-key byte only swallows one step of it.
  void pressWayOut() {
    static const std::vector<std::vector<std::uint8_t>> kConsoleOut = {{27}, {13}, {'E'}, {'N'}, {'D'}, {13}};
    static const std::vector<std::vector<std::uint8_t>> kConverterOut = {
        {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {8}, {27}, {27}};
    static const std::vector<std::vector<std::uint8_t>> kEscOut = {{27}};
    const auto& way = row_ == 1 ? kConsoleOut : (row_ >= 5 && row_ <= 8) ? kConverterOut : kEscOut;
    press(way[escapeStep_++ % way.size()]);
    if (escapeStep_ > 2000) {
      ADD_FAILURE() << "the screen of row " << row_ << " does not let the user out";
      platform::endProgram(kFailed);
    }
  }

  std::mt19937 random_;
  int episodesLeft_;
  std::deque<std::uint8_t> queue_;
  int row_ = 1;
  int keysInScreen_ = 0;
  int budget_ = 0;
  std::size_t escapeStep_ = 0;
  int keysPressed_ = 0;
  int menuReturns_ = 0;
};

std::vector<std::string> filesBelow(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) names.push_back(entry.path().string());
  return names;
}

const char kWord46[] = "0001\r\n0001\r\n";

void prepareDataFiles(const WorkArea& area) {
  std::string words;
  for (int i = 0; i < 128; ++i) words += (i % 20 == 0 && i ? "\r\n" : "") + std::string("00A5");
  area.writeFile("data/chip46.tvk", std::string(kWord46) + words);
  area.writeFile("data/WIDE66_WITH_A_LONG_NAME.TVK", "0004\r\n0002\r\n" + words);
  area.writeFile("data/broken.tvk", "x1\r\n0001\r\n0000");
  area.writeFile("data/short.tvk", "0002\r\n0001\r\n00010002");
}

class RandomKeys : public ::testing::TestWithParam<unsigned> {};

}  // namespace

TEST_P(RandomKeys, EveryScreenComesBackToTheMainMenuIntact) {
  WorkArea area;
  prepareDataFiles(area);
  // HOME and the state directory point into the area, so that a write to a
  // default location would show up there.
  const std::string home = area.path("home");
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/state").c_str(), 1);
  const std::vector<std::string> before = filesBelow(home);
  (void)startupScreen();  // taken before the soak changes the current directory

  ports::PortSettings options;
  options.sim.dir = area.simDir();
  options.sim.writeMicros = 20;
  platform::SteadyClock clock;
  ports::PortBackend backend(options, clock);
  SoakHost soak(GetParam(), 120);
  const platform::Host saved = platform::installedHost();
  platform::installHost({&soak, &soak, &soak, &clock, &backend.port()});
  const fs::path here = fs::current_path();
  fs::current_path(area.root());
  int exitCode = -1;
  try {
    Microwire adapter(backend.port(), clock);
    runProgram(adapter);
  } catch (const platform::ProgramExit& exit) {
    exitCode = exit.code;
  }
  fs::current_path(here);
  platform::installHost(saved);

  EXPECT_EQ(exitCode, 0) << "seed " << GetParam();
  EXPECT_GE(soak.menuReturns(), 120);
  EXPECT_GT(soak.keysPressed(), 2000);
  EXPECT_EQ(filesBelow(home), before);
  for (const std::string& name : filesBelow(area.root()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "left behind: " << name;
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::Values(1u, 2u, 3u, 1993u));
