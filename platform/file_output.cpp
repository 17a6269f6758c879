// The output file's life: temporary file, writes whose failure sticks, then
// close and replace, or removal on any failure.
#include "platform/file_output.h"

#include <cerrno>
#include <new>

#include "platform/file_output_system.h"
#include "platform/signal_cleanup.h"

namespace vorlanthe {

namespace {

int gFailingWrite = 0;
int gWritesSeen = 0;
bool gRefuseTemporaryFiles = false;
int gOutOfMemoryWrite = 0;

// Once a file grows past this, its blocks are reserved ahead of the bytes, half
// as much again as written so far: left to delayed allocation, replacing an
// earlier output by rename makes ext4 allocate and start writing every block of
// the new file there and then (0.05 to 0.1 s of waiting for a 70 MB output).
// What is reserved past the end goes back at commit.
constexpr std::uint64_t kReserveFrom = std::uint64_t{1} << 20;

}  // namespace

void injectOutputWriteFailure(int writeNumber) {
    gFailingWrite = writeNumber;
    gWritesSeen = 0;
}

void injectOutOfMemoryAtWrite(int writeNumber) {
    gOutOfMemoryWrite = writeNumber;
    gWritesSeen = 0;
}

void refuseTemporaryFilesForTesting(bool refuse) { gRefuseTemporaryFiles = refuse; }

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path) {
    abandon();
    path_ = path;
    written_ = 0;
    reserved_ = 0;
    failed_ = false;
    closeFailed_ = false;
    systemError_ = 0;
    if (isFolder(path)) {
        systemError_ = EISDIR;
        return false;
    }
    const CreatingFileToRemove creating;  // until the new file is registered for removal
    if (creating.processEnding()) {
        // A signal is ending the process: nothing more is made that it would leave.
        systemError_ = EINTR;
        return false;
    }
    direct_ = gRefuseTemporaryFiles || !createTemporaryBeside(path, fd_, temporaryPath_);
    if (direct_) {
        // Why no temporary file could be made tells more than that something stands
        // at the path (it usually does).
        const int temporaryError = gRefuseTemporaryFiles ? 0 : errno;
        // No temporary file can be made in that folder: write the path itself, but
        // only where nothing stands yet, so that no earlier output is cut short and
        // no link is followed. Until committed the file is ours to remove, as a
        // temporary file would be.
        temporaryPath_.clear();
        if (!createNewFile(path, fd_)) {
            systemError_ = errno == EEXIST && temporaryError != 0 ? temporaryError : errno;
            return false;
        }
        temporaryPath_ = path;
    }
    removeOnSignal(temporaryPath_);
    return true;
}

bool OutputFile::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (gFailingWrite != 0 || gOutOfMemoryWrite != 0) {
        ++gWritesSeen;
        if (gWritesSeen == gOutOfMemoryWrite) throw std::bad_alloc();
        if (gWritesSeen == gFailingWrite) {
            failed_ = true;
            systemError_ = ENOSPC;
            return false;
        }
    }
    const std::uint64_t end = written_ + size;
    if (end > kReserveFrom && end > reserved_) {
        reserved_ = end + end / 2;
        reserveBlocks(fd_, reserved_);
    }
    if (!writeAll(fd_, data, size)) {
        failed_ = true;
        systemError_ = errno;
    }
    written_ = end;
    return !failed_;
}

// Every write goes straight to the system, so nothing is held back here.
bool OutputFile::flush() { return fd_ >= 0 && !failed_; }

bool OutputFile::commit() {
    if (fd_ < 0 || failed_) {
        abandon();
        return false;
    }
    if (reserved_ != 0) releaseBlocksPast(fd_, written_);
    const int fd = fd_;
    fd_ = -1;
    if (!closeFile(fd)) {
        closeFailed_ = true;
        systemError_ = errno;
        abandon();
        return false;
    }
    bool placed = true;
    if (!direct_) {
        placed = replaceFile(temporaryPath_, path_);
        if (!placed) {
            systemError_ = errno;
            removeFile(temporaryPath_);
        }
    }
    // Only now: a signal after the rename finds no temporary file to remove.
    forgetTemporary();
    return placed;
}

void OutputFile::abandon() {
    if (fd_ >= 0) {
        closeFile(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        removeFile(temporaryPath_);
        forgetTemporary();
    }
}

void OutputFile::forgetTemporary() {
    forgetRemovalOnSignal();
    temporaryPath_.clear();
}

}  // namespace vorlanthe
