#pragma once
// The output file, written so that a failure never costs an earlier result: the
// bytes go to a new temporary file beside the output, which replaces the output
// only once every byte is written and the file is closed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/output_guard.h"

namespace vorlanthe {

// Faults a test has an output file meet. Writes are numbered from 1 for the
// first; 0 is none.
struct OutputFaults {
    int failingWrite = 0;        // fails as on a full device
    int outOfMemoryAtWrite = 0;  // throws std::bad_alloc, as running out of memory there would
    bool refuseTemporary = false;  // no temporary file, as in a folder without room for one
};

// One thread uses an OutputFile; a batch's guard, shared by several, is safe so.
class OutputFile {
public:
    explicit OutputFile(const OutputFaults& faults = {}) : faults_(faults) {}
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();  // abandons what was not committed

    // False when no temporary file can be made beside the path and the path
    // cannot be created as a new file (something stands there), or the path
    // names a folder. A batch's output comes with the run's guard: it is made
    // below the output folder without following links, and put in place only
    // where no input or earlier output of the run stands.
    bool open(const std::string& path, const GuardedOutput* guarded = nullptr);

    // Each returns false once any write has failed; a failure sticks.
    bool write(const std::uint8_t* data, std::size_t size);
    bool flush();

    // Closes the file and puts it at the output path. False on a failed close
    // (closeFailed() tells) or a failed rename; the temporary file is then removed.
    bool commit();
    bool closeFailed() const { return closeFailed_; }
    // The errno value of the step that failed, or 0 when the system gave none.
    int systemError() const { return systemError_; }
    // After a failed commit: the line of the guard's refusal (nullptr when it was
    // not refused), and the other file of the run that stands at the path.
    const char* refusal() const { return refusal_; }
    const std::string& refusedFor() const { return refusedFor_; }

    // Closes and removes the temporary file; the output path keeps what it had.
    void abandon();

private:
    // The temporary file is placed or removed: nothing left to remove on a signal.
    void forgetTemporary();
    bool holdFolder();
    bool createTemporary();
    bool placeGuarded();
    // What stands at the output's path now, a link itself rather than what it names.
    bool identityAtOutput(FileIdentity& identity) const;
    void removeTemporary();
    std::string temporaryNameIn() const;

    OutputFaults faults_;
    int writesSeen_ = 0;
    int fd_ = -1;
    bool failed_ = false;
    bool closeFailed_ = false;
    int systemError_ = 0;
    bool direct_ = false;  // writing the output path itself, which did not exist
    std::uint64_t written_ = 0;
    std::uint64_t reserved_ = 0;  // blocks reserved from the start, once the file grew large
    std::string path_;
    std::string temporaryPath_;
    const GuardedOutput* guarded_ = nullptr;
    int folder_ = -1;   // the output's folder held open, or -1: files go by path
    std::string name_;  // the output's name in folder_
    const char* refusal_ = nullptr;
    std::string refusedFor_;
};

}  // namespace vorlanthe
