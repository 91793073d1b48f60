// The in-memory image of a chip: 512 texts of at most four characters, entry
// n for address n - 1, and the data-file format's shared rules.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "programmer/chip_in_socket.h"
#include "programmer/chip_type.h"
#include "programmer/microwire.h"

constexpr int kImageEntries = 512;
constexpr std::size_t kWordTextLength = 4;
// A data file of the largest chip takes about 2 KB; a file longer than this
// is no data file and is not read further.
constexpr std::size_t kLargestDataFile = 64 * 1024;

class MemoryImage {
 public:
  // Entry n, 1..512; any other n throws std::out_of_range.
  const std::string& entry(int n) const { return entries_.at(indexOf(n)); }
  // Sets entry n, 1..512, as entry() takes it; a longer text keeps its first four characters.
  void setEntry(int n, std::string_view text);
  void clear();

 private:
  static std::size_t indexOf(int n) { return static_cast<std::size_t>(n) - 1; }

  std::array<std::string, kImageEntries> entries_;
};

// A hex text of one to four digits padded on the left with "0" to four.
std::string padWord(std::string_view hexText);

// Clears image, then entry n receives the word of the chip on bus at
// address n - 1 in hex, padded by padWord.
void fillImageFromChip(Microwire& bus, MemoryImage& image, const ScreenChip& chip);
// Clears image and fills it from the data file fileName in the working
// directory. fileName is the file's complete name on disk, extension included.
// A file that cannot be read, or is no ordinary file, throws platform::Error
// (the fatal stop).
void loadImageFromFile(MemoryImage& image, const std::string& fileName);

// The text of a data file: the header of chipType and mode, then the words
// of every address of that chip, wordHex(address) being the word in hex.
std::string dataFileText(ScreenChipType chipType, Organisation mode,
                         const std::function<std::string(std::uint16_t address)>& wordHex);

// What writing a data file came to: written whole, or not, for the system's reason.
struct DataFileWrite {
  bool written = false;
  std::string reason;  // when not written
  // Implicit, so that a caller that only asks whether it was written reads a bool.
  operator bool() const { return written; }
};
// Writes a data file at path: the header of chipType and mode, then the words
// of every address of that chip, wordHex(address) being the word in hex. The
// file replaces path only once it is complete.
DataFileWrite writeDataFile(const std::string& path, ScreenChipType chipType, Organisation mode,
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

// The chip type and organisation a header names; nothing when its values are
// no chip type 1..4 and mode 1..2.
struct DataFileChip {
  ScreenChipType chipType;
  Organisation mode;
};
std::optional<DataFileChip> chipOfHeader(const DataFileHeader& header);

// A data file read as a DOS text file, from an ordinary file or from bytes in
// memory, and never further than its reader asks: a line ends at a carriage
// return, at an end-of-file mark (26) or at the physical end; the file ends at
// the mark or at the physical end; a lone line feed is an ordinary character.
// A file longer than kLargestDataFile has no valid header and ends there.
class DataFileInput {
 public:
  explicit DataFileInput(std::string_view bytes) : chunk_(bytes) {}
  DataFileInput() = default;
  DataFileInput(const DataFileInput&) = delete;
  DataFileInput& operator=(const DataFileInput&) = delete;

  // Opens the file at path; false when it cannot be opened or is no ordinary
  // file (reason() says why).
  bool open(const std::string& path);

  // Moves past the two header lines.
  void skipHeader();
  // Reads the two header lines by the header value rule, line 2 only when
  // line 1 is valid; nothing when either is not valid. Afterwards the words
  // follow, as after skipHeader, when both were valid.
  std::optional<DataFileHeader> header();
  // The word texts from here on, four characters each as they stand in the
  // file, at most maxWords of them; nothing past the last one is read.
  std::vector<std::string> words(std::size_t maxWords);

  // True once reading the file failed; what was read so far is all there is.
  bool failed() const { return failed_; }
  // True for a file longer than kLargestDataFile, from its opening on.
  bool tooLong() const { return tooLong_; }
  const std::string& reason() const { return file_.reason(); }

 private:
  char current();
  char read();
  bool atFileEnd() { return current() == kEndOfFileMark; }
  bool atLineEnd();
  void skipLine();
  std::optional<std::int32_t> nextHeaderValue();

  static constexpr char kEndOfFileMark = 26;

  platform::InputFile file_;
  bool ended_ = true;  // nothing more to read than chunk_
  bool failed_ = false;
  bool tooLong_ = false;
  std::size_t bytesRead_ = 0;  // from the file
  std::string buffer_;
  std::string_view chunk_;
  std::size_t position_ = 0;
};
