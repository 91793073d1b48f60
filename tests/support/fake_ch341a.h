// A CH341A USB programmer that exists only inside the test executable: the
// libusb calls of the back-end are answered here (the test binary is linked
// with them wrapped), from the device's public command set. Every byte sent
// is decoded: UIO stream commands (0xAB) with their direction, output,
// input, delay and end sub-commands, one command per 32-byte packet. The
// pins drive the simulated adapter's chips through a board with the given
// wiring, and the pin reads answer on the bulk IN endpoint.
//
// The bus always holds one other USB device ahead of the CH341As, so the
// back-end must pick its devices by their identity. With no FakeCh341a
// alive, no CH341A is attached.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/port.h"
#include "ports/bitbang/wiring.h"
#include "support/sim_board.h"

namespace testsupport {

class FakeCh341a {
 public:
  // What goes wrong on a bulk transfer.
  enum class Fault {
    Unplugged,  // this one and every later call: LIBUSB_ERROR_NO_DEVICE
    Short,      // an OUT transfer takes half of its bytes
    Failed,     // LIBUSB_ERROR_IO
  };

  // Plugs a CH341A into the bus for the object's lifetime, its pins D0-D7
  // wired to the adapter's sockets as wiring says.
  FakeCh341a(platform::ParallelPort& adapter, const ports::Wiring& wiring);
  ~FakeCh341a();
  FakeCh341a(const FakeCh341a&) = delete;
  FakeCh341a& operator=(const FakeCh341a&) = delete;

  // libusb_open fails as for a user without the udev rule.
  void denyAccess() { denyAccess_ = true; }
  // libusb_claim_interface fails as when another program holds the device.
  void holdByAnotherProgram() { held_ = true; }
  // After count more bulk transfers (OUT or IN), the fault happens.
  void faultAfter(int count, Fault fault) {
    transfersBeforeFault_ = count;
    fault_ = fault;
  }
  // Every packet's answer goes back as a packet of its own, so one IN
  // transfer gets only the first packet's pin reads.
  void answerPacketByPacket() { packetByPacket_ = true; }

  // Round trips the device saw: each OUT transfer with the IN transfer that
  // takes its answer counts once; every further IN transfer counts again.
  long roundTrips() const { return roundTrips_; }
  long outTransfers() const { return outTransfers_; }
  long inTransfers() const { return inTransfers_; }
  long pinReads() const { return pinReads_; }
  void resetCounts() { roundTrips_ = outTransfers_ = inTransfers_ = pinReads_ = 0; }
  // Whatever the back-end sent that the command set does not allow, one
  // text each; empty when every byte was right.
  const std::vector<std::string>& protocolErrors() const { return errors_; }
  // The pins set as outputs by the last direction sub-command.
  std::uint8_t outputPins() const { return direction_; }
  bool open() const { return openCount_ > 0; }
  // libusb contexts initialised and not yet ended, over every fake.
  static int liveContextCount();
  bool claimed() const { return claimed_; }

  // Called from the wrapped libusb functions.
  int openDevice();
  void closeDevice();
  int claim(int interface);
  int release(int interface);
  int bulkTransfer(unsigned char endpoint, unsigned char* data, int length, int* transferred);

 private:
  int faultNow();
  void runPacket(const std::uint8_t* bytes, std::size_t size);
  std::uint8_t readPins();
  void driveBoard();

  SimBoard board_;

  bool denyAccess_ = false;
  bool held_ = false;
  bool packetByPacket_ = false;
  int transfersBeforeFault_ = -1;  // negative: none planned
  Fault fault_ = Fault::Failed;
  bool unplugged_ = false;

  int openCount_ = 0;
  bool claimed_ = false;
  std::uint8_t direction_ = 0;  // D0-D5: 1 = output
  std::uint8_t latch_ = 0;      // the output levels of D0-D5
  std::vector<std::vector<std::uint8_t>> answers_;  // pin reads waiting for an IN transfer, a packet each
  bool answeredSinceOut_ = false;

  long roundTrips_ = 0;
  long outTransfers_ = 0;
  long inTransfers_ = 0;
  long pinReads_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace testsupport
