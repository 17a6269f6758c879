#pragma once
// The exit status of a run, and of each file a batch converts.

namespace vorlanthe {

enum class ExitStatus : int {
    Success = 0,
    Partial = 1,   // the input was damaged; what was read is written
    NoOutput = 2,  // no output file was written
    // No input path, or an option that cannot be read: 255 on POSIX, and -1 as a
    // Windows exit code, as it has always been.
    Usage = -1,
};

// A batch stopped by this signal (SIGINT, SIGTERM): 128 plus its number.
inline ExitStatus interruptedBy(int signal) { return static_cast<ExitStatus>(128 + signal); }

inline int exitCode(ExitStatus status) { return static_cast<int>(status); }

}  // namespace vorlanthe
