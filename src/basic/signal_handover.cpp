#include "basic/signal_handover.h"

namespace kestrin {

void handOverSignal(int signal, const struct sigaction& previous, siginfo_t* info, void* context) {
  sigaction(signal, &previous, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    raise(signal);
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  }
}

}  // namespace kestrin
