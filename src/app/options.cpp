/*
 * Turns the argument list into an Options value in one pass from left to right, without touching
 * disk or console. Arguments with no leading dash gather in the tail in their order, while options
 * set fields and may use up the argument after them. Help, version or a refusal ends the pass at
 * once, so nothing to its right is looked at.
 */
#include "app/options.h"

#include <string_view>

namespace kestrin {

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  const auto stop = [&options](Options::Action action, std::string refusal = {}) {
    options.action = action;
    options.refusal = std::move(refusal);
    return options;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || !arg.starts_with('-')) {
      options.tail.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg == "-h" || arg == "--help") {
      return stop(Options::Action::kHelp);
    } else if (arg == "-V" || arg == "--version") {
      return stop(Options::Action::kVersion);
    } else if (arg == "--list") {
      options.listForScripts = true;
    } else if (arg == "--each") {
      options.each = true;
    } else if (arg == "-o" || arg == "--output") {
      // The bound is tested first, so args[i + 1] is never read past the end. The next argument is
      // taken even when it begins with a dash: "-o --list" names a directory "--list".
      if (i + 1 == args.size() || args[i + 1].empty())
        return stop(Options::Action::kRefuse, "option '" + arg + "' needs a directory");
      options.outputDirectory = args[++i];
    } else if (arg.starts_with("--output=")) {
      // 9 is the length of "--output=", so "--output=out" gives "out".
      if (arg.size() == 9) return stop(Options::Action::kRefuse, "option '--output' needs a directory");
      options.outputDirectory = arg.substr(9);
    } else if (arg.starts_with("-o") && !arg.starts_with("--")) {
      options.outputDirectory = arg.substr(2);
    } else if (arg == "-C") {
      if (i + 1 == args.size()) return stop(Options::Action::kRefuse, "option '-C' needs a directory");
      options.directories.push_back(args[++i]);
    } else if (arg.starts_with("-C")) {
      options.directories.push_back(arg.substr(2));
    } else {
      return stop(Options::Action::kRefuse, "unknown option '" + arg + "'");
    }
  }
  return options;
}

}  // namespace kestrin
