// Kestrin as a user sees it: the program started in a pseudo-terminal
// whose output feeds libvterm, a real terminal emulator, of the same size.
// A test sends keys, waits (polling, with a timeout) for texts to appear,
// reads cells (glyph, colours, bold), the cursor, the alternate-screen
// state and the terminal's modes, and collects the exit status.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrin::e2e {

using std::chrono::milliseconds;

// How long a wait may last before the harness gives up on the program:
// generous, for slow and loaded machines and sanitizer builds, since only
// a program that hangs should ever reach it; a passing wait ends as soon
// as its condition holds.
inline constexpr milliseconds kDefaultWait{60'000};

// The status a sanitized build ends with when a sanitizer reports an
// error (never one of Kestrin's own); a run that ends with it fails the
// test, whatever status the test expected.
inline constexpr int kSanitizerStatus = KESTRIN_SANITIZER_STATUS;

// A fresh directory for one run, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  void write(const std::string& name, std::string_view bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Copies a file of the repository's demo/ directory in.
  void copyDemo(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct SessionOptions {
  // The program to start; Kestrin as built unless a test of the harness
  // itself names another.
  std::string program = KESTRIN_BINARY;
  int rows = 25;
  int cols = 80;
  std::string term = "xterm-256color";
  std::vector<std::string> args;  // after the program's name
  // Variables set for the program besides PATH, HOME, LC_ALL=C.UTF-8,
  // TERM and KESTRIN_SOUND=off; an entry here replaces any of those, an
  // empty value removes the variable.
  std::map<std::string, std::string> env;
  // The program's current directory; a fresh scratch directory when empty.
  std::filesystem::path dir;
  // Run by root: the user and group the program runs as, with no
  // supplementary groups, as scripts/unprivileged.sh runs tests.
  std::optional<std::pair<uid_t, gid_t>> user;
};

// Whether no process of the process group `group` is left: killed ones
// are waited for until their new parent has reaped them, up to `timeout`.
bool groupGone(pid_t group, milliseconds timeout = kDefaultWait);

// A PC colour number (0 to 15) for a terminal colour; -1 for the
// terminal's default colour.
int pcColour(const VTermColor& colour);

struct CellView {
  std::string glyph;  // UTF-8; " " for an empty cell
  VTermColor fg{};
  VTermColor bg{};
  bool bold = false;
  bool blink = false;
  bool reverse = false;

  int fgPc() const { return pcColour(fg); }
  int bgPc() const { return pcColour(bg); }
  // The foreground as the PC means it on a terminal of 8 colours, where a
  // bright colour is drawn bold in its base colour.
  int fgPcBoldBright() const {
    const int base = fgPc();
    return base >= 0 && base < 8 && bold ? base + 8 : base;
  }
};

struct ExitInfo {
  bool exited = false;  // ended by exit(); else killed by `signal`
  int status = 0;
  int signal = 0;
};

// The cursor-key and keypad modes a program may leave switched on.
struct KeyModes {
  bool applicationCursorKeys = false;
  bool applicationKeypad = false;
  bool operator==(const KeyModes&) const = default;
};

// A terminal emulator of a given size: what the program's output has
// made of the screen.
class TerminalView {
 public:
  TerminalView(int rows, int cols);
  ~TerminalView();
  TerminalView(const TerminalView&) = delete;
  TerminalView& operator=(const TerminalView&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int cols);
  // Where the emulator's answers and encoded keys go.
  void onOutput(std::function<void(std::string_view)> sink) { sink_ = std::move(sink); }
  void key(VTermKey key, VTermModifier mod);

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // Rows and columns counted from 1.
  CellView cell(int row, int col) const;
  std::string text(int row, int col, int length) const;
  std::string rowText(int row) const;  // trailing blanks removed
  std::string screenDump() const;      // every row, for failure messages
  int cursorRow() const;
  int cursorCol() const;
  bool cursorVisible() const { return cursorVisible_; }
  bool altScreen() const { return altScreen_; }
  int bells() const { return bells_; }
  // The modes the program has left the emulator's keys in.
  KeyModes keyModes();

 private:
  static int onTermProp(VTermProp prop, VTermValue* val, void* user);
  static int onBell(void* user);
  static void onBytes(const char* bytes, std::size_t len, void* user);

  int rows_;
  int cols_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool cursorVisible_ = true;
  bool altScreen_ = false;
  int bells_ = 0;
  std::function<void(std::string_view)> sink_;
};

class PtySession {
 public:
  explicit PtySession(SessionOptions options = {});
  ~PtySession();  // kills the program if it still runs
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  pid_t pid() const { return pid_; }

  // Bytes as typed: "Q", "demo\r", "\x03".
  void send(std::string_view bytes);
  // A key as the emulator encodes it (cursor keys, Ctrl+Left, ...).
  void sendKey(VTermKey key, VTermModifier mod = VTERM_MOD_NONE);
  void sendSignal(int signal);
  // The window takes a new size, as when the user drags its corner: the
  // program gets SIGWINCH, and the emulator has the new size.
  void resize(int rows, int cols);
  // Whether the program is stopped (job control), as /proc tells it.
  bool stopped() const;

  // Reads the program's output until `done` holds or `timeout` passes.
  bool waitUntil(const std::function<bool()>& done, milliseconds timeout = kDefaultWait);
  // Waits for `utf8` at `row`, `col` (counted from 1).
  bool waitForText(int row, int col, std::string_view utf8,
                   milliseconds timeout = kDefaultWait);
  // Waits until `shown` holds and the program then waits for a key: it
  // sleeps reading its terminal with no time limit, every byte typed so
  // far read, and all it wrote before is read here and on the screen.
  // Keys sent after it reach that wait, never a clearing of keys typed
  // ahead (the menu throws away keys typed before its prompt reads), and
  // the screen stands as the program left it.  `shown` should hold only
  // once what was sent before has been acted on, so that the wait is the
  // one that follows it.
  bool waitForKeyWait(const std::function<bool()>& shown = [] { return true; },
                      milliseconds timeout = kDefaultWait);
  // Whether the program sleeps reading its terminal without a time limit,
  // with nothing typed left unread.
  bool waitsForKey() const;
  // Reads whatever output comes within `quiet` of the last.
  void settle(milliseconds quiet);
  // Waits for the program to end, reading its output meanwhile.  A
  // program still running at `timeout`, or one that a sanitizer stopped,
  // fails the test with a message that says so.
  std::optional<ExitInfo> waitForExit(milliseconds timeout = kDefaultWait);

  // The screen as it stands now.
  const TerminalView& screen() const { return view_; }
  int rows() const { return view_.rows(); }
  int cols() const { return view_.cols(); }
  CellView cell(int row, int col) const { return view_.cell(row, col); }
  std::string text(int row, int col, int length) const { return view_.text(row, col, length); }
  std::string rowText(int row) const { return view_.rowText(row); }
  std::string screenDump() const { return view_.screenDump(); }
  int cursorRow() const { return view_.cursorRow(); }
  int cursorCol() const { return view_.cursorCol(); }
  bool cursorVisible() const { return view_.cursorVisible(); }
  bool altScreen() const { return view_.altScreen(); }
  int bells() const { return view_.bells(); }
  KeyModes keyModes() { return view_.keyModes(); }

  // Whether the screen ever stood so that `shown` held, at any moment of
  // the output so far (replayed byte by byte): for states that the
  // program draws and replaces before a test could look.
  bool everShowed(const std::function<bool(const TerminalView&)>& shown) const;

  // Every byte the program has written to the terminal so far.
  const std::string& transcript() const { return transcript_; }

  // The pseudo-terminal's modes as the program started and as they are.
  const termios& initialModes() const { return initialModes_; }
  termios currentModes() const;

 private:
  bool pump(milliseconds wait);  // true when some output was read
  char state() const;            // the process's state letter, as /proc tells it
  // The first line of the program's file NAME in /proc, read as the
  // program's own user where this process may not read it.
  std::string procLine(const char* name) const;
  void readAll();                // reads every byte the program has written
  void answer(std::string_view bytes);

  std::optional<ScratchDirectory> scratch_;
  std::filesystem::path dir_;
  int master_ = -1;
  int slave_ = -1;  // kept open so the modes can be read after the end
  pid_t pid_ = -1;
  std::optional<std::pair<uid_t, gid_t>> user_;  // the program's, when not ours
  std::optional<ExitInfo> exit_;
  termios initialModes_{};
  TerminalView view_;
  std::string transcript_;  // everything the program wrote
};

// The modes a program must give back: input, output, control and local
// flags and the control characters.
bool sameModes(const termios& a, const termios& b);
std::string describeModes(const termios& t);

}  // namespace kestrin::e2e
