#include "batch/batch_plan.h"

#include <map>
#include <set>

#include "batch/file_list.h"
#include "batch/folder_walk.h"
#include "batch/shard.h"
#include "convert/output_path.h"
#include "platform/file_system.h"
#include "platform/output_guard.h"
#include "platform/path_rules.h"
#include "messages/shared_messages.h"

namespace vorlanthe {

namespace {

const char kNotRegular[] = "not a regular file";
const char kSameInput[] = "skipped: the same file as ";
const char kUpToDate[] = "skipped: its output is up to date: ";
using output_guard_messages::kReplacesInput;
using output_guard_messages::kSameOutput;

// Where a path puts a file: its folder, by identity, and its name as the system
// compares names. Two spellings of one place are equal.
struct Location {
    FileIdentity folder;
    std::string nameKey;
    bool operator<(const Location& other) const {
        return folder == other.folder ? nameKey < other.nameKey : folder < other.folder;
    }
};

std::string folderOf(const std::string& path) {
    const std::string folder = path.substr(0, fileNameStart(path));
    return folder.empty() ? std::string(".") : folder;
}

std::string fileNameOf(const std::string& path) { return path.substr(fileNameStart(path)); }

void fail(BatchFile& file, const char* problem, FileSide side, const std::string& reason) {
    file.verdict = BatchFile::Verdict::Fail;
    file.problem = problem;
    file.side = side;
    file.reason = reason;
}

class Planner {
public:
    explicit Planner(const BatchSettings& settings) : settings_(settings) {}

    BatchPlan plan() {
        if (settings_.hasOutDir) {
            outDirMade_ = makeFolders(settings_.outDir, outDirError_);
            if (outDirMade_) outDir_ = inspectPath(settings_.outDir).identity;
        }
        for (const std::string& path : settings_.paths) addPath(path, fileNameOf(path), "");
        if (settings_.hasFilesFrom) {
            std::string list;
            const bool read = settings_.filesFrom == "-" ? readStandardInput(list, plan_.listError)
                                                         : readWholeFile(settings_.filesFrom, list, plan_.listError);
            if (!read) {
                plan_.listUnread = true;
                return std::move(plan_);
            }
            // A listed path keeps its folders below the output folder.
            for (const std::string& entry : splitFileList(list, settings_.nullSeparated)) {
                const std::string outputPath = listedOutputPath(entry);
                addPath(entry, outputPath, outputPath);
            }
        }
        refuseCollisions();
        if (settings_.skipExisting) skipUpToDate();
        return std::move(plan_);
    }

private:
    // A file whose output stands and was written no earlier than the file was is
    // done: outputs are only ever put in place whole.
    void skipUpToDate() {
        for (BatchFile& file : plan_.files) {
            if (file.verdict != BatchFile::Verdict::Convert || file.outputPath.empty()) continue;
            const PathFacts output = inspectPath(file.outputPath);
            if (output.kind != PathKind::File) continue;
            const PathFacts input = inspectPath(file.inputPath);
            if (input.kind != PathKind::File || output.modified < input.modified) continue;
            file.verdict = BatchFile::Verdict::Skip;
            file.problem = kUpToDate;
            file.otherPath = file.outputPath;
        }
    }

    bool inMyShard(const std::string& relativePath) const {
        return inShard(relativePath, settings_.shard, settings_.shardCount);
    }

    // A path named on the command line or listed: a file, whose output goes to
    // outputPath below the output folder, or a folder to walk, whose files' go
    // below folderOutput there. Its shard is chosen by the path as named, a
    // walked file's by its path below the folder.
    void addPath(const std::string& path, const std::string& outputPath, const std::string& folderOutput) {
        const PathFacts facts = inspectPath(path);
        if (facts.kind != PathKind::Folder) {
            if (!inMyShard(path)) {
                ++plan_.leftToOtherShards;
                return;
            }
            BatchFile& file = add(path, outputPath);
            // A pipe or device would be read until it ends, if ever.
            if (facts.kind == PathKind::Other) fail(file, shared_messages::kOpenFailed, FileSide::Input, kNotRegular);
            return;
        }
        WalkRules rules;
        rules.skipOwnOutputs = !settings_.hasOutDir;
        rules.hasExcludedFolder = outDirMade_;
        rules.excludedFolder = outDir_;
        if (settings_.shardCount != 0) rules.takes = [this](const std::string& relative) { return inMyShard(relative); };
        FolderWalk walk;
        int error = 0;
        if (!walkFolder(path, rules, walk, error)) {
            if (!inMyShard(path)) {
                ++plan_.leftToOtherShards;
                return;
            }
            BatchFile& file = add(path, "");
            fail(file, shared_messages::kOpenFailed, FileSide::Input, systemErrorText(error));
            return;
        }
        for (const FoundFile& found : walk.files) {
            BatchFile& file =
                add(found.path, folderOutput.empty() ? found.relativePath : joinPath(folderOutput, found.relativePath));
            if (found.unreadable != 0) {
                fail(file, shared_messages::kOpenFailed, FileSide::Input, systemErrorText(found.unreadable));
            }
        }
        plan_.ownOutputsSkipped += walk.ownOutputsSkipped;
        plan_.leftToOtherShards += walk.leftToOthers;
    }

    // The file with its output: below the output folder at relativePath, or
    // beside the input.
    BatchFile& add(const std::string& inputPath, const std::string& relativePath) {
        BatchFile file;
        file.inputPath = inputPath;
        if (!settings_.plotPath.empty() && !relativePath.empty()) file.plotPath = plotPathOf(relativePath);
        if (!settings_.hasOutDir) {
            if (!makeOutputPath(inputPath, file.outputPath)) file.outputPath.clear();
        } else if (!relativePath.empty()) {
            file.outputPath = joinPath(settings_.outDir, relativePath);
            const std::string folder = folderOf(file.outputPath);
            int error = outDirError_;
            if (!outDirMade_ || (madeFolders_.count(folder) == 0 && !makeFolders(folder, error))) {
                fail(file, shared_messages::kOpenFailed, FileSide::Output, systemErrorText(error));
            } else {
                madeFolders_.insert(folder);
            }
        }
        plan_.files.push_back(std::move(file));
        return plan_.files.back();
    }

    // The picture of the file at relativePath: there below the plot folder, its
    // name followed by ".svg" (song.mid.svg), the folders made. One that cannot
    // be made says so when the picture is written.
    std::string plotPathOf(const std::string& relativePath) {
        const std::string path = joinPath(settings_.plotPath, relativePath) + ".svg";
        const std::string folder = folderOf(path);
        int error = 0;
        if (madePlotFolders_.count(folder) == 0 && makeFolders(folder, error)) madePlotFolders_.insert(folder);
        return path;
    }

    // Inputs named twice are converted once; no output may land on an input or on
    // another file's output.
    void refuseCollisions() {
        std::map<FileIdentity, std::size_t> inputFiles;
        std::map<Location, std::size_t> inputPlaces;
        for (std::size_t i = 0; i < plan_.files.size(); ++i) {
            BatchFile& file = plan_.files[i];
            if (file.verdict != BatchFile::Verdict::Convert) continue;
            const PathFacts facts = inspectPath(file.inputPath);
            if (facts.kind == PathKind::File) {
                file.isRegularFile = true;
                file.inputIdentity = facts.identity;
                const auto [earlier, isNew] = inputFiles.emplace(facts.identity, i);
                if (!isNew) {
                    file.verdict = BatchFile::Verdict::Skip;
                    file.problem = kSameInput;
                    file.otherPath = plan_.files[earlier->second].inputPath;
                    continue;
                }
            }
            Location place;
            if (locate(file.inputPath, place)) inputPlaces.emplace(place, i);
        }
        std::map<Location, std::size_t> outputPlaces;
        for (std::size_t i = 0; i < plan_.files.size(); ++i) {
            BatchFile& file = plan_.files[i];
            Location place;
            if (file.verdict != BatchFile::Verdict::Convert || !locate(file.outputPath, place)) continue;
            std::string replaced;
            const auto input = inputPlaces.find(place);
            if (input != inputPlaces.end()) {
                replaced = plan_.files[input->second].inputPath;
            } else if (const PathFacts existing = inspectPath(file.outputPath); existing.kind == PathKind::File) {
                // Another name of an input: a hard link.
                const auto same = inputFiles.find(existing.identity);
                if (same != inputFiles.end()) replaced = plan_.files[same->second].inputPath;
            }
            if (!replaced.empty()) {
                fail(file, kReplacesInput, FileSide::Output, "");
                file.otherPath = replaced;
                continue;
            }
            const auto [earlier, isNew] = outputPlaces.emplace(place, i);
            if (!isNew) {
                fail(file, kSameOutput, FileSide::Output, "");
                file.otherPath = plan_.files[earlier->second].inputPath;
            }
        }
    }

    // False when the folder does not stand (then nothing can be there to replace).
    // Files share few folders: each is looked at once.
    bool locate(const std::string& path, Location& location) {
        const std::string name = fileNameOf(path);
        if (name.empty()) return false;
        const std::string folderPath = folderOf(path);
        auto folder = folders_.find(folderPath);
        if (folder == folders_.end()) folder = folders_.emplace(folderPath, inspectPath(folderPath)).first;
        if (folder->second.kind != PathKind::Folder) return false;
        location = {folder->second.identity, fileNameKey(name)};
        return true;
    }

    const BatchSettings& settings_;
    BatchPlan plan_;
    std::set<std::string> madePlotFolders_;
    bool outDirMade_ = false;
    int outDirError_ = 0;
    FileIdentity outDir_;
    std::set<std::string> madeFolders_;           // output folders made so far
    std::map<std::string, PathFacts> folders_;  // folders looked at once all are made
};

}  // namespace

BatchPlan planBatch(const BatchSettings& settings) { return Planner(settings).plan(); }

}  // namespace vorlanthe
