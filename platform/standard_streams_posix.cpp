/*
 * Answers both terminal questions with isatty, and writes output bytes with raw write() calls on
 * descriptor 1, looping until every byte is out.
 */
#include <unistd.h>

#include <cerrno>

#include "platform/standard_streams.h"

namespace vorlanthe {

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }
bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int writeToStandardOutput(const std::uint8_t* data, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(STDOUT_FILENO, data + done, size - done);
        if (wrote < 0) {
            // A write cut short by a signal before any byte went out is simply tried again.
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(wrote);
    }
    return 0;
}

}  // namespace vorlanthe
