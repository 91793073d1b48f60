#include "support/device_faults.h"

#include <utility>

namespace testsupport {

std::vector<NoDeviceCase>& noDeviceCases() {
  static std::vector<NoDeviceCase> rows;
  return rows;
}

std::vector<FaultCase>& faultCases() {
  static std::vector<FaultCase> rows;
  return rows;
}

DeviceFaultRows::DeviceFaultRows(std::vector<NoDeviceCase> absent, std::vector<FaultCase> failing) {
  for (NoDeviceCase& row : absent) noDeviceCases().push_back(std::move(row));
  for (FaultCase& row : failing) faultCases().push_back(std::move(row));
}

}  // namespace testsupport
