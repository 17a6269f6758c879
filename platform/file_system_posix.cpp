/*
 * Answers a batch run's file system questions on POSIX with stat, lstat, readdir and plain
 * descriptors. inspectPath follows links, while listFolder classes each entry without following a
 * link to a folder, so a walk built on the two never descends through one. makeFolders creates a
 * path one level at a time. Both read functions gather whole contents through one shared read
 * loop. Failures come back as errno values through systemError.
 */
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/file_system.h"

namespace vorlanthe {

namespace {

PathKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return PathKind::File;
    if (S_ISDIR(mode)) return PathKind::Folder;
    return PathKind::Other;
}

// The kind the folder entry itself tells, where the file system fills it in: no
// look at the file needed. False for a link, or when it does not tell.
bool kindFromEntry(const dirent& entry, PathKind& kind) {
#if defined(_DIRENT_HAVE_D_TYPE)
    switch (entry.d_type) {
        case DT_REG: kind = PathKind::File; return true;
        case DT_DIR: kind = PathKind::Folder; return true;
        case DT_LNK:
        // A link needs lstat and stat to be classed, and an unknown type needs a look at the file,
        // so both fall back to the caller's check.
        case DT_UNKNOWN: return false;
        default: kind = PathKind::Other; return true;
    }
#else
    (void)entry;
    (void)kind;
    return false;
#endif
}

}  // namespace

PathFacts inspectPath(const std::string& path) {
    PathFacts facts;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        facts.systemError = errno;
        return facts;
    }
    facts.kind = kindOf(info.st_mode);
    facts.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    // Nanoseconds since the epoch: 5 s and 7 ns give 5000000007.
    facts.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return facts;
}

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, int& systemError) {
    entries.clear();
    // closedir runs on every return path through the unique_ptr.
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    if (!folder) {
        systemError = errno;
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on an error; clearing errno first lets the
        // check after the loop tell them apart.
        errno = 0;
        const dirent* entry = ::readdir(folder.get());
        if (entry == nullptr) break;
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        PathKind kind = PathKind::Other;
        if (!kindFromEntry(*entry, kind)) {
            const std::string full = joinPath(path, name);
            struct stat info {};
            if (::lstat(full.c_str(), &info) != 0) continue;  // gone meanwhile
            kind = kindOf(info.st_mode);
            if (S_ISLNK(info.st_mode)) {
                // A link to a regular file is that file; a link to a folder is not followed.
                kind = ::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
            }
        }
        entries.push_back({name, kind});
    }
    if (errno != 0) {
        systemError = errno;
        return false;
    }
    return true;
}

bool makeFolders(const std::string& path, int& systemError) {
    // Each folder from the top down; one that stands already is fine.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string prefix = path.substr(0, at);
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            systemError = errno;
            return false;
        }
        if (at == std::string::npos) break;
    }
    // EEXIST is also returned when a file stands at a prefix, so this final check is what proves a
    // folder.
    if (inspectPath(path).kind != PathKind::Folder) {
        systemError = ENOTDIR;
        return false;
    }
    return true;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// POSIX compares names byte for byte, so the key is the name itself.
std::string fileNameKey(const std::string& name) { return name; }

namespace {

bool readToEnd(int fd, std::string& bytes, int& systemError) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            // An interrupted read is repeated.
            if (errno == EINTR) continue;
            systemError = errno;
            return false;
        }
        if (got == 0) return true;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, int& systemError) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        systemError = errno;
        return false;
    }
    struct stat info {};
    // Opening a folder read-only can succeed, so fstat turns it into EISDIR before any read.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        systemError = EISDIR;
        return false;
    }
    const bool read = readToEnd(fd, bytes, systemError);
    ::close(fd);
    return read;
}

bool readStandardInput(std::string& bytes, int& systemError) {
    bytes.clear();
    return readToEnd(STDIN_FILENO, bytes, systemError);
}

}  // namespace vorlanthe
