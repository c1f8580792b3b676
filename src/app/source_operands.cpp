#include "app/source_operands.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "basic/basic_error.h"
#include "basic/basic_text.h"
#include "files/file_names.h"

namespace kestrin {
namespace {

bool endsInBas(std::string_view name) {
  // The size test comes first because size() - 4 would wrap around for a shorter name.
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

std::vector<FileIdentity> filesNamedBy(Folder& sources, const std::vector<std::string>& operands) {
  Disk& disk = sources.disk();
  std::vector<FileIdentity> files;
  const auto take = [&](const std::string& path) {
    struct stat info;
    if (path.empty() || disk.stat(path, info, true) != 0 || !S_ISREG(info.st_mode)) return false;
    files.push_back({info.st_dev, info.st_ino});
    return true;
  };
  // A name found only when letter case is ignored needs the directory
  // read: once for every such name, and forgotten afterwards, since each
  // source is looked up afresh when its turn comes.
  bool read = false;
  for (const std::string& operand : operands) {
    // A name as given that reaches its file is that file (see
    // namesSourceAsGiven): the name rules never judge it.
    if (take(operand) && (endsInBas(operand) || operand.find('/') != std::string::npos)) continue;
    if (operand.find('/') != std::string::npos) continue;
    // What the name rules make of it: the lower-case name, ".bas" added
    // when it has no dot, found whatever its letter case.
    std::string rule = lowerCased(operand);
    if (rule.find('.') == std::string::npos) rule += ".bas";
    if (take(rule)) continue;
    try {
      if (!read) {
        read = true;
        sources.takeSnapshot();
      }
      if (const std::optional<FileFacts> facts = sources.examine(rule, 0)) take(facts->name);
    } catch (const BasicError&) {
      // A name the rules refuse names no file; a directory that cannot be
      // read leaves the name to be looked up as it comes.
    }
  }
  if (read) sources.forgetSnapshot();
  return files;
}

std::string refusedModulesDirectory(Disk& disk, const std::vector<std::string>& sources,
                                    const Folder& output, const std::string& outputPath) {
  const std::optional<FileIdentity> target = output.identity();
  if (!target) return {};
  for (const std::string& source : sources) {
    const std::size_t slash = source.rfind('/');
    const std::string directory =
        slash == std::string::npos ? "." : slash == 0 ? "/" : source.substr(0, slash);
    struct stat info {};
    if (disk.stat(directory, info, true) != 0) continue;
    if (FileIdentity{info.st_dev, info.st_ino} == *target)
      return outputPath + ": is the directory of the source " + source +
             ", where its main file would take the source's name: --modules needs another -o DIR";
  }
  return {};
}

}  // namespace kestrin
