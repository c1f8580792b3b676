// STUB: replaced by the real console.
#include "console/console.h"

#include "console/basic_error.h"

namespace kestrin {

Console::Console(ConsoleDevices devices, bool monochrome, bool interactive)
    : dev_(devices), monochrome_(monochrome), interactive_(interactive) {}
void Console::clearScreen() {}
void Console::locate(int, int) {}
void Console::setColor(int) {}
void Console::setColor(int, int) {}
void Console::resetDisplayMode() {}
void Console::print(std::string_view) {}
void Console::printLine(std::string_view) {}
void Console::printNumber(std::int32_t) {}
void Console::newLine() {}
Key Console::pollKey() { return {}; }
std::string Console::inputLine() { return {}; }
void Console::tone(int, float) {}
void Console::pause(std::int32_t) {}
void Console::registerEndAction(std::function<void()> action) {
  endActions_.push_back(std::move(action));
}
void Console::endProgram(int exitStatus) {
  for (auto& action : endActions_) action();
  throw ProgramEnd{exitStatus, 0};
}

}  // namespace kestrin
