// The back-end table: one row a back-end, in the order of the build's
// prog93_port_backend lines (port_backends.inc), with its driver where this
// build has it. A back-end whose library the build did not find, or whose
// PROG93_WITH_... option was OFF, keeps its row without a driver, so that
// list --ports and --help can say what this build lacks.
#include "ports/port_backend.h"

namespace ports {

#define PROG93_BUILT_BACKEND(folder, buildSwitch)  \
  namespace folder {                               \
  extern const PortDriver driver;                  \
  extern const PortBackendDescription description; \
  }
#define PROG93_LEFT_OUT_BACKEND(folder, buildSwitch, reason) \
  namespace folder {                                         \
  extern const PortBackendDescription description;           \
  }
#include "ports/port_backends.inc"
#undef PROG93_BUILT_BACKEND
#undef PROG93_LEFT_OUT_BACKEND

std::span<const PortBackendEntry> portBackends() {
#define PROG93_BUILT_BACKEND(folder, buildSwitch) \
  {#folder,                                       \
   folder::description.form,                      \
   folder::description.summary,                   \
   folder::description.udevRule,                  \
   buildSwitch,                                   \
   &folder::driver,                               \
   ""},
#define PROG93_LEFT_OUT_BACKEND(folder, buildSwitch, reason)                                                           \
  {#folder, folder::description.form, folder::description.summary, folder::description.udevRule, buildSwitch, nullptr, \
   reason},
  static const PortBackendEntry kBackends[] = {
#include "ports/port_backends.inc"
  };
#undef PROG93_BUILT_BACKEND
#undef PROG93_LEFT_OUT_BACKEND
  return kBackends;
}

}  // namespace ports
