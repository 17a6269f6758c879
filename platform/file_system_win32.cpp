// The file system on Windows: UTF-16 names, identities from the volume serial
// number and file index, reparse points (links, junctions) to folders not followed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "platform/file_system.h"
#include "platform/utf16_text.h"

namespace vorlanthe {

namespace {

// An empty path, or one that fails conversion, counts as a failure; callers report it as ENOENT.
bool wideOf(const std::string& path, std::u16string& wide) { return !path.empty() && utf8ToUtf16(path, wide); }

// char16_t and wchar_t are both 16 bits on Windows, so the buffer is passed as it is.
const wchar_t* wchars(const std::u16string& wide) { return reinterpret_cast<const wchar_t*>(wide.c_str()); }

// Maps Windows error codes to errno values; any code not listed becomes EIO.
int errnoOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION: return EACCES;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return ENOSPC;
        case ERROR_DIRECTORY: return ENOTDIR;
        default: return EIO;
    }
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

PathFacts inspectPath(const std::string& path) {
    PathFacts facts;
    std::u16string wide;
    if (!wideOf(path, wide)) {
        facts.systemError = ENOENT;
        return facts;
    }
    // Backup semantics open folders too; no access is asked for beyond attributes.
    const HANDLE handle = CreateFileW(wchars(wide), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        facts.systemError = errnoOf(GetLastError());
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    // GetFileType needs the open handle, so it is read before CloseHandle.
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    if (!known) {
        facts.systemError = errnoOf(GetLastError());
        return facts;
    }
    // Folders are known by attribute; otherwise a disk file is File, and a character device or a
    // pipe is Other.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        facts.kind = PathKind::Folder;
    } else {
        facts.kind = type == FILE_TYPE_DISK ? PathKind::File : PathKind::Other;
    }
    // The file index comes in two 32-bit halves: high 1 and low 2 give 4294967298.
    facts.identity = {info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    // The FILETIME halves are joined the same way, giving 100-nanosecond ticks that are only
    // compared with each other.
    facts.modified = static_cast<std::int64_t>((static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                               info.ftLastWriteTime.dwLowDateTime);
    return facts;
}

bool listFolder(const std::string& path, std::vector<FolderEntry>& entries, int& systemError) {
    entries.clear();
    std::u16string pattern;
    if (!wideOf(joinPath(path, "*"), pattern)) {
        systemError = ENOENT;
        return false;
    }
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(wchars(pattern), &found);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return true;  // an empty drive root
        systemError = errnoOf(error);
        return false;
    }
    do {
        const std::string name = utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(found.cFileName)));
        // continue in a do-while jumps to the condition, so FindNextFileW still moves on.
        if (name == "." || name == "..") continue;
        const DWORD attributes = found.dwFileAttributes;
        PathKind kind = PathKind::File;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A folder that is a reparse point (a link or a junction) is Other, so walks do not
            // enter it; a link to a file stays File.
            kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? PathKind::Other : PathKind::Folder;
        } else if (attributes & FILE_ATTRIBUTE_DEVICE) {
            kind = PathKind::Other;
        }
        entries.push_back({name, kind});
    } while (FindNextFileW(search, &found));
    // The loop ends when FindNextFileW fails; only ERROR_NO_MORE_FILES means that the listing is
    // complete.
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) {
        systemError = errnoOf(error);
        return false;
    }
    return true;
}

bool makeFolders(const std::string& path, int& systemError) {
    // Each folder from the top down, past a drive ("C:\") or share root; one that
    // stands already is fine.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        // A prefix is tried at each separator and at the end: "C:\a\b" skips "C:", then creates
        // "C:\a" and "C:\a\b".
        if (at < path.size() && !isSeparator(path[at])) continue;
        const std::string prefix = path.substr(0, at);
        // A bare drive such as "C:" is not a folder that can be created.
        if (prefix.size() == 2 && prefix[1] == ':') continue;
        std::u16string wide;
        if (!wideOf(prefix, wide)) continue;
        if (!CreateDirectoryW(wchars(wide), nullptr)) {
            const DWORD error = GetLastError();
            // Existing folders, and ones that cannot be created, such as a share root, are let
            // pass; the inspectPath check below decides the result.
            if (error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED) {
                systemError = errnoOf(error);
                return false;
            }
        }
    }
    if (inspectPath(path).kind != PathKind::Folder) {
        systemError = ENOTDIR;
        return false;
    }
    return true;
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    const char last = folder.back();
    // "C:" and "x" give "C:x", with no separator added after a drive; "a" and "x" give "a\x".
    return isSeparator(last) || (folder.size() == 2 && last == ':') ? folder + name : folder + "\\" + name;
}

std::string fileNameKey(const std::string& name) {
    std::string key = name;
    for (char& c : key) {
        // ASCII letters only: "Song.mid" keys as "SONG.MID", and the bytes of any other letter
        // stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return key;
}

namespace {

bool readToEnd(std::FILE* file, std::string& bytes, int& systemError) {
    char buffer[65536];
    for (;;) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
        bytes.append(buffer, got);
        // A short read means either the end of the file or an error; ferror tells which.
        if (got < sizeof buffer) {
            if (std::ferror(file) == 0) return true;
            // fread may leave errno at 0, and EIO is reported then.
            systemError = errno != 0 ? errno : EIO;
            return false;
        }
    }
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& bytes, int& systemError) {
    bytes.clear();
    std::u16string wide;
    if (!wideOf(path, wide)) {
        systemError = ENOENT;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wchars(wide));
    // A folder is refused with EISDIR before any open; when the attributes cannot be read, the
    // open reports the failure.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        systemError = EISDIR;
        return false;
    }
    std::FILE* file = _wfopen(wchars(wide), L"rb");
    if (file == nullptr) {
        systemError = errno;
        return false;
    }
    const bool read = readToEnd(file, bytes, systemError);
    std::fclose(file);
    return read;
}

bool readStandardInput(std::string& bytes, int& systemError) {
    bytes.clear();
    // Binary mode keeps standard input's bytes unchanged instead of translating line ends.
    if (_setmode(_fileno(stdin), _O_BINARY) == -1) {
        systemError = errno;
        return false;
    }
    return readToEnd(stdin, bytes, systemError);
}

}  // namespace vorlanthe
