// Kestrin's entry point, built as two programs: kestrin-terminal, the
// whole program, and kestrin, the batch form alone, which hands a
// terminal over to kestrin-terminal (startTerminalForm below).  It
// chooses the devices (a real terminal, or the batch form when there is
// none), runs the program and ends the process the way the program
// ended: with its exit status, or by the signal that ended it, the
// terminal restored in every case.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/driver.h"
#include "app/options.h"
#include "app/source_list.h"
#include "app/source_operands.h"
#include "console/console.h"
#include "files/folder.h"
#include "files/standard_output.h"
#include "program/report.h"
#include "terminal/batch_devices.h"
#include "terminal/signal_watch.h"
#include "terminal/system_clock.h"
#include "sound/speaker_factory.h"  // MuteSpeaker, all in the header
#if !KESTRIN_TERMINAL_BY_EXEC
#include "sound/wav_recorder.h"
#include "terminal/crash_restore.h"
#include "terminal/terminal.h"
#endif

namespace {

constexpr std::string_view kUsage =
    "Usage: kestrin [-C DIR] [-o DIR] [--] [SOURCE [ROUTINE]]\n"
    "       kestrin --each [-C DIR] [-o DIR] [--] SOURCE...\n"
    "       kestrin [--list] [--modules] --files0-from=FILE [-C DIR] [-o DIR]\n"
    "       kestrin --list [-C DIR] [-o DIR] [--] SOURCE [ROUTINE]\n"
    "       kestrin --list --each [-C DIR] [-o DIR] [--] SOURCE...\n"
    "       kestrin --modules [--each] [--list] [-C DIR] -o DIR [--] SOURCE...\n"
    "       kestrin -h | --help | -V | --version\n"
    "\n"
    "Kestrin takes BASIC programs apart.  It copies every procedure of a\n"
    "\".bas\" file of the current directory (each block from a SUB or FUNCTION\n"
    "line to the next END SUB or END FUNCTION line, in any letter case and\n"
    "indented; also CONSTRUCTOR, DESTRUCTOR, OPERATOR, PROPERTY and DEF FN)\n"
    "into a routine file of its own, named after the procedure.\n"
    "\n"
    "  kestrin               the menu: Enter lists the .bas files, a name\n"
    "                        extracts its routines, L lists a file's routine\n"
    "                        names, Q quits\n"
    "  kestrin demo          extract every routine of demo.bas, then end\n"
    "  kestrin demo /print   extract only the routines whose first line\n"
    "                        holds PRINT (the slash may be left off)\n"
    "  kestrin --each -o parts *.bas\n"
    "                        split every program into parts/, no routine\n"
    "                        file of the run written over another\n"
    "  kestrin --modules -o parts game.bas\n"
    "                        split game.bas into modules that build again:\n"
    "                        every routine exactly as it stands into\n"
    "                        parts/NAME.bas, the rest into parts/game.bas\n"
    "                        with an include line in place of each routine\n"
    "                        (qb64 -c parts/game.bas, or fbc)\n"
    "\n"
    "SOURCE is a file that exists as given (a path, or a name ending in\n"
    ".bas in any case), else a DOS-style name of the current directory.\n"
    "\n"
    "Options:\n"
    "  -C DIR                work in DIR, as if started there\n"
    "  -o, --output DIR      write the routine files into DIR (made with\n"
    "                        its parents when missing)\n"
    "  --each                every argument is a source, extracted in turn\n"
    "  --files0-from=FILE    the sources are the names in FILE, each ended by\n"
    "                        a NUL byte (find -print0, git ls-files -z), as\n"
    "                        --each takes them; FILE - is standard input\n"
    "  --list                write nothing: list the routines that the\n"
    "                        extraction would take, one a line, five fields\n"
    "                        apart by tabs: name, keyword (SUB, FUNCTION,\n"
    "                        ...), first and end line number, the routine\n"
    "                        file it would write; with --each, every SOURCE,\n"
    "                        and a sixth field: the source\n"
    "  --modules             split each SOURCE into module files and a main\n"
    "                        file under its own name (needs -o DIR, not the\n"
    "                        source's directory); a split again refreshes\n"
    "                        its own files, any other file at a name gives\n"
    "                        a number (NAME2.bas)\n"
    "  --                    end of the options: what follows is SOURCE and\n"
    "                        ROUTINE, even when it begins with \"-\"\n"
    "  -h, --help            this text\n"
    "  -V, --version         the version\n"
    "A long option may be shortened to a beginning no other one shares.\n"
    "\n"
    "On a terminal Kestrin shows a PC-style 80 x 25 screen.  When standard\n"
    "input or output is not a terminal it draws nothing: standard output gets\n"
    "the name of each routine file written; standard error is quiet unless\n"
    "something fails: \"kestrin: FILE: reason (error N at line L)\".\n"
    "\n"
    "Settings (environment variables):\n"
    "  NO_COLOR=1            draw without colours (any non-empty value)\n"
    "  ESCDELAY=ms           how long a lone Esc waits for a key sequence\n"
    "                        to follow (default 25)\n"
    "  KESTRIN_SOUND=off     no sound: tones neither sound nor wait\n"
    "  KESTRIN_WAV=file      record every tone of a terminal run into a\n"
    "                        WAV file\n"
    "\n"
    "Exit status:\n"
    "  0    the user quit, or a command-line run completed\n"
    "  1    an error was reported, a name was refused, a named routine was\n"
    "       not found, or a file, the recording or standard output could\n"
    "       not be written (said on standard error)\n"
    "  2    a wrong option or directory, no terminal and no source name,\n"
    "       a --files0-from list that cannot be read or a SOURCE beside it,\n"
    "       a second argument that is a source file (use --each or /NAME),\n"
    "       --modules without -o DIR or into a source's own directory,\n"
    "       or the recording cannot be created\n"
    "  130  Ctrl+C or Ctrl+Break while a line was typed\n"
    "  A signal that ends programs (SIGTERM, SIGHUP, SIGUSR1, ...) ends\n"
    "  Kestrin as it would any program, after its files are stored and the\n"
    "  terminal is restored.\n"
    "\n"
    "See kestrin(1) for the whole manual.\n";

void print(std::FILE* to, std::string_view text) { std::fwrite(text.data(), 1, text.size(), to); }

bool noColorWanted() {
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

// Ends the process by `signal`, as it would have ended without Kestrin's
// handler; the exit status of a shell's convention if that fails.
int endBySignal(int signal) {
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  std::raise(signal);
  return 128 + signal;
}

// Runs the program.  A terminating signal comes back in the result, to be
// re-raised once the files are stored, the devices closed (a sound
// recording is written as its speaker goes) and the terminal given back.
kestrin::ProgramEnd run(kestrin::Console& console, kestrin::Report& report,
                        const std::vector<std::string>& args, const kestrin::RunSettings& settings) {
  try {
    return kestrin::runProgram(console, report, args, kestrin::systemDisk(), settings);
  } catch (const std::bad_alloc&) {
    // Before the trap was in force, or while it ended the program.
    return {1, 0, {std::strerror(ENOMEM)}, true};
  } catch (const std::exception& e) {
    return {1, 0, {std::string("internal error: ") + e.what()}, true};
  } catch (...) {
    return {1, 0, {"internal error"}, true};
  }
}

// A failure of the end itself: said, and the run counts as failed.
void addFailure(kestrin::ProgramEnd& end, std::string words) {
  end.lastWords.push_back(std::move(words));
  if (end.signal == 0 && end.exitStatus == 0) end.exitStatus = 1;
}

// Whether everything written to standard output has reached it; if not,
// says so on standard error.
bool outputStored() {
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  kestrin::writeMessageLine(stderr, std::string("standard output: ") + std::strerror(errno));
  return false;
}

// The last words on standard error, then the end: the exit status, or
// the signal that ended the program.
int finish(const kestrin::ProgramEnd& end) {
  for (const std::string& words : end.lastWords) kestrin::writeMessageLine(stderr, words);
  return end.signal != 0 ? endBySignal(end.signal) : end.exitStatus;
}

#if KESTRIN_TERMINAL_BY_EXEC
// The directory this program's file stands in, as the system tells it
// (the link /proc/self/exe: the file itself, whatever link or relative
// name started it); none, with errno set, when the system does not tell.
// Neither argv[0], PATH nor the current directory is consulted: what
// runs next must come from where this program was installed, never from
// where a caller points.
std::optional<std::string> ownDirectory() {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof self || self[0] != '/') {
    if (length > 0) errno = ENAMETOOLONG;
    return std::nullopt;
  }
  const std::string_view path(self, static_cast<std::size_t>(length));
  return std::string(path.substr(0, path.rfind('/')));
}

// On a terminal the terminal form takes over, with the same arguments, in
// the same process: kestrin-terminal, this program with the terminal and
// the sound card besides, where it is installed (KESTRIN_TERMINAL_FORM_DIR
// from this program's directory), else beside this one (a build
// directory).  It draws, or falls back on the batch form itself when the
// terminal is one ncurses cannot drive.  The batch form, which scripts
// start again and again, thus loads neither ncurses nor ALSA.  Returns
// only when the terminal form cannot be started.
int startTerminalForm(char** argv) {
  const std::optional<std::string> dir = ownDirectory();
  if (!dir) {
    kestrin::writeMessageLine(stderr, std::string("the terminal form: this program's own directory is not known: "
                                                  "/proc/self/exe: ") + std::strerror(errno));
    return 1;
  }
  const std::string installed = *dir + "/" KESTRIN_TERMINAL_FORM_DIR "/kestrin-terminal";
  execv(installed.c_str(), argv);
  const int notInstalled = errno;
  if (notInstalled == ENOENT) {
    const std::string beside = *dir + "/kestrin-terminal";
    execv(beside.c_str(), argv);
    if (errno != ENOENT) {
      kestrin::writeMessageLine(stderr, "the terminal form, " + beside + ": " + std::strerror(errno));
      return 1;
    }
  }
  kestrin::writeMessageLine(stderr, "the terminal form, " + installed + ": " + std::strerror(notInstalled));
  return 1;
}
#endif

}  // namespace

// Everything main does; a start-up failure (no descriptor, pipe or
// memory left, a terminal that cannot be started) comes out as an
// exception, for main to say.
int runKestrin(int argc, char** argv) {
  const kestrin::Options options =
      kestrin::parseOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  switch (options.action) {
    case kestrin::Options::Action::kHelp:
      print(stdout, kUsage);
      return outputStored() ? 0 : 1;
    case kestrin::Options::Action::kVersion:
      print(stdout, "kestrin " KESTRIN_VERSION "\n");
      return outputStored() ? 0 : 1;
    case kestrin::Options::Action::kRefuse:
      kestrin::writeMessageLine(stderr, options.refusal);
      print(stderr, "Try 'kestrin --help'.\n");
      return 2;
    case kestrin::Options::Action::kRun:
      break;
  }
#if KESTRIN_TERMINAL_BY_EXEC
  // Before -C is followed: the terminal form reads the arguments anew.
  if (!options.listForScripts && isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1)
    return startTerminalForm(argv);
#endif
  for (const std::string& dir : options.directories) {
    if (chdir(dir.c_str()) != 0) {
      kestrin::writeMessageLine(stderr, dir + ": " + std::strerror(errno));
      return 2;
    }
  }
  // --files0-from: the sources are the list's names, all known before
  // the run begins (read before the signals are watched, so that an
  // ending signal ends a list that never ends).
  kestrin::SourceList sourceList;
  if (options.sourceList) {
    sourceList = kestrin::readSourceList(kestrin::systemDisk(), *options.sourceList);
    if (!sourceList.failure.empty()) {
      kestrin::writeMessageLine(stderr, *options.sourceList + ": " + sourceList.failure);
      return 2;
    }
    if (sourceList.names.empty()) {
      for (const std::string& complaint : sourceList.complaints) kestrin::writeMessageLine(stderr, complaint);
      return sourceList.complaints.empty() ? 0 : 1;
    }
  }
  const std::vector<std::string>& args = options.sourceList ? sourceList.names : options.tail;
  const bool each = options.each || options.sourceList.has_value();

  // The listing for scripts draws nothing, even on a terminal.
  const bool listing = options.listForScripts;
#if KESTRIN_TERMINAL_BY_EXEC
  const bool onTerminal = false;
#else
  const bool onTerminal = !listing && isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1 &&
                          kestrin::Terminal::canDrive(STDOUT_FILENO);
#endif
  // A tail of blanks is no tail: without a terminal the menu could never
  // be answered, so the batch form needs a file name.
  if (!onTerminal && kestrin::commandTailOf(args).empty()) {
    print(stderr, "kestrin: needs a terminal, or a source file name to extract (see kestrin --help)\n");
#if !KESTRIN_TERMINAL_BY_EXEC
    // On a terminal all the same: its type is one that cannot be drawn
    // on (unset, dumb, or without a description here, as over ssh from a
    // terminal whose description the host lacks).
    if (!listing && isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1) {
      const char* term = std::getenv("TERM");
      kestrin::writeMessageLine(
          stderr, (term == nullptr || term[0] == '\0' ? std::string("TERM is not set")
                                                      : std::string("TERM=") + term) +
                      ": a terminal type that Kestrin cannot draw on (no description of it here, or one "
                      "without cursor addressing); set TERM to one it can, such as TERM=xterm-256color");
    }
#endif
    return 2;
  }
  if (!each) {
    if (const std::string refusal = kestrin::refusedSecondOperand(kestrin::systemDisk(), args);
        !refusal.empty()) {
      kestrin::writeMessageLine(stderr, refusal);
      return 2;
    }
  }
  // The output directory, made when missing, before anything is drawn.
  std::optional<kestrin::Folder> output;
  kestrin::RunSettings settings;
  settings.work = listing ? kestrin::Work::kListForScripts : kestrin::Work::kExtract;
  settings.each = each;
  settings.modules = options.modules;
  if (!options.outputDirectory.empty()) {
    // The listing for scripts makes nothing, not even the directory.
    output.emplace(kestrin::systemDisk(), options.outputDirectory,
                   listing ? kestrin::Folder::Missing::kLeave : kestrin::Folder::Missing::kMake);
    if (!output->isOpen() && !output->isMissing()) {
      kestrin::writeMessageLine(stderr, options.outputDirectory + ": " + output->failure());
      return 2;
    }
    settings.output = &*output;
  }
  if (options.modules) {
    // The sources that the run takes: every operand with --each (or every
    // name of --files0-from), else the first.
    const std::vector<std::string> sources =
        each ? args : std::vector<std::string>(args.begin(), args.begin() + 1);
    if (const std::string refusal = kestrin::refusedModulesDirectory(
            kestrin::systemDisk(), sources, *output, options.outputDirectory);
        !refusal.empty()) {
      kestrin::writeMessageLine(stderr, refusal);
      return 2;
    }
  }

  kestrin::SystemClock clock;
  // Before the terminal is opened, so that ncurses leaves the signals to it.
  // The listing for scripts ends at once when its reader has gone.
  kestrin::SignalWatch signals(onTerminal, listing);

  if (!onTerminal) {
    kestrin::BatchDisplay display;
    kestrin::BatchKeyboard keyboard(&signals);
    kestrin::MuteSpeaker speaker;
    kestrin::Console console({display, keyboard, speaker, clock}, noColorWanted(), false);
    const bool outIsTerminal = isatty(STDOUT_FILENO) == 1;
    kestrin::DescriptorOutput outDevice(STDOUT_FILENO, signals.wakeFd());
    kestrin::StandardOutput out(outDevice, [&signals] { return signals.pendingEndSignal() != 0; },
                                outIsTerminal);
    kestrin::StreamReport report(out, stderr, outIsTerminal);
    kestrin::ProgramEnd end = run(console, report, args, settings);
    for (const std::string& complaint : sourceList.complaints) addFailure(end, complaint);
    // Standard output only names what was written (or listed): the work
    // has gone on to its end, and only now is its failure told.
    if (const int error = report.finishOut(); error != 0)
      addFailure(end, std::string("standard output: ") + std::strerror(error));
    // The process ends here: its handlers may stay.  A signal that came
    // after the work's last look ends the process all the same, as it
    // would with its default action put back.
    if (end.signal == 0) end.signal = signals.pendingEndSignal();
    signals.leaveDispositionsAtEnd();
    return finish(end);
  }

#if !KESTRIN_TERMINAL_BY_EXEC
  // The sound recording is made (or refused) before anything is drawn.
  std::unique_ptr<kestrin::Speaker> speaker;
  try {
    speaker = kestrin::makeSpeaker(kestrin::soundSettingsFromEnvironment(), clock);
  } catch (const std::exception& e) {
    kestrin::writeMessageLine(stderr, e.what());
    return 2;
  }
  auto* const recorder = dynamic_cast<kestrin::WavRecorder*>(speaker.get());

  std::optional<kestrin::Terminal> terminal;
  try {
    terminal.emplace(clock, signals, noColorWanted());
  } catch (const std::exception& e) {
    kestrin::writeMessageLine(stderr, e.what());
    return 1;
  }
  // The terminal has prepared what the crash handlers restore.
  kestrin::crash_restore::install();

  kestrin::ScreenReport report;
  kestrin::Console console({terminal->display(), terminal->keyboard(), *speaker, clock}, terminal->monochrome(), true);
  // No routine file goes into the recording's file.
  if (recorder != nullptr) settings.keptUnwritten.push_back({recorder->device(), recorder->inode()});
  kestrin::ProgramEnd end = run(console, report, args, settings);
  for (const std::string& complaint : sourceList.complaints) addFailure(end, complaint);
  if (recorder != nullptr && !recorder->close())
    addFailure(end, recorder->path().string() + ": " + std::strerror(recorder->closeError()));
  terminal->restore();
  // The farewell has covered what went wrong: it is said first, where
  // the shell shows it, in the words a script is told.
  const std::vector<std::string>& words = report.closingLines();
  end.lastWords.insert(end.lastWords.begin(), words.begin(), words.end());
  return finish(end);
#else
  return 1;  // not reached: without the terminal form every run above is the batch form's
#endif
}

// A standard descriptor that the caller left closed (kestrin demo >&-)
// is opened on /dev/null before anything else can take its number: else
// the signal wake-up pipe, the output directory or a routine file would
// become standard output or error, the names and messages would go into
// it, and a run could wait for ever on its own pipe.  It is opened the
// wrong way round (standard input for writing, output and error for
// reading), so that using it fails as using a closed one does: a closed
// standard output is still told, "standard output: Bad file descriptor".
bool standardDescriptorsOpen() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int opened = open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY) | O_NOCTTY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

int main(int argc, char** argv) {
  if (!standardDescriptorsOpen()) {
    kestrin::writeMessageLine(stderr, std::string("/dev/null: ") + std::strerror(errno));
    return 1;
  }
  try {
    return runKestrin(argc, argv);
  } catch (const std::bad_alloc&) {
    kestrin::writeMessageLine(stderr, std::strerror(ENOMEM));
    return 1;
  } catch (const std::system_error& e) {
    // What could not be made, and the system's reason: "kestrin: the
    // signal wake-up pipe: Too many open files".
    kestrin::writeMessageLine(stderr, e.what());
    return 1;
  }
}
