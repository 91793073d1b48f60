#include "host/script_session.h"

#include "host/png_file.h"
#include "platform/quoted_text.h"

namespace host {

ScriptSession::ScriptSession(const platform::Surface& surface, KeyScriptReader script, std::string shotsDir,
                             std::string finalScreenshot, EventLog& log)
    : surface_(surface),
      script_(std::move(script)),
      shotsDir_(std::move(shotsDir)),
      finalScreenshot_(std::move(finalScreenshot)),
      log_(log) {}

std::optional<std::uint8_t> ScriptSession::nextKey() {
  for (;;) {
    const std::optional<ScriptItem> item = script_.next();
    if (!item) return std::nullopt;
    if (!item->isShot) return item->byte;
    const std::string path = (shotsDir_.empty() ? std::string(".") : shotsDir_) + "/" + item->shotName + ".png";
    if (writeShot(path)) log_.write("shot " + item->shotName);
  }
}

void ScriptSession::writeFinalScreenshot() {
  if (finalWritten_ || finalScreenshot_.empty()) return;
  finalWritten_ = true;
  writeShot(finalScreenshot_);
}

bool ScriptSession::writeShot(const std::string& path) {
  if (writeSurfacePng(surface_, path)) return true;
  failures_.emplace_back("cannot write screenshot " + platform::quotedText(path));
  return false;
}

}  // namespace host
