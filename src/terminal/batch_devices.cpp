#include "terminal/batch_devices.h"

#include "terminal/signal_watch.h"

namespace kestrin {

int BatchKeyboard::pendingEndSignal() { return signals_ != nullptr ? signals_->pendingEndSignal() : 0; }

}  // namespace kestrin
