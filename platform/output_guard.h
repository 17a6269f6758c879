#pragma once
// What a batch knows when it puts an output in place: the files of the run, its
// inputs and the outputs written so far, by identity, and the folder its outputs
// must stay below. A plan made before any file is written cannot see a folder
// swapped for a link, or two names that a case-insensitive folder takes for one:
// each output is checked again as it replaces what stands at its path. May be
// used from several threads at once.

#include <map>
#include <mutex>
#include <string>

#include "platform/file_system.h"

namespace vorlanthe {

namespace output_guard_messages {
inline constexpr char kReplacesInput[] = "not converted: its output would replace an input of this batch: ";
inline constexpr char kSameOutput[] = "not converted: its output is that of ";
}  // namespace output_guard_messages

class OutputGuard {
public:
    // outputRoot: the folder every output goes below, reached without following
    // links; empty when outputs go beside their inputs.
    explicit OutputGuard(std::string outputRoot) : outputRoot_(std::move(outputRoot)) {}

    const std::string& outputRoot() const { return outputRoot_; }
    void addInput(const FileIdentity& identity, const std::string& path) {
        const std::lock_guard<std::mutex> lock(mutex_);
        inputs_.emplace(identity, path);
    }

    // How putting an output in place went: refused (the line to print, with the
    // other file's path), or placed, or neither (place() failed).
    struct Placement {
        const char* refusal = nullptr;
        std::string otherPath;
        bool placed = false;
    };

    // Puts an output in place under the guard's lock: existing tells what stands
    // at the output's path now (false: nothing), place() puts the file there and
    // tells whether it did and the identity of what it placed. A file of the run
    // standing there is a refusal, and place() is not called.
    template <typename Existing, typename Place>
    Placement placeOutput(const std::string& inputPath, Existing existing, Place place) {
        const std::lock_guard<std::mutex> lock(mutex_);
        FileIdentity standing;
        if (existing(standing)) {
            if (const auto input = inputs_.find(standing); input != inputs_.end()) {
                return {output_guard_messages::kReplacesInput, input->second, false};
            }
            if (const auto output = outputs_.find(standing); output != outputs_.end()) {
                return {output_guard_messages::kSameOutput, output->second, false};
            }
        }
        FileIdentity identity;
        Placement placement;
        placement.placed = place(identity);
        if (placement.placed) outputs_.emplace(identity, inputPath);
        return placement;
    }

private:
    std::string outputRoot_;
    std::mutex mutex_;
    std::map<FileIdentity, std::string> inputs_;
    std::map<FileIdentity, std::string> outputs_;  // each with its input
};

// An output of a batch file: the guard of the run and the input it comes from.
struct GuardedOutput {
    OutputGuard* guard = nullptr;
    std::string inputPath;
};

}  // namespace vorlanthe
