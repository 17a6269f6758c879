/*
 * Gives OutputFile its system steps on POSIX, in two sets: one that goes by path, and one that
 * works by name inside a folder descriptor opened by openFolderBelow, so that a later change to
 * the folder's path does not redirect the files. Both sets make the temporary file by exclusive
 * creation and give it the mode the output should end with. Both put the file in place by a rename
 * within one folder. New files take their mode from the process umask, read once at start-up into
 * kModeForNewFile.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/file_output_system.h"

namespace vorlanthe {

namespace {

// Examples: "out.mid" gives ".", "/out.mid" gives "/", and "a/b/out.mid" gives "a/b".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The mask can only be read by setting it: it is read once, as the program starts,
// so that no file made on another thread is ever created while it is 0.
mode_t readModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With the common mask 022 this gives 0644.
    return static_cast<mode_t>(0666 & ~mask);
}

const mode_t kModeForNewFile = readModeForNewFile();

}  // namespace

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool createTemporaryBeside(const std::string& path, int& fd, std::string& temporaryPath) {
    const std::string pattern = folderOf(path) + "/.vorlanthe-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkstemp replaces the six X with a unique suffix and creates the file exclusively with mode
    // 0600; the fchmod below then sets the mode the output should have.
    fd = ::mkstemp(name.data());
    if (fd < 0) return false;
    temporaryPath = name.data();
    // An existing output keeps its permissions; a new one gets the usual ones.
    struct stat existing {};
    // stat follows a link at the path, so an output reached through a link lends the mode of the
    // file the link names.
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    ::fchmod(fd, exists ? (existing.st_mode & 07777) : kModeForNewFile);
    return true;
}

bool createNewFile(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // A write may take fewer bytes than asked; the loop carries on from where it stopped, and
        // an interrupted call is repeated.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void reserveBlocks(int fd, std::uint64_t bytes) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    // FALLOC_FL_KEEP_SIZE reserves space without moving the end of file, so the length still
    // counts only the bytes written; the result is ignored because the reservation is a hint.
    static_cast<void>(::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes)));
#else
    static_cast<void>(fd);
    static_cast<void>(bytes);
#endif
}

void releaseBlocksPast(int fd, std::uint64_t size) {
#if defined(__linux__) && defined(FALLOC_FL_KEEP_SIZE)
    // The same length again: only blocks past the end go.
    static_cast<void>(::ftruncate(fd, static_cast<off_t>(size)));
#else
    static_cast<void>(fd);
    static_cast<void>(size);
#endif
}

bool closeFile(int fd) { return ::close(fd) == 0; }

bool replaceFile(const std::string& temporaryPath, const std::string& path) {
    // rename replaces an existing entry at path in one step, so a reader sees either the old
    // output or the whole new one.
    return ::rename(temporaryPath.c_str(), path.c_str()) == 0;
}

void removeFile(const std::string& path) { ::unlink(path.c_str()); }

namespace {

FileIdentity identityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

}  // namespace

bool entryIdentity(const std::string& path, FileIdentity& identity) {
    struct stat info {};
    // lstat, not stat: a link at the path yields the link's own identity.
    if (::lstat(path.c_str(), &info) != 0) return false;
    identity = identityOf(info);
    return true;
}

int openFolderBelow(const std::string& root, const std::string& relative) {
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Each name is opened beneath the last with O_NOFOLLOW, so a link anywhere along relative
    // makes the walk fail instead of leading elsewhere; empty names and "." are skipped, so
    // "a//./b" opens a, then b.
    for (std::size_t at = 0; folder >= 0 && at < relative.size();) {
        const std::size_t end = std::min(relative.find('/', at), relative.size());
        const std::string name = relative.substr(at, end - at);
        at = end + 1;
        if (name.empty() || name == ".") continue;
        const int below = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // errno is saved across the close so that the failed openat's reason reaches the caller.
        const int error = errno;
        ::close(folder);
        errno = error;
        folder = below;
    }
    return folder;
}

void closeFolder(int folder) {
    if (folder >= 0) ::close(folder);
}

bool createTemporaryIn(int folder, const std::string& folderPath, const std::string& name, int& fd,
                       std::string& temporaryPath) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // The counter is shared by all threads and advanced atomically, so two calls at the same
    // instant still draw different names.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15ull ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t bits = seed ^ (counter.fetch_add(1) * 0xBF58476D1CE4E5B9ull);
        std::string temporary = ".vorlanthe-";
        // Six letters from the 62 above, taking the bits in base 62.
        for (int i = 0; i < 6; ++i, bits /= 62) temporary += kLetters[bits % 62];
        fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            temporaryPath = joinPath(folderPath, temporary);
            struct stat existing {};
            // Flag 0 follows a link standing at name, as stat does in the path version.
            const bool exists = ::fstatat(folder, name.c_str(), &existing, 0) == 0;
            ::fchmod(fd, exists ? (existing.st_mode & 07777) : kModeForNewFile);
            return true;
        }
        // Only a taken name is tried again, with the seed stepped on; any other error, or 100
        // taken names, ends the attempt with false.
        if (errno != EEXIST) return false;
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    }
    return false;
}

bool createNewFileIn(int folder, const std::string& name, int& fd) {
    fd = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    return fd >= 0;
}

bool replaceFileIn(int folder, const std::string& temporaryName, const std::string& name) {
    return ::renameat(folder, temporaryName.c_str(), folder, name.c_str()) == 0;
}

void removeFileIn(int folder, const std::string& name) { ::unlinkat(folder, name.c_str(), 0); }

bool entryIdentityIn(int folder, const std::string& name, FileIdentity& identity) {
    struct stat info {};
    // AT_SYMLINK_NOFOLLOW matches the lstat in entryIdentity.
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
    identity = identityOf(info);
    return true;
}

}  // namespace vorlanthe
