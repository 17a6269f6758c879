#pragma once
// A file to remove should the process be ended by an interrupt (SIGINT, SIGTERM,
// SIGHUP): the output's temporary file while it is written. The process then
// ends as the signal would have ended it.

#include <string>

namespace vorlanthe {

// One file at a time; a later call replaces the earlier one.
void removeOnSignal(const std::string& path);
void forgetRemovalOnSignal();

}  // namespace vorlanthe
