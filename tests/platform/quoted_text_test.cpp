#include "platform/quoted_text.h"

#include <gtest/gtest.h>

#include <string>

// As GNU ls and coreutils quote names: bare where nothing needs quoting,
// single quotes for shell characters, $'...' for what a terminal would act on.
TEST(QuotedText, ShowsEveryByteOnOneLineAsTheShellReadsIt) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {"image.bin", "image.bin"},
      {"data/chip-1_a.tvk", "data/chip-1_a.tvk"},
      {"my chip.bin", "'my chip.bin'"},
      {"", "''"},
      {"it's", "'it'\\''s'"},
      {"a\nb.bin", "'a'$'\\n''b.bin'"},
      {"\xff.bin", "$'\\377''.bin'"},
      {"\x1b[31mred", "$'\\033''[31mred'"},
      {std::string("a\0b", 3), "'a'$'\\000''b'"},
      {"\t", "$'\\t'"},
      {"\xc2\x9b"
       "2J",
       "$'\\302\\233''2J'"},                   // C1 CSI, a control in UTF-8
      {"caf\xc3\xa9.bin", "caf\xc3\xa9.bin"},  // UTF-8 as it is
      {"\xe2\x82", "$'\\342\\202'"},           // a sequence cut short
      {"\xed\xa0\x80", "$'\\355\\240\\200'"},  // a surrogate
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::quotedText(c.text), c.shown) << c.shown;
    EXPECT_EQ(platform::quotedText(c.text).find_first_of("\n\r\x1b"), std::string::npos) << c.shown;
  }
}

TEST(QuotedText, AWholeMessageKeepsItsTextAndShowsOnlyWhatATerminalWouldActOn) {
  EXPECT_EQ(platform::visibleText("prog93: write: cannot read 'a'$'\\n''b': No such file"),
            "prog93: write: cannot read 'a'$'\\n''b': No such file");
  EXPECT_EQ(platform::visibleText("bad token <\x1b[2J>\nnext \xff"), "bad token <\\033[2J>\\nnext \\377");
  EXPECT_EQ(platform::visibleText(std::string("a\0b", 3)), "a\\000b");
}
