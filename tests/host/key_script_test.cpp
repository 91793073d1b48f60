#include "host/key_script.h"

#include <gtest/gtest.h>

using host::parseKeyScript;
using host::ScriptItem;

namespace {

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
       {"<Foo>", "<#256>", "<#00256>", "<#99999999999999999999>", "<#>", "<#1a>", "<#-1>", "<Enter", "<>", "<shot>"})
    EXPECT_THROW(parseKeyScript(script), host::KeyScriptError) << script;
}
