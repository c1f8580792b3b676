#include "e2e/pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace kestrin::e2e {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

struct Rgb {
  int r, g, b;
};

// The PC text palette, in PC order.
constexpr std::array<Rgb, 16> kPcPalette = {{
    {0, 0, 0},       {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
    {170, 0, 0},     {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
    {85, 85, 85},    {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85},   {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan,
// white, then the bright ones) to PC order.
constexpr std::array<int, 16> kAnsiToPc = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int nearestPc(Rgb c) {
  int best = 0;
  long bestDistance = LONG_MAX;
  for (int i = 0; i < 16; ++i) {
    const long dr = c.r - kPcPalette[i].r;
    const long dg = c.g - kPcPalette[i].g;
    const long db = c.b - kPcPalette[i].b;
    const long d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

// xterm's colours 16 to 255: a 6 x 6 x 6 cube, then 24 greys.
Rgb xterm256(int index) {
  if (index >= 232) {
    const int grey = 8 + 10 * (index - 232);
    return {grey, grey, grey};
  }
  constexpr std::array<int, 6> levels = {0, 95, 135, 175, 215, 255};
  const int i = index - 16;
  return {levels[i / 36], levels[(i / 6) % 6], levels[i % 6]};
}

// A sanitizer's report in what the program wrote to its terminal: from
// the report's first line on, without the terminal's control sequences
// (the report is coloured on a terminal); the end of the output when no
// report is found.
std::string sanitizerReport(const std::string& transcript) {
  std::size_t from = std::string::npos;
  for (const char* mark : {"==ERROR: ", "runtime error: ", "ERROR: LeakSanitizer"}) {
    from = std::min(from, transcript.find(mark));
  }
  constexpr std::size_t kLength = 8000;
  if (from == std::string::npos) {
    from = transcript.size() > kLength ? transcript.size() - kLength : 0;
  } else {
    const std::size_t lineStart = transcript.rfind('\n', from);
    from = lineStart == std::string::npos ? 0 : lineStart + 1;
  }
  std::string report;
  for (std::size_t i = from; i < transcript.size() && report.size() < kLength; ++i) {
    if (transcript[i] == '\x1b' && i + 1 < transcript.size() && transcript[i + 1] == '[') {
      i += 2;
      while (i < transcript.size() && !std::isalpha(static_cast<unsigned char>(transcript[i]))) ++i;
      continue;
    }
    if (transcript[i] != '\r') report += transcript[i];
  }
  return report;
}

}  // namespace

bool groupGone(pid_t group, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (kill(-group, 0) < 0 && errno == ESRCH) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    poll(nullptr, 0, 10);
  }
}

int pcColour(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    return index < 16 ? kAnsiToPc[index] : nearestPc(xterm256(index));
  }
  return nearestPc({colour.rgb.red, colour.rgb.green, colour.rgb.blue});
}

// ---------------------------------------------------------------------------

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kestrin-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, std::string_view bytes) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream in(path_ / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchDirectory::exists(const std::string& name) const {
  return std::filesystem::exists(path_ / name);
}

void ScratchDirectory::copyDemo(const std::string& name) const {
  std::filesystem::copy_file(std::filesystem::path(KESTRIN_SOURCE_DIR) / "demo" / name,
                             path_ / name,
                             std::filesystem::copy_options::overwrite_existing);
}

// ---------------------------------------------------------------------------

TerminalView::TerminalView(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows_, cols_);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &TerminalView::onBytes, this);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = &TerminalView::onTermProp;
    c.bell = &TerminalView::onBell;
    return c;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

TerminalView::~TerminalView() { vterm_free(vt_); }

void TerminalView::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

void TerminalView::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

void TerminalView::key(VTermKey key, VTermModifier mod) { vterm_keyboard_key(vt_, key, mod); }

void TerminalView::onBytes(const char* bytes, std::size_t len, void* user) {
  auto* self = static_cast<TerminalView*>(user);
  if (self->sink_) self->sink_(std::string_view(bytes, len));
}

int TerminalView::onTermProp(VTermProp prop, VTermValue* val, void* user) {
  auto* self = static_cast<TerminalView*>(user);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = val->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = val->boolean != 0;
  return 1;
}

int TerminalView::onBell(void* user) {
  ++static_cast<TerminalView*>(user)->bells_;
  return 1;
}

CellView TerminalView::cell(int row, int col) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
  CellView view;
  if (c.chars[0] == 0) {
    view.glyph = " ";
  } else {
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) {
      appendUtf8(view.glyph, c.chars[i]);
    }
  }
  view.fg = c.fg;
  view.bg = c.bg;
  view.bold = c.attrs.bold != 0;
  view.blink = c.attrs.blink != 0;
  view.reverse = c.attrs.reverse != 0;
  return view;
}

std::string TerminalView::text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c <= cols_; ++c) out += cell(row, c).glyph;
  return out;
}

std::string TerminalView::rowText(int row) const {
  std::string out = text(row, 1, cols_);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string TerminalView::screenDump() const {
  std::ostringstream out;
  for (int r = 1; r <= rows_; ++r) {
    out << (r < 10 ? " " : "") << r << "|" << rowText(r) << "\n";
  }
  out << "cursor " << cursorRow() << "," << cursorCol()
      << (cursorVisible_ ? " visible" : " hidden") << (altScreen_ ? ", alternate screen" : "")
      << "\n";
  return out.str();
}

int TerminalView::cursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int TerminalView::cursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

KeyModes TerminalView::keyModes() {
  // The emulator encodes a key by the modes the program set: Up is
  // ESC [ A normally and ESC O A in application cursor-key mode; keypad 0
  // is "0" normally and ESC O p in application keypad mode.
  std::string probe;
  auto sink = std::exchange(sink_, [&](std::string_view bytes) { probe.append(bytes); });
  KeyModes modes;
  vterm_keyboard_key(vt_, VTERM_KEY_UP, VTERM_MOD_NONE);
  modes.applicationCursorKeys = probe == "\x1bOA";
  probe.clear();
  vterm_keyboard_key(vt_, VTERM_KEY_KP_0, VTERM_MOD_NONE);
  modes.applicationKeypad = probe == "\x1bOp";
  sink_ = std::move(sink);
  return modes;
}

// ---------------------------------------------------------------------------

PtySession::PtySession(SessionOptions options) : view_(options.rows, options.cols) {
  if (options.dir.empty()) {
    scratch_.emplace();
    dir_ = scratch_->path();
  } else {
    dir_ = options.dir;
  }
  view_.onOutput([this](std::string_view bytes) { answer(bytes); });

  // Everything the child needs is made before fork(): after it, only
  // async-signal-safe calls.
  std::map<std::string, std::string> env = {
      {"PATH", getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"},
      {"HOME", getenv("HOME") ? getenv("HOME") : "/tmp"},
      {"LC_ALL", "C.UTF-8"},
      {"TERM", options.term},
      {"KESTRIN_SOUND", "off"},
  };
  // A sanitizer build's settings reach the program too.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = getenv(name)) env[name] = value;
  }
  for (const auto& [name, value] : options.env) {
    if (value.empty()) {
      env.erase(name);
    } else {
      env[name] = value;
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, value] : env) envStrings.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  std::vector<std::string> argStrings = {options.program};
  argStrings.insert(argStrings.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& s : argStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const std::string dirString = dir_.string();

  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.rows);
  size.ws_col = static_cast<unsigned short>(options.cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &size) < 0) fail("openpty");
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(slave_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  if (tcgetattr(slave_, &initialModes_) < 0) fail("tcgetattr");

  user_ = options.user;
  pid_ = fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    // Tests end the program by crash signals on purpose: no core files.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    ::close(master_);
    if (login_tty(slave_) < 0) _exit(126);
    // The program starts with the terminal alone, whatever the test
    // process holds open, so that a limit on its descriptors counts
    // its own.
    closefrom(3);
    if (options.user && (setgroups(0, nullptr) < 0 || setgid(options.user->second) < 0 ||
                         setuid(options.user->first) < 0))
      _exit(126);
    if (chdir(dirString.c_str()) < 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
}

PtySession::~PtySession() {
  if (pid_ > 0 && !exit_) {
    // login_tty made the program a session and process group of its own:
    // what a runner (sh -c, prlimit) started goes with it.  Before that
    // group exists there is only the one process.
    if (kill(-pid_, SIGKILL) < 0) kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void PtySession::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) {
        pump(milliseconds(5));  // let the program read, then go on
        continue;
      }
      fail("write to the pseudo-terminal");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::answer(std::string_view bytes) {
  // The emulator's answers and encoded keys.  Called while output is
  // being fed in, so this must not read: it waits briefly for room.
  if (exit_) return;
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      pollfd p{master_, POLLOUT, 0};
      if ((errno != EAGAIN && errno != EINTR) || poll(&p, 1, 100) <= 0) return;
      continue;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtySession::sendKey(VTermKey key, VTermModifier mod) { view_.key(key, mod); }

void PtySession::sendSignal(int signal) {
  if (pid_ > 0 && !exit_) kill(pid_, signal);
}

void PtySession::resize(int rows, int cols) {
  view_.resize(rows, cols);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  // The kernel sends SIGWINCH to the terminal's foreground process group.
  if (ioctl(master_, TIOCSWINSZ, &size) < 0) fail("TIOCSWINSZ");
}

char PtySession::state() const {
  std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
  std::string line;
  std::getline(stat, line);
  // "pid (name) S ...": the state follows the name's closing parenthesis.
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}

bool PtySession::stopped() const { return state() == 'T'; }

std::string PtySession::procLine(const char* name) const {
  const std::string path = "/proc/" + std::to_string(pid_) + "/" + name;
  std::string line;
  std::ifstream file(path);
  if (std::getline(file, line) || !user_) return line;
  // Root without the right to look into another user's process (as in
  // many containers) reads it as that user, whose own process it is.
  int pipeFds[2];
  if (pipe(pipeFds) < 0) return line;
  const pid_t reader = fork();
  if (reader == 0) {
    ::close(pipeFds[0]);
    if (setgroups(0, nullptr) == 0 && setgid(user_->second) == 0 && setuid(user_->first) == 0) {
      const int fd = ::open(path.c_str(), O_RDONLY);
      char buffer[512];
      const ssize_t n = fd >= 0 ? ::read(fd, buffer, sizeof buffer) : -1;
      if (n > 0 && ::write(pipeFds[1], buffer, static_cast<std::size_t>(n)) < 0) _exit(1);
    }
    _exit(0);
  }
  ::close(pipeFds[1]);
  std::string text;
  char buffer[512];
  ssize_t n = 0;
  while (reader > 0 && (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  if (reader > 0) waitpid(reader, nullptr, 0);
  return text.substr(0, text.find('\n'));
}

bool PtySession::pump(milliseconds wait) {
  pollfd p{master_, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(wait.count()));
  if (ready <= 0 || (p.revents & POLLIN) == 0) return false;
  bool got = false;
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n <= 0) break;
    got = true;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    transcript_.append(bytes);
    view_.feed(bytes);
  }
  return got;
}

bool PtySession::waitUntil(const std::function<bool()>& done, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    if (left <= milliseconds(0)) return false;
    pump(std::min(left, milliseconds(20)));
  }
}

bool PtySession::waitForText(int row, int col, std::string_view utf8, milliseconds timeout) {
  // The length in cells: one per character.
  int cells = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) ++cells;
  }
  return waitUntil([&] { return text(row, col, cells) == utf8; }, timeout);
}

bool PtySession::waitsForKey() const {
  if (pid_ <= 0 || exit_ || state() != 'S') return false;  // asleep, neither stopped nor ended
  // Typed bytes the program has not read yet.
  int unread = 0;
  if (ioctl(slave_, FIONREAD, &unread) < 0 || unread != 0) return false;
  // The system call the program sleeps in, as the kernel tells it:
  // "NUMBER ARG1 ... ARG6 SP PC", or "running" while it runs (a signal
  // or a key that has woken it counts as running).
  std::istringstream file(procLine("syscall"));
  long number = -1;
  std::array<unsigned long long, 6> args{};
  if (!(file >> number)) return false;
  for (auto& arg : args) file >> std::hex >> arg;
  if (!file) return false;
  const auto timeoutArg = [&](int i) { return static_cast<std::uint32_t>(args[i]); };
  switch (number) {
#ifdef SYS_poll
    case SYS_poll:  // poll(fds, nfds, timeout): -1 waits for ever
      return timeoutArg(2) == 0xFFFFFFFFu;
#endif
    case SYS_ppoll:  // ppoll(fds, nfds, timeout, mask): no timeout waits for ever
      return args[2] == 0;
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_pselect6:  // (n, read, write, except, timeout, ...)
      return args[4] == 0;
    case SYS_read:  // a blocking read of the terminal
      return args[0] == 0;
    default:
      return false;
  }
}

void PtySession::readAll() {
  // A read that finds nothing has the kernel pass on first what the
  // program's side of the pseudo-terminal still holds: once it fails with
  // EAGAIN, everything written before it has been read.
  std::array<char, 65536> buffer;
  for (;;) {
    const ssize_t n = ::read(master_, buffer.data(), buffer.size());
    if (n <= 0) break;
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    transcript_.append(bytes);
    view_.feed(bytes);
  }
}

bool PtySession::waitForKeyWait(const std::function<bool()>& shown, milliseconds timeout) {
  return waitUntil(
      [&] {
        if (!shown() || !waitsForKey()) return false;
        readAll();  // what the program drew before it began to wait
        return shown() && waitsForKey();
      },
      timeout);
}

void PtySession::settle(milliseconds quiet) {
  while (pump(quiet)) {
  }
}

std::optional<ExitInfo> PtySession::waitForExit(milliseconds timeout) {
  const bool ended = waitUntil(
      [&] {
        if (exit_) return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
        ExitInfo info;
        info.exited = WIFEXITED(status);
        info.status = info.exited ? WEXITSTATUS(status) : 0;
        info.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        exit_ = info;
        return true;
      },
      timeout);
  if (!ended) {
    ADD_FAILURE() << "the program still ran " << timeout.count() / 1000
                  << " s later, at the harness's deadline; it is killed when the session ends";
    return std::nullopt;
  }
  // What the program wrote last may still wait in the pseudo-terminal.
  while (pump(milliseconds(0))) {
  }
  if (exit_->exited && exit_->status == kSanitizerStatus) {
    ADD_FAILURE() << "a sanitizer stopped the program (status " << kSanitizerStatus
                  << "); its report:\n"
                  << sanitizerReport(transcript_);
  }
  return exit_;
}

bool PtySession::everShowed(const std::function<bool(const TerminalView&)>& shown) const {
  TerminalView replay(view_.rows(), view_.cols());
  for (char byte : transcript_) {
    replay.feed(std::string_view(&byte, 1));
    if (shown(replay)) return true;
  }
  return false;
}

termios PtySession::currentModes() const {
  termios t{};
  tcgetattr(slave_, &t);
  return t;
}

bool sameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::string describeModes(const termios& t) {
  std::ostringstream out;
  out << std::hex << "iflag " << t.c_iflag << " oflag " << t.c_oflag << " cflag " << t.c_cflag
      << " lflag " << t.c_lflag << " cc";
  for (auto c : t.c_cc) out << ' ' << static_cast<int>(c);
  return out.str();
}

}  // namespace kestrin::e2e
