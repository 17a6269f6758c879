// The input file on Windows: the code page 932 path is converted to UTF-16 and
// the whole file read into memory.
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/file_input.h"
#include "platform/windows_text.h"

namespace vorlanthe {

InputFile::~InputFile() { release(); }

// Read into a vector here: nothing to give back before the end.
void InputFile::releaseBefore(std::size_t) {}

void InputFile::release() {
    owned_ = {};
    data_ = nullptr;
    size_ = 0;
    region_ = nullptr;
    regionSize_ = 0;
}

// Read whole here: no thread of its own.
InputFile::OpenResult InputFile::openInBackground(const std::string& path) { return open(path); }
std::size_t InputFile::awaitBytes(std::size_t) { return size_; }
bool InputFile::finishReading() { return true; }

InputFile::OpenResult InputFile::open(const std::string& path) {
    release();
    systemError_ = 0;
    std::wstring wide;
    if (!widePath(path, wide)) {
        systemError_ = ENOENT;
        return OpenResult::Failed;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        systemError_ = EISDIR;
        return OpenResult::Failed;
    }
    std::FILE* file = _wfopen(wide.c_str(), L"rb");
    if (file == nullptr) {
        systemError_ = errno;
        return OpenResult::Failed;
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    OpenResult result = OpenResult::Opened;
    for (;;) {
        // The first bytes alone, so that what is no MIDI file is not read further.
        const std::size_t wanted = bytes.size() < kHeaderProbe ? kHeaderProbe - bytes.size() : sizeof buffer;
        const std::size_t got = std::fread(buffer, 1, wanted, file);
        if (bytes.size() + got > kMaxInputSize) {
            systemError_ = EFBIG;
            result = OpenResult::Failed;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (got < wanted) {
            if (std::ferror(file) != 0) {
                systemError_ = errno;
                result = OpenResult::Failed;
            }
            break;
        }
        if (!mayBeginMidiFile(bytes.data(), bytes.size())) break;
    }
    std::fclose(file);
    if (result == OpenResult::Opened) adopt(std::move(bytes));
    return result;
}

}  // namespace vorlanthe
