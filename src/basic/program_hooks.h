// ProgramHooks: what the layers below the console need of the program's
// end, without reaching the console itself.  The file channels register
// the action that stores every open file when the program ends, and a
// long reading looks for a pending terminating signal now and then, so
// that a line of gigabytes read without any console operation ends on a
// signal too.  The console implements both; tests give a small stand-in.
#pragma once

#include <functional>

namespace kestrin {

class ProgramHooks {
 public:
  // Runs `action` when the program ends, after the actions registered
  // before it.
  virtual void registerEndAction(std::function<void()> action) = 0;
  // Ends the program at once (ProgramEnd, its end actions run) when a
  // terminating signal is pending; returns otherwise.
  virtual void checkEndSignal() = 0;

 protected:
  ~ProgramHooks() = default;
};

}  // namespace kestrin
