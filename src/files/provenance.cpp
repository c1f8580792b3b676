#include "files/provenance.h"

#include <cerrno>

namespace kestrin {

const char* attributeOf(Provenance::Kind kind) {
  switch (kind) {
    case Provenance::Kind::kSource:
      return "user.kestrin.source";
    case Provenance::Kind::kModule:
      return "user.kestrin.module";
  }
  return "user.kestrin.source";
}

std::optional<Provenance> readProvenance(Disk& disk, int fd, Provenance::Kind kind) {
  const char* const name = attributeOf(kind);
  // Room for the longest path at once; a longer record is asked for its
  // size and read again.
  std::string value(4096, '\0');
  for (int tries = 0; tries < 3; ++tries) {
    const ssize_t got = disk.fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return Provenance{kind, std::move(value)};
    }
    if (errno != ERANGE) return std::nullopt;
    const ssize_t size = disk.fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    value.assign(static_cast<std::size_t>(size) + 1, '\0');
  }
  return std::nullopt;
}

bool keepProvenance(Disk& disk, int fd, const Provenance& provenance) {
  if (provenance.path.empty()) return false;
  return disk.fsetxattr(fd, attributeOf(provenance.kind), provenance.path.data(), provenance.path.size()) == 0;
}

}  // namespace kestrin
