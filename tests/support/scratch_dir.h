// A fresh, empty current directory for a test, removed afterwards.
// Kestrin works only in the current directory, so file tests chdir.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kestrin::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` exactly (no line-end translation) into `name`.
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

}  // namespace kestrin::testing
