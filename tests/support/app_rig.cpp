#include "support/app_rig.h"

namespace kestrin::testing {

void ScreenLog::changed(const Screen& screen, const CursorState&) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (rowText(screen, it->row, it->col, static_cast<int>(it->text.size())) == it->text) {
      const int error = it->error;
      failures_.erase(it);
      throw BasicError(error);
    }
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
