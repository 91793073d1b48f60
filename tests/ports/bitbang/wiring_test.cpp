// Wiring tables and the --pins text, on a device with pins P0..P7 of which
// P7 is input only.
#include <gtest/gtest.h>

#include <charconv>

#include "ports/bitbang/wiring.h"

namespace {

using ports::Line;

const ports::PinSet kPins{
    [](std::string_view name) -> std::optional<int> {
      int pin = -1;
      if (name.size() != 2 || (name[0] != 'P' && name[0] != 'p')) return std::nullopt;
      std::from_chars(name.data() + 1, name.data() + 2, pin);
      if (pin < 0 || pin > 7) return std::nullopt;
      return pin;
    },
    [](int pin) { return "P" + std::to_string(pin); },
    [](int pin) { return pin < 7; },
    [](int) { return true; },
};

constexpr ports::Wiring kOneSocket{
    {{{0, 3, 5, ports::kNotWired, 7},
      {ports::kNotWired, ports::kNotWired, ports::kNotWired, ports::kNotWired, ports::kNotWired}}}};

TEST(Wiring, PinsTextChangesTheNamedLinesOnly) {
  const ports::Wiring wiring = ports::applyPins(kOneSocket, " ORG1=p4 , clk1=P2", kPins);
  EXPECT_EQ(wiring.pin(0, Line::Org), 4);
  EXPECT_EQ(wiring.pin(0, Line::Clk), 2);
  EXPECT_EQ(wiring.pin(0, Line::Cs), 0);
  EXPECT_EQ(ports::describeWiring(wiring, kPins),
            "socket 1: CS P0, CLK P2, DI P5, DO P7, ORG P4\nsocket 2: not wired\n");
}

TEST(Wiring, AnUnwiredOrgIsSaid) {
  EXPECT_EQ(ports::describeWiring(kOneSocket, kPins),
            "socket 1: CS P0, CLK P3, DI P5, DO P7, ORG not wired (the board fixes the organisation)\n"
            "socket 2: not wired\n");
}

TEST(Wiring, BadPinsTextsAreRefusedNamingTheItem) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"cs1", "\"cs1\" is not NAME=PIN (for example cs1=D0)"},
      {"cs3=P1", "\"cs3\" names no line; the lines are cs1 clk1 di1 org1 do1 cs2 clk2 di2 org2 do2"},
      {"cs1=Q1", "\"Q1\" is no pin of this device"},
      {"org1=P3", "pin P3 carries both clk1 and org1; give each line a pin of its own"},
      {"do1=P0", "pin P0 carries both cs1 and do1; give each line a pin of its own"},
      {"do1=P6,cs1=P7", "pin P7 cannot be an output, as cs1 needs"},
      {"di1=none", "socket 1 needs all of cs1, clk1, di1 and do1, or none of them"},
      {"cs2=P1", "socket 2 needs all of cs2, clk2, di2 and do2, or none of them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ports::applyPins(kOneSocket, c.text, kPins);
      ADD_FAILURE() << "accepted";
    } catch (const ports::WiringError& error) {
      EXPECT_STREQ(error.what(), c.reason);
    }
  }
}

TEST(Wiring, ASecondSocketCanBeWiredOrLeftOut) {
  const ports::Wiring both = ports::applyPins(kOneSocket, "cs2=P1,clk2=P2,di2=P4,do2=P6", kPins);
  EXPECT_TRUE(both.wired(1, Line::Do));
  const ports::Wiring none = ports::applyPins(both, "cs2=none,clk2=none,di2=none,do2=none", kPins);
  EXPECT_FALSE(none.wired(1, Line::Cs));
}

}  // namespace
