/*
 * Supplies OutputFile's system steps on Windows, going by path only. Names are widened to UTF-16,
 * the temporary file is made beside the output under a numbered name, and MoveFileExW puts it in
 * place. Reserving blocks does nothing, and every function for a held folder reports failure;
 * openFolderBelow sets ENOSYS so that the caller uses the path functions instead. Failures reach
 * the caller as errno values.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <string>

#include "platform/file_output_system.h"
#include "platform/path_rules.h"
#include "platform/windows_text.h"

namespace vorlanthe {

namespace {

std::wstring wideOf(const std::string& path) {
    std::wstring wide;
    widePath(path, wide);
    return wide;
}

}  // namespace

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(wideOf(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool createTemporaryBeside(const std::string& path, int& fd, std::string& temporaryPath) {
    const std::size_t nameStart = fileNameStart(path);
    // A bare name such as "out.mid" has no folder part, so the temporary file goes in the current
    // folder.
    const std::string folder = nameStart == 0 ? std::string(".\\") : path.substr(0, nameStart);
    // For example, a stamp of 4242 gives ".vorlanthe-4242-0", then "-1" and so on; the stamp stays
    // fixed and only the attempt number changes.
    const unsigned long stamp = GetCurrentProcessId() ^ GetTickCount();
    // Exclusive creation makes the name unique; a taken one is tried again.
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + ".vorlanthe-" + std::to_string(stamp) + "-" + std::to_string(attempt);
        // _O_BINARY keeps the bytes untranslated; _O_EXCL fails with EEXIST on a taken name, which
        // sends the loop on to the next number.
        fd = _wopen(wideOf(candidate).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd >= 0) {
            temporaryPath = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool createNewFile(const std::string& path, int& fd) {
    const std::wstring wide = wideOf(path);
    fd = wide.empty() ? -1 : _wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    return fd >= 0;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // _write takes an unsigned count and returns an int, so at most 2^30 bytes go in each call
        // and the result always fits; 3 GiB goes as three calls.
        const unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
        const int written = _write(fd, data, chunk);
        // A failed write, or one that takes no bytes, ends the loop as a failure with no retry.
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Blocks are left to the system to place as the bytes come.
void reserveBlocks(int, std::uint64_t) {}
void releaseBlocksPast(int, std::uint64_t) {}

bool closeFile(int fd) { return _close(fd) == 0; }

bool replaceFile(const std::string& temporaryPath, const std::string& path) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite an existing output.
    if (MoveFileExW(wideOf(temporaryPath).c_str(), wideOf(path).c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
    // Told as errno, like every other failure of the output.
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: errno = EACCES; break;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
        default: errno = EIO; break;
    }
    return false;
}

void removeFile(const std::string& path) { _wunlink(wideOf(path).c_str()); }

bool entryIdentity(const std::string& path, FileIdentity& identity) {
    const PathFacts facts = inspectPath(path);
    // inspectPath follows links, so here the identity is that of the file a link names, not the
    // link's own.
    if (facts.kind == PathKind::Missing) return false;
    identity = facts.identity;
    return true;
}

// Files go by path here: the output's folders are checked as the plan makes them,
// and what an output replaces is checked by file index as it is put in place.
int openFolderBelow(const std::string&, const std::string&) {
    // ENOSYS tells the caller that no folder is held, as opposed to a folder that failed to open.
    errno = ENOSYS;
    return -1;
}
void closeFolder(int) {}
bool createTemporaryIn(int, const std::string&, const std::string&, int&, std::string&) { return false; }
bool createNewFileIn(int, const std::string&, int&) { return false; }
bool replaceFileIn(int, const std::string&, const std::string&) { return false; }
void removeFileIn(int, const std::string&) {}
bool entryIdentityIn(int, const std::string&, FileIdentity&) { return false; }

}  // namespace vorlanthe
