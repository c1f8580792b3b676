// The terminal's keyboard, through a pseudo-terminal: what ncurses reads
// from the bytes a real terminal would send, the keys they become, and
// how a wait for them ends.
#include "terminal/terminal_keyboard.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/fake_devices.h"
#include "support/hang_deadline.h"
#include "support/pty_terminal.h"
#include "support/test_name.h"
#include "terminal/system_clock.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;
using testing::byte;
using testing::ext;
using testing::PtyTerminal;

struct KeyCase {
  const char* termName;
  std::string typed;
  Key key;
};

class TypedBytes : public ::testing::TestWithParam<KeyCase> {};

TEST_P(TypedBytes, BecomeThePcKey) {
  const KeyCase& c = GetParam();
  SystemClock clock;
  PtyTerminal pty(c.termName, clock);
  // A key the terminal cannot show, then the bytes, then a plain letter:
  // exactly the one key comes between.
  pty.type("\xe2\x82\xac" + c.typed + "z");
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), c.key);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), byte('z'));
}

const KeyCase kKeyCases[] = {
    {"xterm-256color", "\x1b[1;5D", ext(115)}, {"xterm-256color", "\x1b[1;5C", ext(116)},
    {"xterm-256color", "\x1b[1;5F", ext(117)}, {"xterm-256color", "\x1bOA", ext(72)},
    {"xterm-256color", "\x1b[A", ext(72)},     {"xterm-256color", "\x1bOH", ext(71)},
    {"xterm-256color", "\x1b[F", ext(79)},     {"xterm-256color", "\x1b[3~", ext(83)},
    {"xterm-256color", "\x1b[2~", ext(82)},    {"xterm-256color", "\x1bOP", ext(59)},
    {"xterm-256color", "\x1b[24~", ext(134)},  {"xterm-256color", "\xc3\xa9", byte(0x82)},
    {"xterm-256color", "\x03", byte(3)},       {"xterm-256color", "\x7f", byte(8)},
    {"xterm-256color", "\r", byte(13)},        {"xterm-256color", "\x1c", byte(28)},
    {"xterm-256color", "\x1bx", ext(45)},      {"xterm-256color", "\x1b" "5", ext(124)},
    {"tmux-256color", "\x1b[1;5D", ext(115)},  {"tmux-256color", "\x1b[1;5C", ext(116)},
    {"tmux-256color", "\x1b[1;5F", ext(117)},  {"tmux-256color", "\x1b[1~", ext(71)},
    {"tmux-256color", "\x1b[4~", ext(79)},     {"tmux-256color", "\x1bOB", ext(80)},
    {"screen", "\x1b[1;5D", ext(115)},         {"screen", "\x1b[1;5C", ext(116)},
    {"screen", "\x1b[1;5F", ext(117)},         {"screen", "\x1bOd", ext(115)},
    {"screen", "\x1bOc", ext(116)},            {"screen", "\x1b[1~", ext(71)},
    {"screen", "\x1b[D", ext(75)},
    // The cursor and editing keys with Ctrl, Alt or Shift, each its PC key
    // (which the line editor then beeps at), none dropped or cut into
    // Esc and characters.
    {"xterm-256color", "\x1b[1;5A", ext(141)}, {"xterm-256color", "\x1b[1;5B", ext(145)},
    {"xterm-256color", "\x1b[5;5~", ext(132)}, {"xterm-256color", "\x1b[6;5~", ext(118)},
    {"xterm-256color", "\x1b[1;3A", ext(152)}, {"xterm-256color", "\x1b[3;5~", ext(147)},
    {"xterm-256color", "\x1b[2;5~", ext(146)}, {"xterm-256color", "\x1b[1;2A", ext(72)},
    {"xterm-256color", "\x1b[1;6D", ext(115)}, {"xterm-256color", "\x1b[1;7B", ext(160)},
    {"xterm-256color", "\x1b[1;3H", ext(151)}, {"xterm-256color", "\x1b[6;3~", ext(161)},
    {"xterm", "\x1b[1;5A", ext(141)},          {"xterm", "\x1b[3;5~", ext(147)},
    {"tmux-256color", "\x1b[1;5A", ext(141)},  {"tmux-256color", "\x1b[3;5~", ext(147)},
    {"tmux-256color", "\x1b[5;5~", ext(132)},  {"screen", "\x1bOa", ext(141)},
    {"screen", "\x1b[5^", ext(132)},           {"screen", "\x1b[3^", ext(147)},
    // Modified function keys and rxvt's forms under descriptions that
    // lack them, Ctrl+End under rxvt's own name for it (KEY_EOL), Alt
    // sent as Esc before a key, Shift+Tab where vt100 has no name for it.
    {"screen-256color", "\x1b[1;2P", ext(84)},  {"screen-256color", "\x1b[15;5~", ext(98)},
    {"screen-256color", "\x1b[1;5A", ext(141)}, {"screen-256color", "\x1b[24;3~", ext(140)},
    {"tmux-256color", "\x1b[1;3S", ext(107)},   {"tmux-256color", "\x1b[15;6~", ext(98)},
    {"rxvt-unicode", "\x1b[8^", ext(117)},      {"rxvt-unicode", "\x1b[a", ext(72)},
    {"rxvt-unicode", "\x1bOa", ext(141)},       {"rxvt-unicode", "\x1b[7$", ext(71)},
    {"rxvt-unicode", "\x1b[11^", ext(94)},      {"rxvt-unicode", "\x1b[1;5F", ext(117)},
    {"rxvt-unicode", "\x1b\x1b[11~", ext(104)}, {"rxvt-unicode", "\x1b\x1b[D", ext(155)},
    {"rxvt-unicode", "\x1b[Z", ext(15)},        {"linux", "\x1b[[A", ext(59)},
    {"linux", "\x1b[1;5D", ext(115)},           {"linux", "\x1b[1;2P", ext(84)},
    {"vt100", "\x1b[Z", ext(15)},               {"vt100", "\x1b[15;2~", ext(88)},
    {"vt100", "\x1b[1;5F", ext(117)},           {"vt100", "\x1bOk", byte('+')},
    {"xterm-256color", "\x1b[1;2P", ext(84)},   {"xterm-256color", "\x1b[15;5~", ext(98)},
    // Sequences that nothing names (Meta as xterm's modifier 9 and up, a
    // key of another keyboard protocol, rxvt's "$" on a key it has not):
    // a key without a character, up to the sequence's final byte.
    {"xterm-256color", "\x1b[1;10A", ext(255)}, {"screen", "\x1b[27;5;9~", ext(255)},
    {"xterm-256color", "\x1bO1;5P", ext(255)},  {"rxvt-unicode", "\x1b[9$", ext(255)},
    {"vt100", "\x1b[1;9P", ext(255)},
};
INSTANTIATE_TEST_SUITE_P(Terminals, TypedBytes, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) {
                           return testing::testName(info.param.termName) + "_" +
                                  testing::bytesName(info.param.typed);
                         });

TEST(TerminalKeys, ALoneEscIsEscAfterAMoment) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.type("\x1b");
  // However slow the machine, the Esc comes before any deadline...
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), byte(27));
  // ...after ncurses has waited only a moment for a key sequence behind
  // it: 25 ms unless ESCDELAY says otherwise (its own default is 1 s).
  if (std::getenv("ESCDELAY") == nullptr) {
    EXPECT_EQ(get_escdelay(), 25);
  }
}

TEST(TerminalKeys, ABurstOfKeysComesOutInOrder) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.type("ab\x1b[1;5D\xc3\xa9\x1bOA\r");
  for (const Key& expected : {byte('a'), byte('b'), ext(115), byte(0x82), ext(72), byte(13)}) {
    EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), expected);
  }
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt);  // nothing more: no wait
}

// Esc and "[" followed by what no sequence holds: every character comes
// as it was typed, in order.
TEST(TerminalKeys, WhatIsNoSequenceComesBackInOrder) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  pty.type("\x1b[1;\x01");
  for (const Key& expected : {byte(27), byte('['), byte('1'), byte(';'), byte(1)}) {
    EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() + testing::kHangDeadline), expected);
  }
}

TEST(TerminalKeys, NoKeyBeforeTheDeadline) {
  testing::VirtualClock clock;
  PtyTerminal pty("xterm-256color", clock);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now() - 1ms), std::nullopt);
  EXPECT_EQ(pty.terminal().keyboard().readKey(clock.now()), std::nullopt);
}

TEST(TerminalKeys, AnEndSignalEndsTheWait) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  // SIGTERM comes 30 ms into a wait without a deadline.
  sigevent event = {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGTERM;
  timer_t timer;
  ASSERT_EQ(timer_create(CLOCK_MONOTONIC, &event, &timer), 0);
  itimerspec when = {};
  when.it_value.tv_nsec = 30'000'000;
  timer_settime(timer, 0, &when, nullptr);
  // A wait that the signal did not end would never end: the test run's
  // own time limit tells.
  EXPECT_EQ(pty.terminal().keyboard().readKey(std::nullopt), std::nullopt);
  timer_delete(timer);
  EXPECT_EQ(pty.terminal().keyboard().pendingEndSignal(), SIGTERM);
  // And it stays pending: every later wait returns at once.
  EXPECT_EQ(pty.terminal().keyboard().readKey(std::nullopt), std::nullopt);
}

TEST(TerminalKeys, AVanishedTerminalEndsLikeAHangUp) {
  SystemClock clock;
  PtyTerminal pty("xterm-256color", clock);
  EXPECT_EQ(pty.terminal().keyboard().pendingEndSignal(), 0);
  pty.hangUp();
  EXPECT_EQ(pty.terminal().keyboard().readKey(std::nullopt), std::nullopt);
  EXPECT_EQ(pty.terminal().keyboard().pendingEndSignal(), SIGHUP);
}

}  // namespace
}  // namespace kestrin
