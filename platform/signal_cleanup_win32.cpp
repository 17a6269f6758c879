// On Windows Ctrl+C and closing the console arrive on another thread while the
// file is still open, where it cannot be removed: nothing is done for them here.
#include "platform/signal_cleanup.h"

namespace vorlanthe {

void removeOnSignal(const std::string&) {}
void forgetRemovalOnSignal() {}
void deferFirstInterrupt() {}
int interruptAsked() { return 0; }
InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;

}  // namespace vorlanthe
