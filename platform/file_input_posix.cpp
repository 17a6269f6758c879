#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>
#include <vector>

#include "platform/file_input.h"
#include "platform/signal_cleanup.h"

namespace vorlanthe {

namespace {

// Reads until size bytes are in or the input ends; got tells how many came.
// offset is where in the file the bytes start, for a test's failing read.
bool readUpTo(int fd, std::uint8_t* to, std::size_t size, std::size_t& got, std::size_t offset,
              const InputFaults& faults) {
    got = 0;
    const std::size_t failingAt = faults.failingReadAt;
    if (failingAt != 0 && failingAt >= offset && failingAt < offset + size) {
        if (!readUpTo(fd, to, failingAt - offset, got, offset, InputFaults{})) return false;
        errno = EIO;
        return false;
    }
    while (got < size) {
        const ssize_t n = ::read(fd, to + got, size - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The bytes read go back to the system in steps of this many.
constexpr std::size_t kReleaseGranule = std::size_t{2} << 20;
// Below this a file is read into heap memory (the allocator's threshold for
// mapping a block of its own is 128 KB).
constexpr std::size_t kSmallFile = std::size_t{128} << 10;
// From this size a file asked to be read in the background is: below, starting
// a thread costs more than it hides.
constexpr std::size_t kBackgroundFile = std::size_t{4} << 20;
// The reading thread reads and publishes this many bytes at a time.
constexpr std::size_t kReadPiece = std::size_t{256} << 10;

// Fresh memory for a file of size bytes, in pages of the ordinary size. Huge
// pages are not asked for: on virtual machines of the kind this runs on, the
// host backs a huge page only slowly at times, and reading a 100 MB file then
// took 1 to 2 s instead of 0.5 s (ordinary pages: 0.5 to 0.6 s in the same runs).
void* allocateRegion(std::size_t size) {
    void* region = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) throw std::bad_alloc();
    return region;
}

}  // namespace

InputFile::~InputFile() { release(); }

void InputFile::releaseBefore(std::size_t offset) {
    if (region_ == nullptr || offset > size_) return;
    const std::size_t whole = offset - offset % kReleaseGranule;
    if (whole <= released_) return;
    // data_ begins a page of a region of the program's own, unmapped whole when
    // the file is released.
    ::madvise(const_cast<std::uint8_t*>(data_) + released_, whole - released_, MADV_DONTNEED);
    released_ = whole;
}

void InputFile::release() {
    if (reader_.joinable()) reader_.join();
    readEnded_ = false;
    readError_ = 0;
    available_.store(0);
    readWhole_.store(false);
    if (region_ != nullptr) ::munmap(region_, regionSize_);
    region_ = nullptr;
    regionSize_ = 0;
    released_ = 0;
    owned_ = {};
    data_ = nullptr;
    size_ = 0;
}

InputFile::OpenResult InputFile::open(const std::string& path) { return openFile(path, false); }

InputFile::OpenResult InputFile::openInBackground(const std::string& path) { return openFile(path, true); }

std::size_t InputFile::awaitBytes(std::size_t wanted) {
    if (!reader_.joinable()) return size_;
    std::size_t now = available_.load(std::memory_order_acquire);
    if (now >= wanted) return now;
    std::unique_lock<std::mutex> lock(readMutex_);
    bytesArrived_.wait(lock, [&] { return readEnded_ || available_.load(std::memory_order_acquire) >= wanted; });
    return available_.load(std::memory_order_acquire);
}

bool InputFile::finishReading() {
    if (!reader_.joinable()) return systemError_ == 0;
    reader_.join();
    size_ = available_.load(std::memory_order_acquire);
    systemError_ = readError_;
    return readError_ == 0;
}

void InputFile::readRest(int fd, std::size_t from, std::size_t expected) {
    std::uint8_t* const bytes = static_cast<std::uint8_t*>(region_);
    std::size_t got = from;
    int error = 0;
    while (got < expected) {
        const std::size_t piece = std::min(kReadPiece, expected - got);
        std::size_t more = 0;
        const bool ok = readUpTo(fd, bytes + got, piece, more, got, faults_);
        if (!ok) {
            error = errno;
            break;
        }
        got += more;
        {
            // Under the lock, so that a decoder about to wait sees the bytes or the call.
            const std::lock_guard<std::mutex> lock(readMutex_);
            available_.store(got, std::memory_order_release);
        }
        if (more < piece) break;  // the file shrank: it reads short
        bytesArrived_.notify_all();
    }
    ::close(fd);
    {
        const std::lock_guard<std::mutex> lock(readMutex_);
        readEnded_ = true;
        readError_ = error;
    }
    readWhole_.store(error == 0, std::memory_order_release);
    bytesArrived_.notify_all();
}

InputFile::OpenResult InputFile::openFile(const std::string& path, bool inBackground) {
    release();
    systemError_ = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        systemError_ = errno;
        return OpenResult::Failed;
    }
    return readOpened(fd, inBackground);
}

InputFile::OpenResult InputFile::openStandardInput() {
    release();
    systemError_ = 0;
    // A descriptor of its own, closed when read, leaves standard input open.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        systemError_ = errno;
        return OpenResult::Failed;
    }
    return readOpened(fd, false);
}

InputFile::OpenResult InputFile::readOpened(int fd, bool inBackground) {
    struct stat info {};
    const bool statted = ::fstat(fd, &info) == 0;
    if (!statted || S_ISDIR(info.st_mode)) {
        systemError_ = statted ? EISDIR : errno;
        ::close(fd);
        return OpenResult::Failed;
    }
    if (S_ISREG(info.st_mode)) {
        if (static_cast<std::uint64_t>(info.st_size) > kMaxInputSize) {
            systemError_ = EFBIG;
            ::close(fd);
            return OpenResult::Failed;
        }
        const auto expected = static_cast<std::size_t>(info.st_size);
        if (expected == 0) {
            ::close(fd);
            return OpenResult::Opened;
        }
        std::uint8_t* bytes = nullptr;
        if (expected < kSmallFile) {
            // From the heap: a mapping of its own would be unmapped again at once,
            // which on a process with several threads stops them all for a moment.
            owned_.resize(expected);
            bytes = owned_.data();
        } else {
            region_ = allocateRegion(expected);
            regionSize_ = expected;
            bytes = static_cast<std::uint8_t*>(region_);
        }
        data_ = bytes;
        // The size is the one the file had when opened: a file that grows meanwhile
        // is read as it was, one that shrinks reads short and is reported cut off.
        std::size_t got = 0;
        bool ok = readUpTo(fd, bytes, expected < kHeaderProbe ? expected : kHeaderProbe, got, 0, faults_);
        if (ok && mayBeginMidiFile(bytes, got) && got < expected) {
            if (inBackground && expected >= kBackgroundFile) {
                try {
                    // Interrupts stay with the thread that converts.
                    const InterruptsHeld held;
                    available_.store(got, std::memory_order_release);
                    reader_ = std::thread([this, fd, got, expected] { readRest(fd, got, expected); });
                    size_ = expected;
                    return OpenResult::Opened;
                } catch (const std::system_error&) {
                    // No thread to be had: read here, as open does.
                }
            }
            std::size_t more = 0;
            ok = readUpTo(fd, bytes + got, expected - got, more, got, faults_);
            got += more;
        }
        if (!ok) systemError_ = errno;
        ::close(fd);
        size_ = got;
        return ok ? OpenResult::Opened : OpenResult::Failed;
    }
    // A pipe or device: read in pieces up to the cap, and stop as soon as its first
    // bytes show that it is no MIDI file (/dev/zero would go on for ever).
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[65536];
    OpenResult result = OpenResult::Opened;
    for (;;) {
        const std::size_t wanted = bytes.size() < kHeaderProbe ? kHeaderProbe - bytes.size() : sizeof buffer;
        std::size_t got = 0;
        if (!readUpTo(fd, buffer, wanted, got, bytes.size(), faults_)) {
            systemError_ = errno;
            result = OpenResult::Failed;
            break;
        }
        if (bytes.size() + got > kMaxStreamInput) {
            result = OpenResult::TooLong;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (got < wanted || !mayBeginMidiFile(bytes.data(), bytes.size())) break;
    }
    ::close(fd);
    if (result == OpenResult::Opened) adopt(std::move(bytes));
    return result;
}

}  // namespace vorlanthe
