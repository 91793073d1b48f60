#include "batch/byte_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <srecord/input/file/intel.h>
#include <srecord/memory.h>
#include <srecord/output/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "batch/batch_request.h"
#include "batch/interruption.h"
#include "platform/file_write.h"
#include "platform/files.h"
#include "platform/quoted_text.h"
#include "programmer/chip_geometry.h"

#if __has_include(<srecord/input/file/motorola.h>)
#include <srecord/input/file/motorola.h>
#include <srecord/output/file/motorola.h>
#else
// Debian's libsrecord-dev ships the library's Motorola S-record classes
// without their headers; these are the two factories used here.
namespace srecord {
class input_file_motorola {
 public:
  static input_file::pointer create(const std::string& file_name);
};
class output_file_motorola {
 public:
  static output::pointer create(const std::string& file_name);
};
}  // namespace srecord
#endif

namespace batch {

namespace {

// A file of records for the largest chip takes a few kilobytes; one beyond
// this is no chip's and is not read.
constexpr std::size_t kLargestRecordFile = 64 * 1024;

// libsrecord only warns about a file without its end record: Intel HEX's
// end-of-file record, or an S-record file's termination record (S7, S8 or
// S9; the count record S5 ends nothing). Such a file may have lost any
// number of records before the end, so it is refused.
constexpr std::string_view kEndRecordMissing[] = {"warning: no end-of-file record",
                                                  "warning: no execution start address record"};

// What tells the two formats of records apart.
struct RecordFormat {
  std::string_view name;           // "Intel HEX": what a message calls the file
  std::string_view endRecordName;  // "its end-of-file record"
  char recordStart;                // the first character of every record
  bool (*isEndRecord)(std::string_view record);
  srecord::input_file::pointer (*openInput)(const std::string& path);
  srecord::output::pointer (*openOutput)(const std::string& path);
  bool endsWithStartAddress;  // an S-record file ends with its start-address record; Intel HEX needs none
};

const RecordFormat kIntelHexRecords{
    "Intel HEX",
    "its end-of-file record",
    ':',
    [](std::string_view record) { return record.size() >= 9 && record.substr(7, 2) == "01"; },
    srecord::input_file_intel::create,
    srecord::output_file_intel::create,
    false};

const RecordFormat kSRecords{"S-record",
                             "its termination record (S7, S8 or S9)",
                             'S',
                             [](std::string_view record) {
                               return record.starts_with("S7") || record.starts_with("S8") || record.starts_with("S9");
                             },
                             srecord::input_file_motorola::create,
                             srecord::output_file_motorola::create,
                             true};

// The start of the message about a file that is not correct in its format.
std::string notCorrect(const std::string& name, const RecordFormat& format) {
  return name + ": not a correct " + std::string(format.name) + " file: ";
}

// libsrecord reports a bad file by printing and calling exit; this turns the
// report into a BatchError instead, naming the file as the user gave it and
// the line by its number, and notes the warning of a missing end record.
class ThrowingQuit final : public srecord::quit {
 public:
  ThrowingQuit(std::string alias, std::string name, const RecordFormat& format)
      : alias_(std::move(alias)), name_(std::move(name)), format_(format) {}

  bool endRecordMissing() const { return endRecordMissing_; }

 protected:
  void message_v(const char* format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string_view reason = text;
    for (const std::string_view warning : kEndRecordMissing)
      if (reason.ends_with(warning)) endRecordMissing_ = true;
    // The library's messages read "FILE: LINE: what is wrong".
    if (reason.starts_with(alias_ + ": ")) reason.remove_prefix(alias_.size() + 2);
    const std::size_t digits = reason.find_first_not_of("0123456789");
    const bool lineGiven = digits != 0 && digits != std::string_view::npos && reason.substr(digits).starts_with(": ");
    message_ = notCorrect(name_, format_) + (lineGiven ? "line " + std::string(reason.substr(0, digits)) + ": " +
                                                             std::string(reason.substr(digits + 2))
                                                       : std::string(reason));
  }
  void exit(int) override { throw BatchError(message_); }

 private:
  std::string alias_;
  std::string name_;
  const RecordFormat& format_;
  std::string message_;
  bool endRecordMissing_ = false;
};

// The name under which a library that opens files by name reaches an open
// descriptor of ours. libsrecord would end the process if it could not open
// it, so it is looked up first.
std::string descriptorName(int fd) {
  const std::optional<std::string> name = platform::descriptorPath(fd);
  if (!name)
    throw BatchError("cannot reach /proc/self/fd/" + std::to_string(fd) +
                     " (is /proc mounted?): " + std::strerror(errno));
  return *name;
}

// A line as a message shows it: quoted, and cut where it would not fit.
std::string shownLine(std::string_view line) {
  constexpr std::size_t kLongest = 60;
  if (line.size() <= kLongest) return platform::quotedText(line);
  return platform::quotedText(line.substr(0, kLongest)) + "...";
}

// What an editor may put in front of a text file in UTF-8, and which a
// message would show as nothing.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// libsrecord skips without a word every line that does not start as a
// record of its format (a leading space, a byte-order mark, a lost ':'), and
// an Intel HEX file's records after its end-of-file record: the data of such
// lines would be lost. So every line must be a record that starts in its
// first column and ends in LF or CR LF, and none may follow the end record;
// empty lines hold nothing and may stand anywhere.
void requireOnlyRecords(const std::string& name, const RecordFormat& format, std::string_view text) {
  bool ended = false;
  for (std::size_t number = 1; !text.empty(); ++number) {
    const std::size_t lineEnd = text.find('\n');
    std::string_view line = text.substr(0, lineEnd);
    text.remove_prefix(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty()) continue;
    if (number == 1 && line.starts_with(kByteOrderMark))
      throw BatchError(
          notCorrect(name, format) +
          "line 1 begins with a byte-order mark (EF BB BF), which no record holds; save the file without it");
    const std::string where = notCorrect(name, format) + "line " + std::to_string(number) + ", " + shownLine(line);
    if (line.front() != format.recordStart)
      throw BatchError(where + ", is not a record (each starts with '" + std::string(1, format.recordStart) + "')");
    if (ended) throw BatchError(where + ", comes after " + std::string(format.endRecordName));
    ended = format.isEndRecord(line);
  }
}

// libsrecord opens its files by name and ends the process when an open
// fails, so a free descriptor is made sure of just before: the library's
// open, the next one in this process, takes the lowest free one. what
// begins the message of a failure ("cannot read x.hex").
void makeRoomForLibraryOpen(int fd, const std::string& what) {
  const int spare = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (spare < 0) throw BatchError(what + ": " + std::strerror(errno));
  ::close(spare);
}

// A pipe that libsrecord writes a file of records into, through the pipe's
// name, and whose text is read once the library is done. The pipe holds the
// whole text, so that no write of the library waits for a reader; unlike a
// file it is not bound by the limit on file sizes.
class RecordPipe {
 public:
  RecordPipe(std::size_t capacity, std::string what) : what_(std::move(what)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) fail();
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
    const int held = ::fcntl(writeEnd_, F_GETPIPE_SZ);
    if (held < 0 ||
        (static_cast<std::size_t>(held) < capacity && ::fcntl(writeEnd_, F_SETPIPE_SZ, static_cast<int>(capacity)) < 0))
      fail();
  }
  ~RecordPipe() {
    ::close(readEnd_);
    if (writeEnd_ >= 0) ::close(writeEnd_);
  }
  RecordPipe(const RecordPipe&) = delete;
  RecordPipe& operator=(const RecordPipe&) = delete;

  // The name for the library to open next.
  std::string nameForLibrary() const {
    const std::string name = descriptorName(writeEnd_);
    makeRoomForLibraryOpen(writeEnd_, what_);
    return name;
  }
  // Everything written, once the library has closed the pipe.
  std::string text() {
    ::close(writeEnd_);
    writeEnd_ = -1;
    std::string text;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(readEnd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail();
      if (got == 0) return text;
      text.append(buffer, static_cast<std::size_t>(got));
    }
  }

 private:
  [[noreturn]] void fail() const { throw BatchError(what_ + ": " + std::strerror(errno)); }

  std::string what_;
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

// The bytes of a file of records. Its text is checked, and libsrecord reads
// the file through the name of the descriptor it was read from.
PartialBytes readRecordFile(const InputSource& source, const RecordFormat& format, std::size_t maxBytes) {
  platform::InputFile file;
  if (!file.open(source.path)) throw BatchError("cannot read " + source.name + ": " + file.reason());
  if (file.size() > kLargestRecordFile)
    throw BatchError(source.name + ": " + std::to_string(file.size()) +
                     " bytes, far more than a file of any chip takes");
  std::string text;
  if (!file.readStart(kLargestRecordFile + 1, text))
    throw BatchError("cannot read " + source.name + ": " + file.reason());
  if (text.size() > kLargestRecordFile)
    throw BatchError(source.name + ": more than " + std::to_string(kLargestRecordFile) +
                     " bytes, far more than a file of any chip takes");
  requireOnlyRecords(source.name, format, text);
  const std::string alias = descriptorName(file.descriptor());
  makeRoomForLibraryOpen(file.descriptor(), "cannot read " + source.name);
  ThrowingQuit quit(alias, source.name, format);
  srecord::memory memory;
  {
    const srecord::input::pointer input = format.openInput(alias);
    input->set_quit(quit);
    memory.reader(input, srecord::defcon_ignore, srecord::defcon_fatal_error);
  }
  if (quit.endRecordMissing())
    throw BatchError(source.name + ": ends without " + std::string(format.endRecordName) + ", so it may be cut short");
  PartialBytes partial;
  if (memory.empty()) return partial;
  const unsigned long end = memory.get_upper_bound();
  if (end > maxBytes)
    throw BatchError(source.name + ": holds data up to address " + hexAddress(end - 1) + ", more than " +
                     std::to_string(maxBytes) + " bytes");
  partial.bytes.reserve(end);
  partial.present.reserve(end);
  for (unsigned long address = 0; address < end; ++address) {
    const bool present = memory.set_p(address);
    partial.present.push_back(present);
    partial.bytes.push_back(present ? static_cast<std::uint8_t>(memory.get(address)) : 0xFF);
  }
  return partial;
}

// Standard input's copy, open for the rest of the run.
std::string standardInputCopy(std::size_t maxBytes) {
  static int copy = -1;
  if (copy >= 0) return descriptorName(copy);
  copy = ::memfd_create("standard input", MFD_CLOEXEC);
  if (copy < 0) throw BatchError(std::string("cannot keep standard input: ") + std::strerror(errno));
  std::size_t total = 0;
  char buffer[4096];
  for (;;) {
    // A pipe that gives nothing yet must not keep a stop waiting.
    pollfd waits[2] = {{STDIN_FILENO, POLLIN, 0}, {platform::stopNotifier(), POLLIN, 0}};
    if (::poll(waits, waits[1].fd >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
      throw BatchError(std::string("cannot read standard input: ") + std::strerror(errno));
    if (stopRequested()) throw StoppedBeforeStart{};
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw BatchError(std::string("cannot read standard input: ") + std::strerror(errno));
    if (got == 0) break;
    total += static_cast<std::size_t>(got);
    if (total > maxBytes) throw BatchError("standard input: more than " + std::to_string(maxBytes) + " bytes");
    if (::write(copy, buffer, static_cast<std::size_t>(got)) != got)
      throw BatchError(std::string("cannot keep standard input: ") + std::strerror(errno));
  }
  return descriptorName(copy);
}

// The file's text in the format, bytes from address 0 on; name is the
// output's, for messages. libsrecord writes its files by name and ends the
// process on any error of the disk, so it writes into a pipe, and only the
// text it gave goes to disk.
std::string recordFileText(const std::string& name, const RecordFormat& format,
                           const std::vector<std::uint8_t>& bytes) {
  RecordPipe records(kLargestRecordFile, "cannot write " + name);
  {
    const srecord::output::pointer output = format.openOutput(records.nameForLibrary());
    static constexpr std::string_view kHeader = "prog93";
    const srecord::record header(srecord::record::type_header, 0,
                                 reinterpret_cast<const srecord::record::data_t*>(kHeader.data()), kHeader.size());
    output->write_header(&header);
    if (!bytes.empty()) output->write_data(0, bytes.data(), bytes.size());
    if (format.endsWithStartAddress) output->write_execution_start_address(nullptr);
  }
  return records.text();
}

PartialBytes readBinaryFile(const InputSource& source, std::size_t maxBytes) {
  const platform::FileContents file = platform::readFileStart(source.path, maxBytes + 1);
  if (file.status != platform::ReadStatus::Ok) throw BatchError("cannot read " + source.name + ": " + file.reason);
  if (file.bytes.size() > maxBytes)
    throw BatchError(source.name + ": more than " + std::to_string(maxBytes) + " bytes");
  return {std::vector<std::uint8_t>(file.bytes.begin(), file.bytes.end()), std::vector<bool>(file.bytes.size(), true)};
}

}  // namespace

const ByteCodec kBinaryCodec{readBinaryFile, [](const std::string&, const std::vector<std::uint8_t>& bytes) {
                               return std::string(bytes.begin(), bytes.end());
                             }};

const ByteCodec kIntelHexCodec{
    [](const InputSource& source, std::size_t maxBytes) { return readRecordFile(source, kIntelHexRecords, maxBytes); },
    [](const std::string& name, const std::vector<std::uint8_t>& bytes) {
      return recordFileText(name, kIntelHexRecords, bytes);
    }};

const ByteCodec kSRecordCodec{
    [](const InputSource& source, std::size_t maxBytes) { return readRecordFile(source, kSRecords, maxBytes); },
    [](const std::string& name, const std::vector<std::uint8_t>& bytes) {
      return recordFileText(name, kSRecords, bytes);
    }};

std::size_t largestChipBytes() {
  std::size_t largest = 0;
  for (const ChipType chipType : chipTypesBySize())
    for (const Organisation mode : {Organisation::Words8, Organisation::Words16}) {
      const ChipGeometry& geometry = chipGeometry(chipType, mode);
      largest = std::max<std::size_t>(largest, (geometry.lastAddress + 1u) * (geometry.dataBits / 8u));
    }
  return largest;
}

std::vector<std::uint8_t> bytesOfWords(const std::vector<std::uint16_t>& words, int dataBits, ByteOrder order) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(words.size() * (dataBits == 16 ? 2 : 1));
  for (const std::uint16_t word : words) {
    if (dataBits != 16) {
      bytes.push_back(static_cast<std::uint8_t>(word));
      continue;
    }
    const auto high = static_cast<std::uint8_t>(word >> 8);
    const auto low = static_cast<std::uint8_t>(word & 0xFF);
    bytes.push_back(order == ByteOrder::HighFirst ? high : low);
    bytes.push_back(order == ByteOrder::HighFirst ? low : high);
  }
  return bytes;
}

std::vector<std::uint16_t> wordsOfBytes(const std::vector<std::uint8_t>& bytes, int dataBits, ByteOrder order) {
  std::vector<std::uint16_t> words;
  if (dataBits != 16) return std::vector<std::uint16_t>(bytes.begin(), bytes.end());
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const std::uint8_t first = bytes[i];
    const std::uint8_t second = bytes[i + 1];
    words.push_back(order == ByteOrder::HighFirst ? static_cast<std::uint16_t>(first << 8 | second)
                                                  : static_cast<std::uint16_t>(second << 8 | first));
  }
  return words;
}

std::string hexAddress(unsigned long address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04lX", address);
  return text;
}

InputSource inputSource(const std::string& path, std::size_t maxBytes) {
  if (path != kStandardStream) return {path, inputName(path)};
  return {standardInputCopy(std::max(maxBytes, kLargestRecordFile)), "standard input"};
}

PartialBytes readPartialByteFile(const std::string& path, const ByteCodec& codec, std::size_t maxBytes) {
  return codec.read(inputSource(path, maxBytes), maxBytes);
}

std::vector<std::uint8_t> readByteFile(const std::string& path, const ByteCodec& codec, std::size_t maxBytes) {
  PartialBytes partial = readPartialByteFile(path, codec, maxBytes);
  for (std::size_t address = 0; address < partial.present.size(); ++address)
    if (!partial.present[address])
      throw BatchError(inputName(path) + ": no data at address " + hexAddress(address) +
                       " (the data must run from 0 without gaps; --patch writes only the addresses a file sets)");
  return std::move(partial.bytes);
}

void writeStandardOutput(std::string_view text) {
  while (!text.empty()) {
    const ssize_t put = ::write(STDOUT_FILENO, text.data(), text.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) throw BatchError(std::string("cannot write standard output: ") + std::strerror(errno));
    text.remove_prefix(static_cast<std::size_t>(put));
  }
}

void writeByteFile(const std::string& path, const ByteCodec& codec, const std::vector<std::uint8_t>& bytes) {
  const std::string text = codec.text(outputName(path), bytes);
  if (path == kStandardStream) return writeStandardOutput(text);
  platform::ReplacingFile file;
  if (!file.create(path) || (file.write(text), !file.commit()))
    throw BatchError("cannot write " + outputName(path) + ": " + file.reason());
}

}  // namespace batch
