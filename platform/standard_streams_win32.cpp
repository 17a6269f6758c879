/*
 * Both terminal questions go through the C runtime's _isatty, and output bytes through stdio's
 * stdout, switched to binary first.
 */
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdio>

#include "platform/standard_streams.h"

namespace vorlanthe {

bool standardOutputIsTerminal() { return _isatty(_fileno(stdout)) != 0; }
bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

int writeToStandardOutput(const std::uint8_t* data, std::size_t size) {
    // Bytes as they are: no "\n" made "\r\n".
    if (_setmode(_fileno(stdout), _O_BINARY) == -1) return errno;
    errno = 0;
    // A short write or failed flush that leaves errno at 0 still reports a failure, as EIO.
    if (std::fwrite(data, 1, size, stdout) != size || std::fflush(stdout) != 0) return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace vorlanthe
