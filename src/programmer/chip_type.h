// The chip types of the geometry table and the two organisations, each a type
// of its own, and the four chip types the screens and the .tvk data file know
// as a type the others cannot be passed for.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

// Numbered as the .tvk data file and the screens number the first four.
enum class ChipType : std::uint8_t { k93C46 = 1, k93C56, k93C57, k93C66, k93C06, k93C76, k93C86 };
constexpr int kChipTypeCount = 7;
// Chip types 1..4 are the screens' and the data file's.
constexpr int kScreenChipTypeCount = 4;

// 8-bit words (ORG low) is mode 1, 16-bit words (ORG high) mode 2.
enum class Organisation : std::uint8_t { Words8 = 1, Words16 = 2 };
constexpr int kModeCount = 2;

constexpr int chipTypeNumber(ChipType type) { return static_cast<int>(type); }
constexpr int modeNumber(Organisation mode) { return static_cast<int>(mode); }
// 8 or 16, as --org gives an organisation.
constexpr int wordBits(Organisation mode) { return mode == Organisation::Words16 ? 16 : 8; }
// The chip type numbered 1..kChipTypeCount; nothing for another number.
constexpr std::optional<ChipType> chipTypeOfNumber(int number) {
  if (number < 1 || number > kChipTypeCount) return std::nullopt;
  return static_cast<ChipType>(number);
}
// The organisation of mode 1 or 2; nothing for another number.
constexpr std::optional<Organisation> organisationOfNumber(int number) {
  if (number < 1 || number > kModeCount) return std::nullopt;
  return static_cast<Organisation>(number);
}

// One of the 93C46, 93C56, 93C57 and 93C66. It converts to its ChipType; a
// ChipType becomes one only through of(), which refuses the other three.
class ScreenChipType {
 public:
  static const ScreenChipType k93C46, k93C56, k93C57, k93C66;

  constexpr ScreenChipType() = default;  // the 93C46
  static constexpr std::optional<ScreenChipType> of(ChipType type) {
    if (chipTypeNumber(type) > kScreenChipTypeCount) return std::nullopt;
    return ScreenChipType(type);
  }
  static constexpr std::optional<ScreenChipType> ofNumber(int number) {
    const std::optional<ChipType> type = chipTypeOfNumber(number);
    return type ? of(*type) : std::nullopt;
  }
  constexpr operator ChipType() const { return type_; }
  // The next of the four by number, the 93C46 after the 93C66.
  constexpr ScreenChipType next() const {
    return ScreenChipType(static_cast<ChipType>(chipTypeNumber(type_) % kScreenChipTypeCount + 1));
  }
  friend constexpr bool operator==(ScreenChipType, ScreenChipType) = default;

 private:
  constexpr explicit ScreenChipType(ChipType type) : type_(type) {}
  ChipType type_ = ChipType::k93C46;
};

inline constexpr ScreenChipType ScreenChipType::k93C46{ChipType::k93C46};
inline constexpr ScreenChipType ScreenChipType::k93C56{ChipType::k93C56};
inline constexpr ScreenChipType ScreenChipType::k93C57{ChipType::k93C57};
inline constexpr ScreenChipType ScreenChipType::k93C66{ChipType::k93C66};
// The four in the order of their numbers.
inline constexpr std::array<ScreenChipType, kScreenChipTypeCount> kScreenChipTypes = {
    ScreenChipType::k93C46, ScreenChipType::k93C56, ScreenChipType::k93C57, ScreenChipType::k93C66};
