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
