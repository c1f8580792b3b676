#include "app/app_rig.h"

namespace kestrin::testing {

void ScreenLog::changed(const Screen& screen, const CursorState&) {
  if (failError_ != 0 && rowText(screen, failRow_, failCol_, static_cast<int>(failText_.size())) == failText_) {
    const int error = failError_;
    failError_ = 0;
    throw BasicError(error);
  }
}

void ScreenLog::flush(const Screen& screen, const CursorState& cursor) {
  screens.push_back(screen);
  lastCursor = cursor;
}

const Screen* ScreenLog::lastShowing(int row, int col, std::string_view text) const {
  for (auto it = screens.rbegin(); it != screens.rend(); ++it)
    if (rowText(*it, row, col, static_cast<int>(text.size())) == text) return &*it;
  return nullptr;
}

std::optional<ProgramEnd> AppRig::run(const std::function<void()>& step) {
  try {
    step();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

std::string sourceText(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace kestrin::testing
