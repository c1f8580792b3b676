#include "app/source_operands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "basic/basic_text.h"
#include "files/file_names.h"

namespace kestrin {
namespace {

bool endsInBas(std::string_view name) {
  return name.size() >= 4 && lowerCased(name.substr(name.size() - 4)) == ".bas";
}

bool isRegularFile(Disk& disk, const std::string& path) {
  struct stat info;
  return disk.stat(path, info, true) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

bool namesSourceAsGiven(Disk& disk, std::string_view operand) {
  if (operand.find('/') == std::string_view::npos && !endsInBas(operand)) return false;
  return isRegularFile(disk, std::string(operand));
}

std::string whyPathIsNoSource(Disk& disk, std::string_view operand) {
  if (operand.find('/') == std::string_view::npos) return {};
  struct stat info;
  if (disk.stat(std::string(operand), info, true) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return "is not a regular file";
  return {};
}

std::string refusedSecondOperand(Disk& disk, const std::vector<std::string>& tail) {
  if (tail.size() < 2) return {};
  const std::string& operand = tail[1];
  if (operand.empty() || operand.starts_with('/')) return {};
  if (operand.find('/') != std::string::npos) {
    if (!isRegularFile(disk, operand)) return {};
    return operand + ": is a source file, not a routine name: use --each to split several sources";
  }
  const std::string name = endsInBas(operand) ? operand : operand + ".bas";
  for (char c : name)
    if (isRefusedInFileName(static_cast<unsigned char>(c))) return {};
  if (!isRegularFile(disk, resolveFileName(disk, name))) return {};
  const std::string routine = endsInBas(operand) ? operand.substr(0, operand.size() - 4) : operand;
  return operand + ": is a source file here, not a routine name: use --each to split several "
                   "sources, or /" + routine + " for the routines whose first line holds " +
         upperCased(routine);
}

}  // namespace kestrin
