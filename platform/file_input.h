#pragma once
// The input file, read whole into memory. Read, not mapped: a mapped file that
// shrinks while it is read would kill the program; a read one just reads short.
// A large file may go on being read on a thread of its own while its first bytes
// are decoded.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vorlanthe {

// Faults a test has an input file meet: the read reaching this offset fails
// (EIO), on whichever thread reads it; 0 is none. Where the system allows.
struct InputFaults {
    std::size_t failingReadAt = 0;
};

// One thread uses an InputFile; its own reading thread is its business.
class InputFile {
public:
    enum class OpenResult {
        Opened,   // data() holds the file, or only its first bytes when they cannot begin a MIDI file
        Failed,   // no such file, a folder, a read error, or a file too large for 32-bit positions
        TooLong,  // a pipe or device that went on past kMaxStreamInput
    };

    explicit InputFile(const InputFaults& faults = {}) : faults_(faults) {}
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Throws std::bad_alloc when there is no memory for the file.
    OpenResult open(const std::string& path);
    // The same, but a large regular file (where the system allows, and a thread
    // can be had) is read on a thread of its own once its first bytes are in: its
    // bytes arrive in order, as awaitBytes tells, until finishReading. A read
    // error is then known only there.
    OpenResult openInBackground(const std::string& path);
    // The same for standard input, read to its end (a pipe up to kMaxStreamInput).
    // It stays open for the rest of the process.
    OpenResult openStandardInput();
    // Whether the file is still being read on its own thread, or was.
    bool readInBackground() const { return reader_.joinable(); }
    // Waits until wanted bytes are in or the reading has ended; how many are in.
    std::size_t awaitBytes(std::size_t wanted);
    // Without waiting: whether the reading has ended without an error.
    bool readWhole() const { return readWhole_.load(std::memory_order_acquire); }
    // Waits for the reading to end: false after a read error (systemError() tells
    // which). size() is then what was read: less than at the open if it shrank.
    bool finishReading();

    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    // The bytes before offset will not be read again: their memory may go back
    // to the system (a large file's, a few MB at a time).
    void releaseBefore(std::size_t offset);

    // After Failed: the errno value of the step that failed, or 0 when the system gave none.
    int systemError() const { return systemError_; }

private:
    void release();
    OpenResult openFile(const std::string& path, bool inBackground);
    // Reads from a descriptor of its own, which it closes.
    OpenResult readOpened(int fd, bool inBackground);
    // The reading thread: the rest of the file from `from` on, piece by piece.
    void readRest(int fd, std::size_t from, std::size_t expected);
    // Takes bytes read into a vector (a pipe or device) as the file.
    void adopt(std::vector<std::uint8_t>&& bytes) {
        owned_ = std::move(bytes);
        data_ = owned_.data();
        size_ = owned_.size();
    }

    InputFaults faults_;
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    void* region_ = nullptr;  // memory of the system's own, where the system has it
    std::size_t regionSize_ = 0;
    std::size_t released_ = 0;  // bytes given back from the start
    int systemError_ = 0;
    std::vector<std::uint8_t> owned_;  // a small file's bytes, or a pipe's

    // Reading on a thread of its own: how many bytes are in (published with
    // release order, after the bytes), and how the reading ended.
    std::thread reader_;
    std::mutex readMutex_;
    std::condition_variable bytesArrived_;
    std::atomic<std::size_t> available_{0};
    bool readEnded_ = false;  // under readMutex_
    int readError_ = 0;       // under readMutex_
    std::atomic<bool> readWhole_{false};
};


// The largest input read: chunk ends and positions are 32-bit signed values.
constexpr std::size_t kMaxInputSize = 0x7FFFFFFF;
// The most read from a pipe or device, which tells no size beforehand: far more
// than any MIDI file, far less than an endless stream would take.
constexpr std::size_t kMaxStreamInput = std::size_t{256} << 20;
// How much of an input is read before its first bytes are checked: a file that
// does not begin with "MThd" is not read further.
constexpr std::size_t kHeaderProbe = 8;

// True when the bytes read so far may still begin a MIDI file.
bool mayBeginMidiFile(const std::uint8_t* data, std::size_t size);

}  // namespace vorlanthe
