#pragma once
// Files to remove should the process be ended by an interrupt (SIGINT, SIGTERM,
// SIGHUP): the outputs' temporary files while they are written. The process then
// ends as the signal would have ended it. A batch run may instead take the first
// interrupt as a request to stop.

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
// which leaves every interrupt to the thread that started them.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

}  // namespace vorlanthe
