#include "app/options.h"

#include <getopt.h>

#include <string_view>

#include "app/command_line.h"

namespace kestrin {

namespace {

// What getopt_long gives for each option.  The short options are their
// own letters; a long option without a short one takes a code above the
// letters.  A later option is one more row here, one more code and one
// more case below.
enum Code : int {
  kEndOfOptions = -1,
  kOperand = 1,  // an argument of the command tail, in its place
  kMissing = ':',
  kUnknown = '?',
  kDirectory = 'C',
  kHelp = 'h',
  kOutput = 'o',
  kVersion = 'V',
  kList = 0x100,
  kEach,
  kFiles0From,
  kModules,
};

// "-" first: the arguments of the command tail come back in their place
// (code 1), so that options may stand between them and none is moved;
// ":" next: a missing directory comes back as ':'.
constexpr char kShortOptions[] = "-:C:ho:V";

constexpr option kLongOptions[] = {
    {"each", no_argument, nullptr, kEach},
    {"files0-from", required_argument, nullptr, kFiles0From},
    {"help", no_argument, nullptr, kHelp},
    {"list", no_argument, nullptr, kList},
    {"modules", no_argument, nullptr, kModules},
    {"output", required_argument, nullptr, kOutput},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The refusals of options that are each well formed but do not make a
// run together.
std::string refusedCombination(const Options& options) {
  // The names of --files0-from are the sources: no operand may be given
  // beside them, as wc and du have it.
  if (options.sourceList && !options.tail.empty())
    return "extra operand '" + options.tail.front() +
           "': source operands cannot be combined with --files0-from";
  // A tail of blanks is no tail.
  if (options.listForScripts && commandTailOf(options.tail).empty() && !options.sourceList)
    return "option '--list' needs a source name";
  if (options.each && options.tail.empty() && !options.sourceList)
    return "option '--each' needs a source name";
  // The main file has the source's own name: beside the source it would
  // be the source.
  if (options.modules && options.outputDirectory.empty())
    return "option '--modules' needs an output directory (-o DIR) other than the source's";
  // The menu's extractions keep their own form.
  if (options.modules && commandTailOf(options.tail).empty() && !options.sourceList)
    return "option '--modules' needs a source name";
  // A program split in part would not build again.
  if (options.modules && !options.each && options.tail.size() > 1)
    return "option '--modules' splits a whole program: no routine name (--each for several sources)";
  return {};
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
  Options options;
  const auto stop = [&options](Options::Action action, std::string refusal = {}) {
    options.action = action;
    options.refusal = std::move(refusal);
    return options;
  };

  // getopt_long reads a C argument vector, the program's name first.
  std::vector<std::string> held;
  held.reserve(args.size() + 1);
  held.emplace_back("kestrin");
  held.insert(held.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(held.size() + 1);
  for (std::string& arg : held) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(held.size());

  // Its state is the C library's: started afresh (optind 0) for every
  // reading, and its own messages left unsaid for ours.
  optind = 0;
  opterr = 0;
  for (;;) {
    // Every argument is read whole (short options never run together),
    // so the next one to be read is the one an answer is about.
    const int at = optind == 0 ? 1 : optind;
    const std::string_view arg = at < argc ? std::string_view(argv[at]) : std::string_view();
    const int code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr);
    if (code == kEndOfOptions) break;
    // A short option that does not end its argument ("-hV", "-xh"):
    // refused whole, as no option runs into another.
    const bool runsOn = optind == at && !arg.starts_with("--");
    switch (code) {
      case kOperand:
        // A lone "-" is no name of a source.
        if (std::string_view(optarg) == "-") return stop(Options::Action::kRefuse, "unknown option '-'");
        options.tail.emplace_back(optarg);
        break;
      case kHelp:
      case kVersion:
        if (runsOn) return stop(Options::Action::kRefuse, "unknown option '" + std::string(arg) + "'");
        return stop(code == kHelp ? Options::Action::kHelp : Options::Action::kVersion);
      case kList:
        options.listForScripts = true;
        break;
      case kEach:
        options.each = true;
        break;
      case kFiles0From:
        if (optarg[0] == '\0')
          return stop(Options::Action::kRefuse, "option '--files0-from' needs a file name");
        options.sourceList = std::string(optarg);
        break;
      case kModules:
        options.modules = true;
        break;
      case kDirectory:
        options.directories.emplace_back(optarg);
        break;
      case kOutput:
        if (optarg[0] == '\0')
          return stop(Options::Action::kRefuse,
                      std::string("option '") + (arg.starts_with("--") ? "--output" : "-o") + "' needs a directory");
        options.outputDirectory = optarg;
        break;
      case kMissing:
        return stop(Options::Action::kRefuse,
                    optopt == kFiles0From
                        ? std::string("option '--files0-from' needs a file name")
                        : std::string("option '") +
                              (optopt == kDirectory ? "-C" : arg.starts_with("--") ? "--output" : "-o") +
                              "' needs a directory");
      case kUnknown:  // an unknown option, or a value given to one that takes none
      default:
        return stop(Options::Action::kRefuse, "unknown option '" + std::string(arg) + "'");
    }
  }
  // Everything after "--" belongs to the tail.
  for (int i = optind; i < argc; ++i) options.tail.emplace_back(argv[i]);
  if (std::string refusal = refusedCombination(options); !refusal.empty())
    return stop(Options::Action::kRefuse, std::move(refusal));
  return options;
}

}  // namespace kestrin
