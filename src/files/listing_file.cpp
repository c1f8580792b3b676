#include "files/listing_file.h"

#include <algorithm>

#include "basic/basic_error.h"
#include "basic/basic_text.h"

namespace kestrin {

namespace {

constexpr std::size_t kNameColumns = 8;
constexpr std::size_t kExtensionColumns = 3;
constexpr std::size_t kReadColumns = 13;

bool fitsPart(std::string_view part, std::size_t longest) {
  if (part.empty() || part.size() > longest) return false;
  // The cast keeps bytes above 127 from counting as negative, and so as blanks, where char is
  // signed.
  return std::none_of(part.begin(), part.end(),
                      [](char c) { return c == '.' || static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

std::optional<std::string> listingLineFor(std::string_view fileName) {
  const std::size_t dot = fileName.find('.');
  std::string_view name = fileName.substr(0, dot);
  std::string_view extension;
  if (dot != std::string_view::npos) {
    extension = fileName.substr(dot + 1);
    // Only the first dot splits the name, so "a.b.c" fails here on its extension "b.c", and
    // "demo." on an empty one.
    if (!fitsPart(extension, kExtensionColumns)) return std::nullopt;
  }
  if (!fitsPart(name, kNameColumns)) return std::nullopt;
  std::string line = upperCased(name);
  // One resize pads the name and adds the blank of column 9: "DEMO" grows to 9 characters, so the
  // extension starts in column 10.
  line.resize(kNameColumns + 1, ' ');
  line += upperCased(extension);
  line.resize(kNameColumns + 1 + kExtensionColumns, ' ');
  return line;
}

std::vector<std::string> listingLines(std::vector<std::string> fileNames) {
  std::vector<std::pair<std::string, std::string>> entries;  // line, name
  for (std::string& name : fileNames)
    if (auto line = listingLineFor(name)) entries.emplace_back(std::move(*line), std::move(name));
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> lines;
  lines.reserve(entries.size());
  for (auto& entry : entries) lines.push_back(std::move(entry.first));
  return lines;
}

bool listsBasicSource(std::string_view line) { return line.find("BAS") != std::string_view::npos; }

std::string sourceNameFromListingLine(std::string_view line) {
  std::string name;
  for (char c : lowerCased(line.substr(0, kReadColumns)))
    if (c != ' ') name += c;
  // Guards the unsigned subtraction below; "DEMO     BAS" has become "demobas" here and is cut to
  // "demo".
  if (name.size() < 3) throw BasicError(5);
  name.resize(name.size() - 3);
  name += ".bas";
  return name;
}

}  // namespace kestrin
