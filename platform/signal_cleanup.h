#pragma once
// Files to remove should the process be ended by an interrupt (SIGINT, SIGTERM,
// SIGHUP) or by writing to a pipe whose reader has gone (SIGPIPE): the outputs'
// temporary files while they are written. The process then ends as the signal
// would have ended it. A batch run may instead take the first interrupt as a
// request to stop; a closed pipe always ends it.

#include <string>

namespace vorlanthe {

// One file per thread at a time; a later call on the same thread replaces the
// earlier one.
void removeOnSignal(const std::string& path);
void forgetRemovalOnSignal();

// From now on the first interrupt only asks the run to stop: interruptAsked()
// returns its number. A second one removes the files and ends the process.
void deferFirstInterrupt();
int interruptAsked();  // 0 while none came

// Holds the interrupt signals back on the calling thread while it lives (they
// arrive when it ends), so that a file created and then registered for removal is
// never left between the two. Threads started meanwhile keep them held for good,
// which leaves every interrupt to the thread that started them. Holds may nest on
// one thread: the outermost lets the signals through again.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// Creating a file and registering it for removal, as one step: while it lives,
// interrupts are held back on the calling thread, and a signal that ends the
// process on another thread waits for it to end before it removes the files
// registered, so that no file is created unseen. Once the process is being ended
// (processEnding()), nothing is to be created.
class CreatingFileToRemove {
public:
    CreatingFileToRemove();
    ~CreatingFileToRemove();
    CreatingFileToRemove(const CreatingFileToRemove&) = delete;
    CreatingFileToRemove& operator=(const CreatingFileToRemove&) = delete;
    bool processEnding() const;

private:
    InterruptsHeld held_;
};

}  // namespace vorlanthe
