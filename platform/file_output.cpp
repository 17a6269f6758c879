// The output file's life: temporary file, writes whose failure sticks, then
// close and replace, or removal on any failure.
#include "platform/file_output.h"

#include <cerrno>
#include <new>

#include "platform/file_output_system.h"
#include "platform/path_rules.h"
#include "platform/signal_cleanup.h"

namespace vorlanthe {

namespace {

// Once a file grows past this, its blocks are reserved ahead of the bytes, half
// as much again as written so far: left to delayed allocation, replacing an
// earlier output by rename makes ext4 allocate and start writing every block of
// the new file there and then (0.05 to 0.1 s of waiting for a 70 MB output).
// What is reserved past the end goes back at commit.
constexpr std::uint64_t kReserveFrom = std::uint64_t{1} << 20;

}  // namespace

OutputFile::~OutputFile() { abandon(); }

bool OutputFile::open(const std::string& path, const GuardedOutput* guarded) {
    abandon();
    path_ = path;
    guarded_ = guarded;
    written_ = 0;
    reserved_ = 0;
    failed_ = false;
    closeFailed_ = false;
    systemError_ = 0;
    refusal_ = nullptr;
    refusedFor_.clear();
    if (isFolder(path)) {
        systemError_ = EISDIR;
        return false;
    }
    if (!holdFolder()) return false;
    const CreatingFileToRemove creating;  // until the new file is registered for removal
    if (creating.processEnding()) {
        // A signal is ending the process: nothing more is made that it would leave.
        systemError_ = EINTR;
        return false;
    }
    direct_ = faults_.refuseTemporary || !createTemporary();
    if (direct_) {
        // Why no temporary file could be made tells more than that something stands
        // at the path (it usually does).
        const int temporaryError = faults_.refuseTemporary ? 0 : errno;
        // No temporary file can be made in that folder: write the path itself, but
        // only where nothing stands yet, so that no earlier output is cut short and
        // no link is followed. Until committed the file is ours to remove, as a
        // temporary file would be.
        temporaryPath_.clear();
        if (!(folder_ >= 0 ? createNewFileIn(folder_, name_, fd_) : createNewFile(path, fd_))) {
            systemError_ = errno == EEXIST && temporaryError != 0 ? temporaryError : errno;
            return false;
        }
        temporaryPath_ = path;
    }
    removeOnSignal(temporaryPath_);
    return true;
}

bool OutputFile::holdFolder() {
    // A batch's output below its output folder is reached from there, name by
    // name, without following a link put in place of a folder since it was planned.
    if (guarded_ == nullptr || guarded_->guard->outputRoot().empty()) return true;
    const std::string& root = guarded_->guard->outputRoot();
    const std::size_t nameStart = fileNameStart(path_);
    const auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    if (path_.compare(0, root.size(), root) != 0 || nameStart <= root.size()) return true;
    if (!isSeparator(root.back()) && !isSeparator(path_[root.size()])) return true;  // "outer/" is not below "out"
    const std::size_t below = isSeparator(path_[root.size()]) ? root.size() + 1 : root.size();
    folder_ = openFolderBelow(root, path_.substr(below, nameStart > below ? nameStart - below : 0));
    if (folder_ < 0) {
        if (errno == ENOSYS) return true;  // files go by path here
        systemError_ = errno;
        return false;
    }
    name_ = path_.substr(nameStart);
    return true;
}

bool OutputFile::createTemporary() {
    if (folder_ < 0) return createTemporaryBeside(path_, fd_, temporaryPath_);
    return createTemporaryIn(folder_, path_.substr(0, fileNameStart(path_)), name_, fd_, temporaryPath_);
}

bool OutputFile::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0 || failed_) return false;
    if (faults_.failingWrite != 0 || faults_.outOfMemoryAtWrite != 0) {
        ++writesSeen_;
        if (writesSeen_ == faults_.outOfMemoryAtWrite) throw std::bad_alloc();
        if (writesSeen_ == faults_.failingWrite) {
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
    if (guarded_ != nullptr) {
        placed = placeGuarded();
    } else if (!direct_) {
        placed = replaceFile(temporaryPath_, path_);
        if (!placed) systemError_ = errno;
    }
    if (!placed && !direct_) removeTemporary();
    // Only now: a signal after the rename finds no temporary file to remove.
    forgetTemporary();
    closeFolder(folder_);
    folder_ = -1;
    return placed;
}

bool OutputFile::placeGuarded() {
    const auto existing = [&](FileIdentity& identity) {
        // Written in place, the file standing there is this one: nothing to refuse.
        return !direct_ && identityAtOutput(identity);
    };
    const auto place = [&](FileIdentity& identity) {
        if (!direct_) {
            const bool replaced = folder_ >= 0 ? replaceFileIn(folder_, temporaryNameIn(), name_)
                                               : replaceFile(temporaryPath_, path_);
            if (!replaced) {
                systemError_ = errno;
                return false;
            }
        }
        if (!identityAtOutput(identity)) identity = FileIdentity{};
        return true;
    };
    const OutputGuard::Placement placement = guarded_->guard->placeOutput(guarded_->inputPath, existing, place);
    refusal_ = placement.refusal;
    refusedFor_ = placement.otherPath;
    return placement.placed;
}

bool OutputFile::identityAtOutput(FileIdentity& identity) const {
    return folder_ >= 0 ? entryIdentityIn(folder_, name_, identity) : entryIdentity(path_, identity);
}

std::string OutputFile::temporaryNameIn() const { return temporaryPath_.substr(fileNameStart(temporaryPath_)); }

void OutputFile::removeTemporary() {
    if (folder_ >= 0) {
        removeFileIn(folder_, direct_ ? name_ : temporaryNameIn());
    } else {
        removeFile(temporaryPath_);
    }
}

void OutputFile::abandon() {
    if (fd_ >= 0) {
        closeFile(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        removeTemporary();
        forgetTemporary();
    }
    closeFolder(folder_);
    folder_ = -1;
}

void OutputFile::forgetTemporary() {
    forgetRemovalOnSignal();
    temporaryPath_.clear();
}

}  // namespace vorlanthe
