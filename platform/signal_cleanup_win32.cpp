// On Windows Ctrl+C and closing the console arrive on another thread while the
// file is still open, where it cannot be removed: a single run ends as Windows
// ends it. A batch takes the first Ctrl+C (or Ctrl+Break) as a request to stop
// after the files begun, as SIGINT does elsewhere; a second one ends it at once.
#include <windows.h>

#include <atomic>
#include <csignal>

#include "platform/signal_cleanup.h"

namespace vorlanthe {

namespace {

std::atomic<int> gAsked{0};

BOOL WINAPI onControl(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int none = 0;
    // Handled: the batch stops after the files begun. A second one is left to
    // the next handler, which ends the process.
    return gAsked.compare_exchange_strong(none, SIGINT) ? TRUE : FALSE;
}

}  // namespace

void removeOnSignal(const std::string&) {}
void forgetRemovalOnSignal() {}

void deferFirstInterrupt() {
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true)) SetConsoleCtrlHandler(onControl, TRUE);
}

int interruptAsked() { return gAsked.load(); }

CreatingFileToRemove::CreatingFileToRemove() = default;
CreatingFileToRemove::~CreatingFileToRemove() = default;
bool CreatingFileToRemove::processEnding() const { return false; }

InterruptsHeld::InterruptsHeld() = default;
InterruptsHeld::~InterruptsHeld() = default;

}  // namespace vorlanthe
