// The --port forms of this build's back-ends, from the back-end table, as
// the program's refusals list them: "sim, ppdev:/dev/parportN or ch341a[:N]".
#pragma once

#include <string>
#include <vector>

#include "ports/port_backend.h"

namespace testsupport {

inline std::string builtPortForms() {
  std::vector<std::string> forms;
  for (const ports::PortBackendEntry& entry : ports::portBackends())
    if (entry.driver) forms.emplace_back(entry.form);
  std::string text;
  for (std::size_t i = 0; i < forms.size(); ++i)
    text += (i == 0 ? "" : i + 1 == forms.size() ? " or " : ", ") + forms[i];
  return text;
}

}  // namespace testsupport
