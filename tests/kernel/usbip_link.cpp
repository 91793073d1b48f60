/*
 * Carries USB requests from the kernel's vhci_hcd driver to a device model and the answers back,
 * all on the thread that calls serve. The constructor finds a port and hands the kernel one end of
 * a socket pair; serve polls the other end and handles one command at a time. Control transfers
 * are answered at once, while bulk transfers wait in queues per endpoint, which are tried again
 * when another bulk transfer arrives. The counts of answered transfers also decide when the
 * configured faults strike.
 */
#include "kernel/usbip_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kerneltest {
namespace {

const std::filesystem::path kVhci = "/sys/devices/platform/vhci_hcd.0";
constexpr std::size_t kHeaderBytes = 48;
constexpr std::uint32_t kCmdSubmit = 1, kCmdUnlink = 2, kRetSubmit = 3, kRetUnlink = 4;
constexpr std::uint32_t kNotIsochronous = 0xFFFFFFFF;
constexpr std::int32_t kStall = -EPIPE;

// Header fields travel in network order: 00 00 01 02 reads as 258. Widening each byte first keeps
// the shift by 24 out of a signed int's sign bit.
std::uint32_t bigEndianAt(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

void putBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Gives the first line without its newline, or an empty string when the file cannot be read.
std::string readText(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

void writeText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  // The stream buffers the text, so the kernel's refusal of a sysfs write shows only once it is
  // flushed; the check must come after.
  out.flush();
  if (!out) throw std::runtime_error("cannot write '" + text + "' to " + path.string());
}

// Reads size bytes; false at the end of the connection.
bool readFully(int socket, std::uint8_t* bytes, std::size_t size) {
  // A stream socket may hand over fewer bytes than asked for, so a header or its data can take
  // several reads.
  while (size > 0) {
    ssize_t got = read(socket, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A free port of vhci_hcd's USB 2 hub: a "hs" line of its status file
// whose state is VDEV_ST_NULL (4).
unsigned freeHighSpeedPort() {
  std::ifstream status(kVhci / "status");
  if (!status) throw std::runtime_error("vhci_hcd is not loaded: " + (kVhci / "status").string() + " is missing");
  std::string line;
  while (std::getline(status, line)) {
    std::istringstream fields(line);
    std::string hub;
    unsigned port = 0, state = 0;
    // A line without numbers in its second and third fields, such as a heading, fails the
    // extraction and is skipped.
    if (fields >> hub >> port >> state && hub == "hs" && state == 4) return port;
  }
  throw std::runtime_error("vhci_hcd has no free USB 2 port");
}

}  // namespace

UsbipLink::UsbipLink(testsupport::UsbDevice& device, UsbSpeed speed, LinkFaults faults)
    : device_(device), faults_(faults), port_(freeHighSpeedPort()) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) throw std::runtime_error("socketpair failed");
  socket_ = ends[0];
  std::ostringstream attach;
  // The fields are port, socket descriptor, device id and speed: port 0, descriptor 5 and High
  // give "0 5 1 3". The kernel looks the descriptor up in the writing process, so ends[1] must
  // still be open here.
  attach << port_ << ' ' << ends[1] << ' ' << port_ + 1 << ' ' << static_cast<unsigned>(speed);
  try {
    writeText(kVhci / "attach", attach.str());
  } catch (...) {
    // The destructor does not run for a constructor that throws, so both ends are closed here.
    close(ends[1]);
    close(socket_);
    throw;
  }
  // The kernel holds its own reference to its end.
  close(ends[1]);
  attached_ = true;
}

UsbipLink::~UsbipLink() {
  if (attached_) {
    try {
      detach();
    } catch (const std::exception&) {
      // The connection's end below detaches it too.
    }
  }
  close(socket_);
}

void UsbipLink::detach() {
  // Cleared before the write, so that a failed detach is not tried again by the destructor and
  // runBulk moves nothing more.
  attached_ = false;
  writeText(kVhci / "detach", std::to_string(port_));
}

void UsbipLink::serve(const volatile std::sig_atomic_t& stop,
                      const std::function<void(const std::string&)>& enumerated) {
  bool told = false;
  while (!stop) {
    pollfd ready{socket_, POLLIN, 0};
    // The 50 ms limit lets the loop look at stop and at the enumeration while the kernel is
    // silent. A signal that interrupts poll just leads to the next check of stop.
    int events = poll(&ready, 1, 50);
    if (events < 0 && errno != EINTR) throw std::runtime_error("poll failed");
    if (events > 0 && !readCommand()) return;
    // Looked for between commands, because the kernel can configure the device only while its
    // requests are being answered.
    if (!told) {
      if (auto node = enumeratedNode()) {
        enumerated(*node);
        told = true;
      }
    }
  }
}

bool UsbipLink::readCommand() {
  std::uint8_t header[kHeaderBytes];
  if (!readFully(socket_, header, sizeof header)) return false;
  const std::uint32_t command = bigEndianAt(header);
  const std::uint32_t seqnum = bigEndianAt(header + 4);
  if (command == kCmdUnlink) {
    // The field at 0x14 names the transfer to cancel; seqnum is the unlink command's own.
    unlink(seqnum, bigEndianAt(header + 0x14));
    return true;
  }
  if (command != kCmdSubmit) throw std::runtime_error("unknown USB/IP command " + std::to_string(command));
  const bool in = bigEndianAt(header + 0x0C) == 1;
  // Joins direction and number into an endpoint address: IN on endpoint 1 becomes 0x81.
  const auto endpoint = static_cast<std::uint8_t>(bigEndianAt(header + 0x10) | (in ? 0x80 : 0));
  const std::uint32_t length = bigEndianAt(header + 0x18);
  const std::uint32_t packets = bigEndianAt(header + 0x20);
  if (packets != kNotIsochronous && packets != 0)
    throw std::runtime_error("an isochronous transfer, which no device here has");
  Urb urb{seqnum, endpoint, length, {}};
  // OUT data follows its header and is taken off the socket even if the request is then refused;
  // otherwise the next header would be read from the middle of it.
  if (!in) {
    urb.data.resize(length);
    if (!readFully(socket_, urb.data.data(), length)) return false;
  }
  submit(std::move(urb), header + 0x28);
  return true;
}

void UsbipLink::submit(Urb urb, const std::uint8_t* setupBytes) {
  if ((urb.endpoint & 0x7F) != 0) {
    waiting_[urb.endpoint].push_back(std::move(urb));
    runBulk();
    return;
  }
  // Setup packets are little-endian, unlike the header around them: a length of 12 00 is 18.
  testsupport::UsbSetup setup{setupBytes[0], setupBytes[1],
                              static_cast<std::uint16_t>(setupBytes[2] | setupBytes[3] << 8),
                              static_cast<std::uint16_t>(setupBytes[4] | setupBytes[5] << 8),
                              static_cast<std::uint16_t>(setupBytes[6] | setupBytes[7] << 8)};
  // Bits 5 and 6 give the request's type, zero being standard. A vendor request such as 0xC0 goes
  // to the device model.
  const bool standard = (setup.requestType & 0x60) == 0;
  auto reply = standard ? standardRequest(setup) : device_.control(setup, urb.data);
  if (!reply) {
    answer(urb.seqnum, kStall, 0);
  } else if (setup.toHost()) {
    // The host may ask for less than there is: 8 bytes of an 18-byte descriptor get just the first
    // 8.
    if (reply->size() > std::min<std::size_t>(setup.length, urb.length))
      reply->resize(std::min<std::size_t>(setup.length, urb.length));
    answer(urb.seqnum, 0, static_cast<std::uint32_t>(reply->size()), *reply);
  } else {
    answer(urb.seqnum, 0, static_cast<std::uint32_t>(urb.data.size()));
  }
}

// USB 2.0 chapter 9's requests, from the device's descriptors; a device
// without remote wake-up or halted endpoints has nothing more to say.
std::optional<std::vector<std::uint8_t>> UsbipLink::standardRequest(const testsupport::UsbSetup& setup) const {
  enum : std::uint8_t {
    GetStatus = 0,
    ClearFeature = 1,
    SetFeature = 3,
    SetAddress = 5,
    GetDescriptor = 6,
    GetConfiguration = 8,
    SetConfiguration = 9,
    GetInterface = 10,
    SetInterface = 11
  };
  // No value makes submit answer with a stall; an empty vector is a success without data.
  switch (setup.request) {
    case GetDescriptor:
      // The high byte is the descriptor's type and the low byte its index: 0x0302 asks for string
      // 2.
      switch (setup.value >> 8) {
        case 1: return device_.deviceDescriptor();
        case 2: return device_.configurationDescriptor();
        case 3: return device_.stringDescriptor(static_cast<std::uint8_t>(setup.value));
        default: return std::nullopt;
      }
    case GetStatus: return std::vector<std::uint8_t>{0, 0};
    case GetConfiguration: return std::vector<std::uint8_t>{1};
    case GetInterface: return std::vector<std::uint8_t>{0};
    case ClearFeature:
    case SetFeature:
    case SetAddress:
    case SetConfiguration:
    case SetInterface: return std::vector<std::uint8_t>{};
    default: return std::nullopt;
  }
}

void UsbipLink::runBulk() {
  const auto answered = [this] { return counts_.bulkOut + counts_.bulkIn; };
  // Passes repeat until one moves nothing, since an OUT transfer may give the device the data that
  // a waiting IN transfer needs. A pass moves at most one transfer per endpoint.
  for (bool moved = true; moved;) {
    moved = false;
    for (auto& [endpoint, queue] : waiting_) {
      // Muted transfers stay queued without an answer. This test comes before the unplugging, so a
      // mute count no greater than the unplug count keeps the unplugging from happening.
      if (queue.empty() || !attached_ || (faults_.muteAfter >= 0 && answered() >= faults_.muteAfter)) continue;
      // Pulled out before the next transfer: that one gets no answer.
      if (faults_.unplugAfter >= 0 && answered() >= faults_.unplugAfter) {
        detach();
        return;
      }
      Urb& urb = queue.front();
      if (endpoint & 0x80) {
        auto data = device_.bulkIn(endpoint, urb.length);
        // Not ready: the transfer keeps its place at the front for a later pass. An empty vector,
        // in contrast, is answered as a transfer of zero bytes.
        if (!data) continue;
        answer(urb.seqnum, 0, static_cast<std::uint32_t>(data->size()), *data);
        ++counts_.bulkIn;
        // OUT, OUT, IN, IN, OUT, IN counts as two round trips.
        if (lastBulkWasOut_) ++counts_.roundTrips;
        lastBulkWasOut_ = false;
      } else {
        if (!device_.bulkOut(endpoint, urb.data)) continue;
        answer(urb.seqnum, 0, static_cast<std::uint32_t>(urb.data.size()));
        ++counts_.bulkOut;
        lastBulkWasOut_ = true;
      }
      // urb refers to the queue's front, so it may be removed only after its last use.
      queue.pop_front();
      moved = true;
    }
  }
}

void UsbipLink::unlink(std::uint32_t seqnum, std::uint32_t target) {
  std::int32_t status = 0;  // answered already
  for (auto& [endpoint, queue] : waiting_) {
    for (auto urb = queue.begin(); urb != queue.end(); ++urb) {
      if (urb->seqnum == target) {
        queue.erase(urb);
        // Tells the kernel that the transfer was cancelled and that no other answer to it will
        // come.
        status = -ECONNRESET;
        break;
      }
    }
  }
  std::vector<std::uint8_t> reply;
  // Six fields make 24 bytes; zeros fill the rest of the 48-byte header.
  for (std::uint32_t field : {kRetUnlink, seqnum, 0u, 0u, 0u, static_cast<std::uint32_t>(status)})
    putBigEndian(reply, field);
  reply.resize(kHeaderBytes, 0);
  send(socket_, reply.data(), reply.size(), MSG_NOSIGNAL);
}

void UsbipLink::answer(std::uint32_t seqnum, std::int32_t status, std::uint32_t actualLength,
                       const std::vector<std::uint8_t>& inData) {
  std::vector<std::uint8_t> reply;
  for (std::uint32_t field :
       {kRetSubmit, seqnum, 0u, 0u, 0u, static_cast<std::uint32_t>(status), actualLength, 0u, kNotIsochronous, 0u})
    putBigEndian(reply, field);
  reply.resize(kHeaderBytes, 0);
  reply.insert(reply.end(), inData.begin(), inData.end());
  // After a detach the kernel has closed its end: nothing more to tell it.
  for (std::size_t sent = 0; sent < reply.size();) {
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a SIGPIPE.
    ssize_t wrote = send(socket_, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    sent += static_cast<std::size_t>(wrote);
  }
}

// The device's node once the kernel has set its configuration and made its
// interfaces, below the vhci's USB 2 root hub (the one of 480 Mb/s).
std::optional<std::string> UsbipLink::enumeratedNode() const {
  std::error_code error;
  for (const auto& bus : std::filesystem::directory_iterator(kVhci, error)) {
    const std::string name = bus.path().filename().string();
    if (name.rfind("usb", 0) != 0 || readText(bus.path() / "speed") != "480") continue;
    const std::string busNumber = name.substr(3);
    // Hub ports count from 1 and vhci's from 0: port 0 on usb3 is device "3-1", whose first
    // interface is "3-1:1.0".
    const std::string deviceName = busNumber + "-" + std::to_string(port_ + 1);
    const auto device = bus.path() / deviceName;
    if (!std::filesystem::exists(device / (deviceName + ":1.0"))) return std::nullopt;
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03d/%03d", std::stoi(readText(device / "busnum")),
                  std::stoi(readText(device / "devnum")));
    return std::string(node);
  }
  return std::nullopt;
}

}  // namespace kerneltest
