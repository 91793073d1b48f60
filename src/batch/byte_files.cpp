#include "batch/byte_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <srecord/input/file/binary.h>
#include <srecord/input/file/intel.h>
#include <srecord/memory.h>
#include <srecord/output/file/binary.h>
#include <srecord/output/file/intel.h>
#include <srecord/quit.h>
#include <srecord/record.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/files.h"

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

// libsrecord's names of standard input and output.
constexpr const char* kStandardInput = "-";
constexpr const char* kStandardOutput = "-";

// Far above the largest chip (512 bytes); a file reaching beyond it is not
// scanned byte by byte.
constexpr unsigned long kLargestByteFile = 0x10000;

// libsrecord reports a bad file by printing and calling exit; this turns the
// report into a BatchError instead.
class ThrowingQuit final : public srecord::quit {
 protected:
  void message_v(const char* format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    message_ = text;
  }
  void exit(int) override { throw BatchError(message_); }

 private:
  std::string message_;
};

srecord::input::pointer openInput(const std::string& path, ByteFormat format) {
  switch (format) {
    case ByteFormat::Binary: return srecord::input_file_binary::create(path);
    case ByteFormat::IntelHex: return srecord::input_file_intel::create(path);
    case ByteFormat::SRecord: return srecord::input_file_motorola::create(path);
  }
  throw BatchError("unknown byte format");
}

srecord::output::pointer openOutput(const std::string& path, ByteFormat format) {
  switch (format) {
    case ByteFormat::Binary: return srecord::output_file_binary::create(path);
    case ByteFormat::IntelHex: return srecord::output_file_intel::create(path);
    case ByteFormat::SRecord: return srecord::output_file_motorola::create(path);
  }
  throw BatchError("unknown byte format");
}

std::string hexAddress(std::size_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04zX", address);
  return text;
}

}  // namespace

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

PartialBytes readPartialByteFile(const std::string& path, ByteFormat format) {
  // libsrecord cannot recover from a file it fails to open, so that case is
  // caught here first.
  if (path != kStandardInput) {
    const platform::FileContents readable = platform::readWholeFile(path);
    if (readable.status != platform::ReadStatus::Ok) throw BatchError("cannot read " + path + ": " + readable.reason);
  }

  ThrowingQuit quit;
  srecord::memory memory;
  {
    const srecord::input::pointer input = openInput(path, format);
    input->set_quit(quit);
    memory.reader(input, srecord::defcon_ignore, srecord::defcon_fatal_error);
  }
  PartialBytes partial;
  if (memory.empty()) return partial;
  const unsigned long end = memory.get_upper_bound();
  if (end > kLargestByteFile)
    throw BatchError(path + ": holds data up to address " + hexAddress(end - 1) + ", more than any chip holds");
  partial.bytes.reserve(end);
  partial.present.reserve(end);
  for (unsigned long address = 0; address < end; ++address) {
    const bool present = memory.set_p(address);
    partial.present.push_back(present);
    partial.bytes.push_back(present ? static_cast<std::uint8_t>(memory.get(address)) : 0xFF);
  }
  return partial;
}

std::vector<std::uint8_t> readByteFile(const std::string& path, ByteFormat format) {
  PartialBytes partial = readPartialByteFile(path, format);
  for (std::size_t address = 0; address < partial.present.size(); ++address)
    if (!partial.present[address])
      throw BatchError(path + ": no data at address " + hexAddress(address) +
                       " (the data must run from 0 without gaps; --patch writes only the addresses a file sets)");
  return std::move(partial.bytes);
}

void writeByteFile(const std::string& path, ByteFormat format, const std::vector<std::uint8_t>& bytes) {
  // libsrecord ends the process when it cannot create a file, so creating it
  // is tried here first.
  if (path != kStandardOutput) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) throw BatchError("cannot create " + path + ": " + std::strerror(errno));
    ::close(fd);
  }

  const srecord::output::pointer output = openOutput(path, format);
  static constexpr std::string_view kHeader = "prog93";
  const srecord::record header(srecord::record::type_header, 0,
                               reinterpret_cast<const srecord::record::data_t*>(kHeader.data()), kHeader.size());
  output->write_header(&header);
  if (!bytes.empty()) output->write_data(0, bytes.data(), bytes.size());
  // An S-record file ends with its start-address record; Intel HEX needs none.
  if (format == ByteFormat::SRecord) output->write_execution_start_address(nullptr);
}

}  // namespace batch
