// The memory viewer, called in this process as its callers do, on images
// loaded from data files and read from a simulated chip.
#include "screen_common/viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "datafile/memory_image.h"
#include "platform/graphics.h"
#include "programmer/chip_geometry.h"
#include "support/in_process_tools.h"
#include "support/screen_assert.h"
#include "support/sim_session.h"

using namespace testsupport;
using namespace platform::colour;

namespace {

std::string hexWord(int word) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", word);
  return text;
}

// A data file whose word n is the text of n + offset, in hex.
std::string dataFile(int words, int offset = 0) {
  std::string file = "0001\r\n0001\r\n";
  for (int n = 0; n < words; ++n) file += hexWord(n + offset);
  return file;
}

int cellLeft(int column) { return 55 + 55 * column; }
int cellTop(int pageRow) { return 95 + 25 * pageRow; }

// A yellow cell with its top-left corner at (left,top) holding text in black.
::testing::AssertionResult cellShows(const platform::Surface& s, int left, int top, const std::string& text) {
  if (auto r = filled(s, left, top, left + 43, top + 6, kYellow); !r) return r;
  if (auto r = filled(s, left, top, left + 6, top + 20, kYellow); !r) return r;
  return cellsShow(s, left + 7, top + 7, text, kBlack, kYellow);
}

// The page shows `cells` cells from `firstAddress`, the first `texts` of
// them holding hexWord(address + offset) in black on yellow and the rest
// empty, with the column headers and the row labels in white, and blue panel
// where no cell is.
::testing::AssertionResult pageShows(const platform::Surface& s, int firstAddress, int cells, int texts,
                                     int offset = 0) {
  for (int column = 0; column < 10; ++column)
    if (auto r = textAt(s, cellLeft(column) + 7, 81, "000" + std::to_string(column), kWhite); !r) return r;
  for (int i = 0; i < 130; ++i) {
    const int pageRow = i / 10, column = i % 10;
    const int left = cellLeft(column), top = cellTop(pageRow);
    if (column == 0) {
      auto label = i < cells ? cellsShow(s, 15, top + 7, hexWord(firstAddress + i), kWhite, kBlue)
                             : filled(s, 15, top + 7, 46, top + 14, kBlue);
      if (!label) return label << " (label, row " << pageRow << ")";
    }
    auto cell = i >= cells   ? filled(s, left, top, left + 43, top + 20, kBlue)
                : i >= texts ? filled(s, left, top, left + 43, top + 20, kYellow)
                             : cellShows(s, left, top, hexWord(firstAddress + i + offset));
    if (!cell) return cell << " (cell " << i << ")";
  }
  return ::testing::AssertionSuccess();
}

// A session with the data file data/IMAGE.tvk and the current chip type and mode.
struct ViewerRun {
  ViewerRun(ScreenChipType chipType, Organisation mode, const std::string& file, const std::string& keys)
      : session(simOptions(), keys), chip{chipType, 1, mode} {
    session.area().writeFile("data/IMAGE.tvk", file);
  }
  platform::Surface shot(const std::string& name) const {
    return surfaceFromPng(session.area().shotsDir() + "/" + name + ".png");
  }
  SimSession session;
  ScreenChip chip;
  MemoryImage image;
};

}  // namespace

TEST(Viewer, PageTableOfEveryGeometry) {
  struct Case {
    int chipType, mode;  // as the settings dialog numbers them
    int pages;
    PageRows last;  // every earlier page holds 13 full rows
  };
  const Case cases[] = {
      {1, 1, 1, {12, 8}}, {1, 2, 1, {6, 4}},  {2, 1, 2, {12, 6}}, {2, 2, 1, {12, 8}},
      {3, 1, 2, {12, 6}}, {3, 2, 1, {12, 8}}, {4, 1, 4, {12, 2}}, {4, 2, 2, {12, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << chipName(*chipTypeOfNumber(c.chipType)) << " mode " << c.mode);
    const int words = chipGeometry(*chipTypeOfNumber(c.chipType), *organisationOfNumber(c.mode)).lastAddress + 1;
    ASSERT_EQ(pageCount(words), c.pages);
    for (int page = 1; page < c.pages; ++page) {
      EXPECT_EQ(pageRows(words, page).fullRows, 13);
      EXPECT_EQ(pageRows(words, page).partialWords, 0);
    }
    EXPECT_EQ(pageRows(words, c.pages).fullRows, c.last.fullRows);
    EXPECT_EQ(pageRows(words, c.pages).partialWords, c.last.partialWords);
  }
}

TEST(Viewer, OnePageOf93C46InMode1) {
  ViewerRun run(ScreenChipType::k93C46, Organisation::Words8, dataFile(128),
                "<shot page><PgDn><shot down><PgUp><shot up>I Q<Esc>");
  ScopedCurrentDirectory inArea(run.session.area().root());
  platform::fillBackground(0, 17, 640, 460);
  showImage(run.image, run.chip, nullptr, "IMAGE.tvk");
  const platform::Surface page = run.shot("page");
  EXPECT_TRUE(pageShows(page, 0, 128, 128));
  EXPECT_TRUE(textAt(page, 15, 102, "0000", kWhite));
  EXPECT_TRUE(textAt(page, 15, 102 + 25 * 12, "0078", kWhite));
  EXPECT_TRUE(filled(page, 5, 65, 620, 80, kBlue));
  EXPECT_TRUE(filled(page, 621, 70, 625, 435, kBlack));
  EXPECT_TRUE(filled(page, 10, 431, 625, 435, kBlack));
  EXPECT_TRUE(holdsBackground(page, 0, 17, 639, 64));
  EXPECT_TRUE(sameSurface(run.shot("down"), page));
  EXPECT_TRUE(sameSurface(run.shot("up"), page));
  EXPECT_TRUE(sameSurface(platform::screen(), page));
  EXPECT_EQ(platform::screen().color(), kWhite);
}

TEST(Viewer, FourPagesOf93C66InMode1) {
  ViewerRun run(ScreenChipType::k93C66, Organisation::Words8, dataFile(512),
                "<shot p1><PgDn><shot p2><PgDn><shot p3><PgDn><shot p4><PgDn><shot still4>"
                "<PgUp><PgUp><PgUp><shot back1><PgUp>Q<shot q2>I<shot i1><Esc>");
  ScopedCurrentDirectory inArea(run.session.area().root());
  showImage(run.image, run.chip, nullptr, "IMAGE.tvk");
  EXPECT_TRUE(pageShows(run.shot("p1"), 0, 130, 130));
  EXPECT_TRUE(pageShows(run.shot("p2"), 130, 130, 130));  // first label 0082
  EXPECT_TRUE(pageShows(run.shot("p3"), 260, 130, 130));
  const platform::Surface p4 = run.shot("p4");
  EXPECT_TRUE(pageShows(p4, 390, 122, 122));  // the last cell address 511
  EXPECT_TRUE(textAt(p4, 15, 102, "0186", kWhite));
  EXPECT_TRUE(textAt(p4, 15, 102 + 25 * 12, "01FE", kWhite));
  EXPECT_TRUE(textAt(run.shot("p2"), 15, 102, "0082", kWhite));
  EXPECT_TRUE(sameSurface(run.shot("still4"), run.shot("p4")));
  EXPECT_TRUE(sameSurface(run.shot("back1"), run.shot("p1")));
  EXPECT_TRUE(sameSurface(run.shot("q2"), run.shot("p2")));
  EXPECT_TRUE(sameSurface(run.shot("i1"), run.shot("p1")));
}

TEST(Viewer, TheModeDecidesTheLayout) {
  ViewerRun run(ScreenChipType::k93C56, Organisation::Words16, dataFile(128), "<shot page><PgDn><shot still><Esc>");
  ScopedCurrentDirectory inArea(run.session.area().root());
  showImage(run.image, run.chip, nullptr, "IMAGE.tvk");
  EXPECT_TRUE(pageShows(run.shot("page"), 0, 128, 128));
  EXPECT_TRUE(sameSurface(run.shot("still"), run.shot("page")));
}

TEST(Viewer, CellsPastAShortFileAreEmpty) {
  ViewerRun run(ScreenChipType::k93C46, Organisation::Words16, dataFile(5), "<Esc>");
  ScopedCurrentDirectory inArea(run.session.area().root());
  showImage(run.image, run.chip, nullptr, "IMAGE.tvk");
  // 6 rows and 4 cells in a partial row, labelled 0000 to 003C.
  EXPECT_TRUE(pageShows(platform::screen(), 0, 64, 5));
}

TEST(Viewer, ReadsTheChipFirst) {
  WorkArea chips;
  std::string bytes;
  for (int n = 0; n < 64; ++n) bytes += {static_cast<char>(0xAB), static_cast<char>(n)};
  chips.writeFile("sim/socket1.bin", bytes);
  SimSession session(simOptions("93C46,none", chips.simDir()), "<Esc>");
  const ScreenChip chip{ScreenChipType::k93C46, 1, Organisation::Words16};
  MemoryImage image;
  image.setEntry(kImageEntries, "left");
  showImage(image, chip, &session.adapter());
  EXPECT_TRUE(pageShows(platform::screen(), 0, 64, 64, 0xAB00));
  EXPECT_EQ(image.entry(64), "AB3F");
  EXPECT_EQ(image.entry(65), "");
  EXPECT_EQ(image.entry(kImageEntries), "");
}
