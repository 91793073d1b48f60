// A CH341A USB programmer that exists only inside the test executable: a
// Ch341aDevice plugged into the libusb stand-in (support/fake_libusb.h),
// whose calls on the device's handle are answered here. The device's
// descriptors give its identity and endpoints; the OUT transfers reach it a
// packet at a time, and each IN transfer takes one reply.
//
// Transfers are libusb's asynchronous ones, as its documentation describes
// them: submitted, run by the bus in their endpoint's order, and their
// callbacks called from within libusb_handle_events*() once they have
// completed, failed, timed out or been cancelled.
//
// The bus keeps its time on the simulated adapter's timeline, as the device
// does: each wait for the bus's next frame advances it.
//
// With no FakeCh341a alive, no CH341A is attached.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ports/bitbang/wiring.h"
#include "ports/sim/adapter.h"
#include "support/ch341a_device.h"
#include "support/fake_libusb.h"

namespace testsupport {

class FakeCh341a final : public FakeLibusbDevice {
 public:
  // What goes wrong on a bulk transfer.
  enum class Fault {
    Unplugged,  // its submission and every later one: LIBUSB_ERROR_NO_DEVICE; those in flight end so too
    Short,      // the next OUT transfer takes half of its bytes
    Failed,     // it ends with LIBUSB_TRANSFER_ERROR
  };

  // Plugs a CH341A into the bus for the object's lifetime, its pins D0-D7
  // wired to the adapter's sockets as wiring says.
  FakeCh341a(sim::Adapter& adapter, const ports::Wiring& wiring);
  ~FakeCh341a() override;
  FakeCh341a(const FakeCh341a&) = delete;
  FakeCh341a& operator=(const FakeCh341a&) = delete;

  // libusb_open fails as for a user without the udev rule.
  void denyAccess() { denyAccess_ = true; }
  // libusb_claim_interface fails as when another program holds the device.
  void holdByAnotherProgram() { held_ = true; }
  // After count more bulk transfers submitted (OUT or IN), the fault happens.
  void faultAfter(int count, Fault fault) {
    transfersBeforeFault_ = count;
    fault_ = fault;
  }
  // While a packet's pin reads wait to be taken by an IN transfer, the
  // device takes no further OUT packet; the host tries the packet again in
  // the next frame. With no IN transfer waiting, an OUT transfer that needs
  // one stalls until its timeout and ends timed out.
  void holdOffWhileAReplyIsUnread() { device_.holdOffWhileAReplyIsUnread(); }
  // A device that runs each sub-command other than a delay in nanos (750
  // as measured), and each microsecond of a delay in delayNanosPerMicro:
  // a faster one than the back-end may count on.
  void runAt(std::uint64_t nanos, std::uint64_t delayNanosPerMicro = 1000) { device_.runAt(nanos, delayNanosPerMicro); }
  // The output latch as a program before this one left it.
  void leaveLatchAt(std::uint8_t levels) { device_.leaveLatchAt(levels); }

  // Round trips the device saw: each OUT transfer counts once, with the IN
  // transfers that complete in the same frame as the first after it; an IN
  // transfer completing in a later frame counts again.
  long roundTrips() const { return roundTrips_; }
  long outTransfers() const { return outTransfers_; }
  long inTransfers() const { return inTransfers_; }
  long pinReads() const { return device_.pinReads(); }
  // Rising edges of socket 1's CLK while its CS is high: the clock cycles
  // the chip saw.
  long chipClockCycles() const { return device_.chipClockCycles(); }
  // The time the device spent since the last reset, on the adapter's timeline.
  std::uint64_t modelledNanos() const { return adapter_.nowNanos() - countsFrom_; }
  void resetCounts() {
    roundTrips_ = outTransfers_ = inTransfers_ = 0;
    device_.resetCounts();
    countsFrom_ = adapter_.nowNanos();
  }
  // Whatever the back-end did that libusb or the device does not allow,
  // one text each; empty when every call and byte was right.
  std::vector<std::string> protocolErrors() const;
  // The pins set as outputs by the last direction sub-command.
  std::uint8_t outputPins() const { return device_.outputPins(); }
  // The levels the output pins drove when a direction sub-command first
  // made any pin an output; nothing while none has.
  std::optional<std::uint8_t> levelsFirstDriven() const { return device_.levelsFirstDriven(); }
  // The datasheet timing limits the chips behind the device saw broken, as
  // of the device's last close (the adapter may be gone by the time a test
  // looks).
  const std::vector<std::string>& chipTimingViolations() const { return timingViolations_; }
  bool open() const override { return openCount_ > 0; }
  const Ch341aDevice& device() const { return device_; }
  const UsbDevice& model() const override { return device_; }
  bool claimed() const { return claimed_; }

  int openDevice() override;
  void closeDevice() override;
  int claim(int interface) override;
  int release(int interface) override;
  int submit(libusb_transfer* transfer) override;
  int cancel(libusb_transfer* transfer) override;
  int handleEvents(std::uint64_t timeoutNanos, const int* completed) override;
  void forget(libusb_transfer* transfer) override;

 private:
  // A transfer submitted and not yet handed back by its callback.
  struct InFlight {
    libusb_transfer* transfer;
    std::uint64_t deadlineNanos;    // when it times out
    int limit;                      // OUT: the bytes the device will take
    std::uint64_t endsAtNanos = 0;  // once ended: when its callback is due
  };

  // An endpoint as the device's descriptors give it; its type is USB's,
  // which libusb's transfer types follow.
  struct Endpoint {
    std::uint8_t address;
    int type;
    std::size_t maxPacketBytes;
  };
  const Endpoint* endpoint(unsigned char address) const;
  int faultNow();
  // Moves the bus on as far as it goes without waiting: OUT packets run,
  // replies taken by the IN transfers waiting for them.
  void runBus();
  void takeReplies();
  void end(InFlight flight, int status, std::uint64_t atNanos);
  void countInCompletion(std::uint64_t atNanos);

  sim::Adapter& adapter_;
  Ch341aDevice device_;
  std::vector<int> interfaces_;  // their numbers
  std::vector<Endpoint> endpoints_;

  bool denyAccess_ = false;
  bool held_ = false;
  int transfersBeforeFault_ = -1;  // negative: none planned
  Fault fault_ = Fault::Failed;
  bool unplugged_ = false;

  int openCount_ = 0;
  bool claimed_ = false;
  std::deque<InFlight> outs_, ins_;  // on the bus, in the order submitted
  std::vector<InFlight> ended_;      // status set, the callback not yet called
  bool shortOutDue_ = false;
  std::optional<std::uint64_t> outRetryAtNanos_;  // a NAKed OUT packet goes again then
  std::optional<std::uint64_t> frameCountedSinceOut_;

  long roundTrips_ = 0;
  long outTransfers_ = 0;
  long inTransfers_ = 0;
  std::uint64_t countsFrom_ = 0;
  std::vector<std::uint8_t> packet_;  // the OUT packet on the bus
  std::vector<std::string> errors_;   // of the libusb calls
  std::vector<std::string> timingViolations_;
};

}  // namespace testsupport
