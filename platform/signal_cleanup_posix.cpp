#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/signal_cleanup.h"

namespace vorlanthe {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The path is copied outside the handler; the handler only reads it.
std::atomic<char*> gPath{nullptr};
static_assert(std::atomic<char*>::is_always_lock_free, "the handler reads the path without a lock");

extern "C" void removeAndEnd(int signalNumber) {
    const int savedErrno = errno;
    if (const char* path = gPath.load()) ::unlink(path);
    // Ended by the signal itself, so the parent sees the usual status.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    errno = savedErrno;
}

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signalNumber : kSignals) {
        struct sigaction current {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        for (int other : kSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

}  // namespace

void removeOnSignal(const std::string& path) {
    installHandlers();
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    delete[] gPath.exchange(copy);
}

void forgetRemovalOnSignal() { delete[] gPath.exchange(nullptr); }

namespace {

sigset_t gHeldFrom;

}  // namespace

InterruptsHeld::InterruptsHeld() {
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signalNumber : kSignals) sigaddset(&interrupts, signalNumber);
    ::sigprocmask(SIG_BLOCK, &interrupts, &gHeldFrom);
}

InterruptsHeld::~InterruptsHeld() { ::sigprocmask(SIG_SETMASK, &gHeldFrom, nullptr); }

}  // namespace vorlanthe
