#include "extract/module_split.h"

#include <algorithm>

#include "extract/routine_splitter.h"
#include "extract/script_listing.h"
#include "files/file_names.h"
#include "files/line_reader.h"

namespace kestrin {
namespace {

constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kNul = 0;
constexpr char kEndOfText = 26;

// The longest module name before its number and ".bas": room for ten
// digits and the extension within the 255 bytes of a file name.
constexpr std::size_t kLongestStem = 240;

// Whether `line` (its NULs left out) begins, after its blanks, with the
// preprocessor's #include, in any letter case.
bool usesPreprocessorInclude(std::string_view line) {
  const std::size_t at = line.find_first_not_of(" \t");
  if (at == std::string_view::npos || line[at] != '#') return false;
  constexpr std::string_view kWord = "include";
  if (line.size() - at - 1 < kWord.size()) return false;
  for (std::size_t i = 0; i < kWord.size(); ++i)
    if ((line[at + 1 + i] | 0x20) != kWord[i]) return false;
  return true;
}

}  // namespace

ModuleSplit splitIntoModules(std::string_view source) {
  ModuleSplit split;
  RoutineSplitter splitter(SplitRules::everyRoutine());
  const char* const text = source.data();
  const char* const textEnd = text + source.size();
  std::string withoutNuls;
  bool open = false;
  ModuleSpan routine;
  // Where the line before the one in work ended its text and its line end.
  std::size_t lastContentEnd = 0;
  std::size_t pos = 0;

  const auto close = [&](std::size_t lineEndAt, std::size_t end) {
    routine.lineEndAt = lineEndAt;
    routine.end = end;
    split.routines.push_back(std::move(routine));
    routine = ModuleSpan{};
    open = false;
  };

  while (pos < source.size() && text[pos] != kEndOfText) {
    const char* const from = text + pos;
    const char* stop = LineReader::findLineByte(from, textEnd);
    bool nuls = false;
    while (stop != textEnd && *stop == kNul) {
      nuls = true;
      stop = LineReader::findLineByte(stop + 1, textEnd);
    }
    std::string_view line(from, static_cast<std::size_t>(stop - from));
    if (nuls) {
      withoutNuls.assign(line);
      std::erase(withoutNuls, kNul);
      line = withoutNuls;
    }
    const std::size_t contentEnd = static_cast<std::size_t>(stop - text);
    std::size_t next = contentEnd;
    if (stop != textEnd) next += (*stop == kCr && stop + 1 != textEnd && stop[1] == kLf) ? 2 : 1;

    if (split.style == IncludeStyle::kMetacommand && usesPreprocessorInclude(line))
      split.style = IncludeStyle::kPreprocessor;
    const LineActions actions = splitter.step(line);
    // A routine begun while one is open cuts that one short before this line.
    if (actions.begin && open) close(lastContentEnd, pos);
    if (actions.begin) {
      open = true;
      routine.begin = pos;
      routine.firstLine.assign(line);
    }
    if (actions.end && open) close(contentEnd, next);
    lastContentEnd = contentEnd;
    pos = next;
  }
  splitter.finish();
  if (open) close(lastContentEnd, pos);
  return split;
}

std::string includeLine(IncludeStyle style, std::string_view fileName) {
  std::string line = style == IncludeStyle::kPreprocessor ? "#include \"" : "'$INCLUDE: '";
  line += fileName;
  line += style == IncludeStyle::kPreprocessor ? '"' : '\'';
  return line;
}

std::string moduleStem(std::string_view firstLine) {
  std::string stem(listedRoutineName(firstLine).substr(0, kLongestStem));
  for (char& c : stem)
    if (c == '\\' || isRefusedInFileName(static_cast<unsigned char>(c))) c = '_';
  if (stem.empty()) stem = "unknown";
  return stem;
}

std::string mainProgramText(std::string_view source, const ModuleSplit& split,
                            const std::vector<std::string>& fileNames) {
  std::size_t kept = source.size();
  for (const ModuleSpan& routine : split.routines) kept -= routine.lineEndAt - routine.begin;
  std::string text;
  text.reserve(kept + split.routines.size() * 32);
  std::size_t from = 0;
  for (std::size_t i = 0; i < split.routines.size(); ++i) {
    const ModuleSpan& routine = split.routines[i];
    text.append(source.substr(from, routine.begin - from));
    text += includeLine(split.style, fileNames[i]);
    text.append(source.substr(routine.lineEndAt, routine.end - routine.lineEndAt));
    from = routine.end;
  }
  text.append(source.substr(from));
  return text;
}

}  // namespace kestrin
