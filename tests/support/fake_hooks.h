// A stand-in for the program's hooks, so that tests of the layers below
// the console run the end actions and send end signals without one.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "basic/basic_error.h"
#include "basic/program_hooks.h"

namespace kestrin::testing {

class FakeHooks : public ProgramHooks {
 public:
  void registerEndAction(std::function<void()> action) override {
    actions_.push_back(std::move(action));
  }
  // As at a pending terminating signal: the end actions, then ProgramEnd.
  void checkEndSignal() override {
    if (signal_ != 0) {
      runEndActions();
      throw ProgramEnd{128 + signal_, signal_};
    }
  }
  // A terminating signal arrives: the next check ends the program.
  void sendEndSignal(int signal) { signal_ = signal; }
  // The program's end: every end action in order, each once, then
  // ProgramEnd{exitStatus}.
  [[noreturn]] void endProgram(int exitStatus) {
    runEndActions();
    throw ProgramEnd{exitStatus, 0};
  }

 private:
  void runEndActions() {
    while (next_ < actions_.size()) {
      std::function<void()> action = std::move(actions_[next_++]);
      action();
    }
  }
  std::vector<std::function<void()>> actions_;
  std::size_t next_ = 0;
  int signal_ = 0;
};

}  // namespace kestrin::testing
