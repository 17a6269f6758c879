// The input file on Windows: the code page 932 path is converted to UTF-16 and
// the whole file read into memory.
#include <fcntl.h>
#include <io.h>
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

namespace {

// Reads the stream to its end, or only its first bytes when they cannot begin a
// MIDI file. More than limit bytes is overLimit: a file too large (Failed, with
// EFBIG), or standard input longer than a stream may be (TooLong).
InputFile::OpenResult readStream(std::FILE* file, std::size_t limit, InputFile::OpenResult overLimit,
                                 std::vector<std::uint8_t>& bytes, int& systemError) {
    std::uint8_t buffer[65536];
    for (;;) {
        // The first bytes alone, so that what is no MIDI file is not read further.
        const std::size_t wanted = bytes.size() < kHeaderProbe ? kHeaderProbe - bytes.size() : sizeof buffer;
        const std::size_t got = std::fread(buffer, 1, wanted, file);
        if (bytes.size() + got > limit) {
            if (overLimit == InputFile::OpenResult::Failed) systemError = EFBIG;
            return overLimit;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (got < wanted) {
            if (std::ferror(file) != 0) {
                systemError = errno;
                return InputFile::OpenResult::Failed;
            }
            return InputFile::OpenResult::Opened;
        }
        if (!mayBeginMidiFile(bytes.data(), bytes.size())) return InputFile::OpenResult::Opened;
    }
}

}  // namespace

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
    const OpenResult result = readStream(file, kMaxInputSize, OpenResult::Failed, bytes, systemError_);
    std::fclose(file);
    if (result == OpenResult::Opened) adopt(std::move(bytes));
    return result;
}

InputFile::OpenResult InputFile::openStandardInput() {
    release();
    systemError_ = 0;
    // Bytes as they are: no line ends translated, no end at a Ctrl-Z.
    if (_setmode(_fileno(stdin), _O_BINARY) == -1) {
        systemError_ = errno;
        return OpenResult::Failed;
    }
    std::vector<std::uint8_t> bytes;
    const OpenResult result = readStream(stdin, kMaxStreamInput, OpenResult::TooLong, bytes, systemError_);
    if (result == OpenResult::Opened) adopt(std::move(bytes));
    return result;
}

}  // namespace vorlanthe
