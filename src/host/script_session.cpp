#include "host/script_session.h"

#include <cstdio>

#include "host/png_file.h"

namespace host {

ScriptSession::ScriptSession(const platform::Surface& surface, std::vector<ScriptItem> script, std::string shotsDir,
                             std::string finalScreenshot, EventLog& log)
    : surface_(surface),
      script_(std::move(script)),
      shotsDir_(std::move(shotsDir)),
      finalScreenshot_(std::move(finalScreenshot)),
      log_(log) {}

std::optional<std::uint8_t> ScriptSession::nextKey() {
  while (position_ < script_.size() && script_[position_].isShot) {
    const std::string& name = script_[position_].shotName;
    const std::string path = (shotsDir_.empty() ? std::string(".") : shotsDir_) + "/" + name + ".png";
    if (writeSurfacePng(surface_, path))
      log_.write("shot " + name);
    else
      std::fprintf(stderr, "prog93: cannot write screenshot %s\n", path.c_str());
    ++position_;
  }
  if (position_ == script_.size()) return std::nullopt;
  return script_[position_++].byte;
}

void ScriptSession::writeFinalScreenshot() {
  if (finalWritten_ || finalScreenshot_.empty()) return;
  finalWritten_ = true;
  if (!writeSurfacePng(surface_, finalScreenshot_))
    std::fprintf(stderr, "prog93: cannot write screenshot %s\n", finalScreenshot_.c_str());
}

}  // namespace host
