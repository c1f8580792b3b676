// Steps through the menu that several end-to-end tests take alike.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "e2e/pty_session.h"

namespace kestrin::e2e {

inline constexpr std::string_view kMenuPrompt =
    "Enter Basic Program File Name to Print Subs & Functions: ";
inline constexpr std::string_view kBackToMenu = "■ Press any key to return to Main Menu ■";

// The menu waits for an answer: its prompt shows, nothing typed yet.
inline bool atMenu(const PtySession& s) {
  return s.text(21, 4, 57) == kMenuPrompt && s.text(21, 61, 20) == std::string(20, ' ');
}

// From the menu: L, then `source`, until the routine listing waits for
// its key.  Keys typed before the prompt reads its line are thrown away,
// so each waits until the program waits for them.
inline ::testing::AssertionResult listRoutinesOnScreen(PtySession& s, const std::string& source) {
  if (!s.waitForKeyWait([&] { return atMenu(s); }))
    return ::testing::AssertionFailure() << "the menu never waited for a key\n" << s.screenDump();
  s.send("L\r");
  if (!s.waitForText(17, 1, " or [ENTER] to list files: "))
    return ::testing::AssertionFailure() << "no prompt for the file name\n" << s.screenDump();
  s.send(source + "\r");
  if (!s.waitForText(23, 19, kBackToMenu))
    return ::testing::AssertionFailure() << "the listing never waited\n" << s.screenDump();
  return ::testing::AssertionSuccess();
}

// At the menu, or on its way there: once it waits, Q; the program must
// end with status 0.
inline ::testing::AssertionResult quitAtTheMenu(PtySession& s) {
  if (!s.waitForKeyWait([&] { return atMenu(s); }))
    return ::testing::AssertionFailure() << "the menu never waited for a key\n" << s.screenDump();
  s.send("Q\r");
  const auto end = s.waitForExit();
  if (!end) return ::testing::AssertionFailure() << "no end\n" << s.screenDump();
  if (!end->exited || end->status != 0)
    return ::testing::AssertionFailure() << "ended with status " << end->status;
  return ::testing::AssertionSuccess();
}

// From the routine listing: a key back to the menu, then Q; the program
// must end with status 0.
inline ::testing::AssertionResult quitAfterListing(PtySession& s) {
  // Only a key pressed while the listing waits ends it.
  if (!s.waitForKeyWait())
    return ::testing::AssertionFailure() << "the listing never waited for a key\n" << s.screenDump();
  s.send(" ");
  return quitAtTheMenu(s);
}

}  // namespace kestrin::e2e
