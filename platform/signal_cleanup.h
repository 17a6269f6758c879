#pragma once
// A file to remove should the process be ended by an interrupt (SIGINT, SIGTERM,
// SIGHUP): the output's temporary file while it is written. The process then
// ends as the signal would have ended it.

#include <string>

namespace vorlanthe {

// One file at a time; a later call replaces the earlier one.
void removeOnSignal(const std::string& path);
void forgetRemovalOnSignal();

// Holds the interrupt signals back while it lives (they arrive when it ends), so
// that a file created and then registered for removal is never left between the two.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

}  // namespace vorlanthe
