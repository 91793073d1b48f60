#include "host/key_script.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <string_view>
#include <vector>

using host::ScriptItem;

namespace {

// Every item of a script held in memory. Throws KeyScriptError.
std::vector<ScriptItem> parseKeyScript(std::string_view text) {
  std::vector<ScriptItem> items;
  host::KeyScriptReader script(text);
  while (auto item = script.next()) items.push_back(std::move(*item));
  return items;
}

std::vector<std::uint8_t> bytesOf(std::string_view script) {
  std::vector<std::uint8_t> bytes;
  for (const ScriptItem& item : parseKeyScript(script))
    if (!item.isShot) bytes.push_back(item.byte);
  return bytes;
}

}  // namespace

TEST(KeyScript, TokensGiveTheirBytes) {
  struct Case {
    const char* script;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"aZ 9", {'a', 'Z', ' ', '9'}},
      {"a\r\nb\nc", {'a', 'b', 'c'}},
      {"<Enter><ESC><bksp><Tab>", {13, 27, 8, 9}},
      {"<Up><Down><Left><Right>", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"<PgUp><PgDn><Home><End><Ins><Del>", {0, 73, 0, 81, 0, 71, 0, 79, 0, 82, 0, 83}},
      {"<F1><F10><F11><F12>", {0, 59, 0, 68, 0, 133, 0, 134}},
      {"<#0><#255><#26>", {0, 255, 26}},
      {"<#0255><#000><#0000000013>", {255, 0, 13}},
      {"<lt>x>", {'<', 'x', '>'}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytesOf(c.script), c.bytes) << c.script;
}

TEST(KeyScript, ShotsStandBetweenKeys) {
  const auto items = parseKeyScript("a<shot first>b<SHOT Two>");
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1], (ScriptItem{true, 0, "first"}));
  EXPECT_EQ(items[3], (ScriptItem{true, 0, "Two"}));
}

TEST(KeyScript, UnknownOrBrokenTokensAreErrors) {
  for (const char* script :
       {"<Foo>", "<#256>", "<#00256>", "<#99999999999999999999>", "<#>", "<#1a>", "<#-1>", "<Enter", "<>", "<shot>",
        "<shot ../x>", "<shot a/b>", "<shot /x>", "<shot ..>", "<shot .>"})
    EXPECT_THROW(parseKeyScript(script), host::KeyScriptError) << script;
}

namespace {

// The items of a script read from a file in blocks of blockSize bytes.
std::vector<ScriptItem> itemsReadInBlocks(std::string_view script, std::size_t blockSize) {
  const int fd = ::memfd_create("key-script", MFD_CLOEXEC);
  EXPECT_EQ(::write(fd, script.data(), script.size()), static_cast<ssize_t>(script.size()));
  ::lseek(fd, 0, SEEK_SET);
  host::KeyScriptReader reader(fd, true, "test script", blockSize);
  std::vector<ScriptItem> items;
  while (auto item = reader.next()) items.push_back(std::move(*item));
  return items;
}

}  // namespace

// Read block by block, a token split over blocks reads as a whole one.
TEST(KeyScript, BlocksOfAnySizeGiveTheSameItems) {
  const std::string script = "ab<Enter>\r\n<shot one><Left><#0013><lt><F12>z";
  const std::vector<ScriptItem> whole = parseKeyScript(script);
  ASSERT_EQ(whole.size(), 11u);
  for (std::size_t blockSize = 1; blockSize <= script.size() + 1; ++blockSize)
    EXPECT_EQ(itemsReadInBlocks(script, blockSize), whole) << blockSize;
}

// A token is held whole only up to the longest one there can be; leading
// zeros of a byte token do not count.
TEST(KeyScript, TokensAreBoundedButLeadingZerosAreNot) {
  EXPECT_EQ(bytesOf("<#" + std::string(100'000, '0') + "13>"), std::vector<std::uint8_t>{13});
  const std::string longest(host::kMaxKeyTokenLength - 5, 'n');
  EXPECT_EQ(parseKeyScript("<shot " + longest + ">"), (std::vector<ScriptItem>{{true, 0, longest}}));
  EXPECT_THROW(parseKeyScript("<shot " + longest + "n>"), host::KeyScriptError);
  EXPECT_THROW(itemsReadInBlocks("<" + std::string(1'000'000, 'x'), 4096), host::KeyScriptError);
}

// A script in a file is checked whole before it is used, and then read from
// where it began; what comes before a bad token is not delivered.
TEST(KeyScript, AFileIsCheckedWholeFirst) {
  const std::string path = ::testing::TempDir() + "/key_script_test_" + std::to_string(::getpid());
  const auto write = [&](std::string_view text) { std::ofstream(path, std::ios::binary) << text; };
  write("ab<Down>");
  host::KeyScriptReader good = host::openKeyScript(path);
  EXPECT_EQ(good.next(), (ScriptItem{false, 'a', {}}));
  write(std::string(200'000, 'a') + "<Nope>");
  try {
    host::openKeyScript(path);
    ADD_FAILURE() << "a bad script was opened";
  } catch (const host::KeyScriptError& error) {
    EXPECT_STREQ(error.what(), "unknown key token <Nope>");
  }
  ::unlink(path.c_str());
  EXPECT_THROW(host::openKeyScript(path), host::KeyScriptError);
  EXPECT_THROW(host::openKeyScript(::testing::TempDir()), host::KeyScriptError);  // a directory
}
