#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/signal_cleanup.h"

namespace vorlanthe {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Writing to a pipe whose reader went away: the run cannot report any more, and
// ends as the signal ends it, its temporary files removed first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// A slot per thread that writes files. Paths are copied outside the handler; the
// handler only reads them.
constexpr int kSlots = 1024;
std::atomic<char*> gPaths[kSlots];
std::atomic<int> gSlotsTaken{0};
thread_local int tSlot = -1;
static_assert(std::atomic<char*>::is_always_lock_free, "the handler reads the paths without a lock");

// Handlers reading the paths right now: a path is freed only when none is.
std::atomic<int> gReaders{0};
std::atomic<bool> gDeferFirst{false};
std::atomic<int> gAsked{0};

// Set once a signal ends the process; files being created meanwhile are counted,
// and the handler waits for them to be registered before it removes what is.
std::atomic<bool> gEnding{false};
std::atomic<int> gCreating{0};
constexpr int kMostWaitsForCreation = 2000;  // milliseconds
static_assert(std::atomic<int>::is_always_lock_free, "the handler waits on the count without a lock");

extern "C" void onInterrupt(int signalNumber) {
    const int savedErrno = errno;
    int none = 0;
    if (signalNumber != SIGPIPE && gDeferFirst.load() && gAsked.compare_exchange_strong(none, signalNumber)) {
        errno = savedErrno;
        return;
    }
    gEnding.store(true);
    // Creation holds interrupts back on its own thread, so this is another one,
    // which sees a file created before the flag was seen once it is registered.
    // Bounded: should a creator wait on something this thread holds (a lock of
    // the allocator it was interrupted in), ending beats waiting for ever.
    for (int waited = 0; gCreating.load() != 0 && waited < kMostWaitsForCreation; ++waited) {
        struct timespec millisecond {0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    gReaders.fetch_add(1);
    const int slots = gSlotsTaken.load();
    for (int i = 0; i < slots && i < kSlots; ++i) {
        if (const char* path = gPaths[i].load()) ::unlink(path);
    }
    // Ended by the signal itself, so the parent sees the usual status.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
    gReaders.fetch_sub(1);
    errno = savedErrno;
}

void installHandlers() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    for (int signalNumber : kEndingSignals) {
        struct sigaction current {};
        // A signal ignored when the program started (nohup) stays ignored.
        if (::sigaction(signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = onInterrupt;
        sigemptyset(&action.sa_mask);
        for (int other : kEndingSignals) sigaddset(&action.sa_mask, other);
        ::sigaction(signalNumber, &action, nullptr);
    }
}

std::atomic<char*>& pathSlot() {
    if (tSlot < 0) tSlot = gSlotsTaken.fetch_add(1);
    // Past the last slot (never with the threads a run starts) threads share it.
    return gPaths[tSlot < kSlots ? tSlot : kSlots - 1];
}

// Frees a path no handler can be reading any more.
void retire(char* path) {
    if (path == nullptr) return;
    while (gReaders.load() != 0) std::this_thread::yield();
    delete[] path;
}

}  // namespace

void removeOnSignal(const std::string& path) {
    installHandlers();
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    retire(pathSlot().exchange(copy));
}

void forgetRemovalOnSignal() { retire(pathSlot().exchange(nullptr)); }

void deferFirstInterrupt() {
    gDeferFirst.store(true);
    installHandlers();
}

int interruptAsked() { return gAsked.load(); }

CreatingFileToRemove::CreatingFileToRemove() {
    installHandlers();
    gCreating.fetch_add(1);
}

CreatingFileToRemove::~CreatingFileToRemove() { gCreating.fetch_sub(1); }

bool CreatingFileToRemove::processEnding() const { return gEnding.load(); }

namespace {

// The mask before the outermost hold of this thread, and how many holds it has.
thread_local sigset_t tHeldFrom;
thread_local int tHolds = 0;

}  // namespace

InterruptsHeld::InterruptsHeld() {
    if (tHolds++ != 0) return;
    sigset_t interrupts;
    sigemptyset(&interrupts);
    for (int signalNumber : kSignals) sigaddset(&interrupts, signalNumber);
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &tHeldFrom);
}

InterruptsHeld::~InterruptsHeld() {
    if (--tHolds == 0) ::pthread_sigmask(SIG_SETMASK, &tHeldFrom, nullptr);
}

}  // namespace vorlanthe
