// STUB: replaced by the real file channels.
#include "files/file_channels.h"

#include "console/basic_error.h"
#include "console/console.h"

namespace kestrin {

struct FileChannels::Impl {};

FileChannels::FileChannels(Console& console) : impl_(std::make_unique<Impl>()) {
  console.registerEndAction([this] { closeAll(); });
}
FileChannels::~FileChannels() = default;
std::int16_t FileChannels::freeChannel() const { return 1; }
void FileChannels::openForInput(std::string_view, std::int16_t) { throw BasicError(53); }
void FileChannels::openForOutput(std::string_view, std::int16_t) { throw BasicError(67); }
void FileChannels::readLine(std::int16_t, std::string&) { throw BasicError(52); }
std::string FileChannels::readLine(std::int16_t channel) {
  std::string line;
  readLine(channel, line);
  return line;
}
bool FileChannels::atEnd(std::int16_t) { throw BasicError(52); }
void FileChannels::writeLine(std::int16_t, std::string_view) { throw BasicError(52); }
void FileChannels::closeChannel(std::int16_t) {}
void FileChannels::closeAll() {}
void FileChannels::deleteFile(std::string_view) { throw BasicError(53); }
std::optional<std::int32_t> FileChannels::fileLength(std::string_view) { return std::nullopt; }
void FileChannels::runShellCommand(std::string_view) { throw BasicError(5); }

}  // namespace kestrin
