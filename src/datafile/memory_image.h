// The in-memory image of a chip: 512 texts of at most four characters, entry
// n for address n - 1, and the data-file format's shared rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

constexpr int kImageEntries = 512;
constexpr std::size_t kWordTextLength = 4;

class MemoryImage {
 public:
  // Entry n, 1..512.
  const std::string& entry(int n) const { return entries_[static_cast<std::size_t>(n - 1)]; }
  // Sets entry n; a longer text keeps its first four characters.
  void setEntry(int n, std::string_view text);
  // Appends one character to entry n unless it holds four already.
  void appendToEntry(int n, char c);
  void clear();

 private:
  std::array<std::string, kImageEntries> entries_;
};

// The one image of the run.
extern MemoryImage memoryImage;

// A hex text of one to four digits padded on the left with "0" to four.
std::string padWord(std::string_view hexText);

void clearImage();
// Clears the image, then entry n receives padWord of the word at address n - 1.
void fillImageFromChip();
// Clears the image and fills it from the data file fileName in the working
// directory. fileName is the file's complete name on disk, extension included.
// A file that cannot be read is the fatal stop.
void loadImageFromFile(const std::string& fileName);
// Clears the image and fills it from a data file's bytes, as loadImageFromFile
// reads them.
void fillImageFromDataFile(std::string_view bytes);

// The text of a data file: the header of chipType and mode, then the words
// of every address of that chip, wordHex(address) being the word in hex.
std::string dataFileText(std::uint8_t chipType, std::uint8_t mode,
                         const std::function<std::string(std::uint16_t address)>& wordHex);
// Writes a data file at path: the header of chipType and mode, then the words
// of every address of that chip, wordHex(address) being the word as issueRead
// gives it in hex. The file replaces path only once it is complete; false
// when it could not be written whole.
bool writeDataFile(const std::string& path, std::uint8_t chipType, std::uint8_t mode,
                   const std::function<std::string(std::uint16_t address)>& wordHex);

// The header value rule: the first four characters of a header line must form
// a whole number (leading blanks, optional sign, decimal or "$" hex, nothing
// after). Returns the value, or nothing when the line is not valid.
std::optional<std::int32_t> headerValue(std::string_view line);

struct DataFileHeader {
  std::int32_t chipType;
  std::int32_t mode;
};
// The two header lines of a data file's bytes read by that rule, line 2 only
// when line 1 is valid; nothing when either is not valid. The values are not
// checked against the chip types and modes.
std::optional<DataFileHeader> dataFileHeader(std::string_view bytes);
