#include "batch/batch_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "batch/batch_plan.h"
#include "batch/batch_summary.h"
#include "batch/progress_line.h"
#include "convert/convert_file.h"
#include "json_lines/file_record.h"
#include "messages/shared_messages.h"
#include "platform/console.h"
#include "platform/output_guard.h"
#include "platform/signal_cleanup.h"
#include "platform/standard_streams.h"

namespace vorlanthe {

namespace {

using shared_messages::kBanner;

const char kNoMidiFile[] = "no MIDI file found";
const char kListUnread[] = "list of files not read: ";
const char kInterrupted[] = "interrupted: the files not begun were left as they were";

struct FileResult {
    BatchFile::Verdict verdict = BatchFile::Verdict::Fail;
    ExitStatus status = ExitStatus::NoOutput;
    RunReport report;
    double seconds = 0;
    std::string console;  // its lines, printed in turn
};

// One planned file: the line naming it, then its conversion or what stops it.
void processFile(const RunPlan& plan, const BatchFile& file, std::size_t number, std::size_t total,
                 OutputGuard& guard, FileResult& result) {
    const auto started = std::chrono::steady_clock::now();
    result.verdict = file.verdict;
    FileContext context{file.inputPath, file.outputPath, {}};
    const std::string header =
        consoleText("[" + std::to_string(number) + "/" + std::to_string(total) + "] ") + shownPath(file.inputPath);
    // Quiet, a file is named only when something is said about it.
    if (plan.settings.quiet) context.pendingHeader = header + "\n";
    const FileContextScope scope(&context);
    writeInfoBytesLine(header);
    switch (file.verdict) {
        case BatchFile::Verdict::Convert:
            result.status = convertFile(plan, file.inputPath, file.outputPath, result.report, &guard, file.plotPath);
            break;
        case BatchFile::Verdict::Skip: writeInfoBytesLine(consoleText(file.problem) + shownPath(file.otherPath)); break;
        case BatchFile::Verdict::Fail:
            writeProblemBytesLine(consoleText(file.problem) + (file.otherPath.empty() ? "" : shownPath(file.otherPath)),
                                  file.side, file.reason);
            break;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    result.seconds = seconds.count();
}

void count(BatchTally& tally, const FileResult& result) {
    switch (result.verdict) {
        case BatchFile::Verdict::Convert: countConverted(tally, result.status, result.report); break;
        case BatchFile::Verdict::Skip: ++tally.skipped; break;
        case BatchFile::Verdict::Fail: ++tally.failed; break;
    }
}

// The file with its lines gathered, to go out in one write when it is done (a
// write per line costs a fifth of the time on small files).
FileResult processGathered(const RunPlan& run, const BatchPlan& plan, std::size_t i, OutputGuard& guard) {
    std::string console;
    captureThreadConsole(&console);
    FileResult result;
    try {
        processFile(run, plan.files[i], i + 1, plan.files.size(), guard, result);
    } catch (...) {
        // Out of memory outside the conversion, for the lines themselves.
        result.verdict = BatchFile::Verdict::Fail;
        result.status = ExitStatus::NoOutput;
    }
    captureThreadConsole(nullptr);
    result.console = std::move(console);
    return result;
}

// What --json says of a file.
FileRecord recordOf(const BatchFile& file, const FileResult& result) {
    FileRecord record;
    switch (result.verdict) {
        case BatchFile::Verdict::Convert:
            record = conversionRecord(result.status, result.report, result.seconds);
            if (result.report.written) record.output = file.outputPath;
            break;
        case BatchFile::Verdict::Skip:
            record.status = FileStatus::Skipped;
            record.exitStatus = ExitStatus::Success;
            break;
        case BatchFile::Verdict::Fail:
            record.status = FileStatus::Failed;
            record.exitStatus = ExitStatus::NoOutput;
            // The line its turn printed, unless memory ran out before it.
            record.warnings = file.problem.empty() ? 0 : 1;
            record.reason = file.problem + file.otherPath;
            record.systemReason = file.reason;
            break;
    }
    record.input = file.inputPath;
    record.seconds = result.seconds;
    return record;
}

// A file's lines, its count and, with --json, its record: in the order the
// files were found.
void finish(const ConvertSettings& settings, const BatchFile& file, const FileResult& result, BatchTally& tally,
            ProgressLine& progress) {
    if (!result.console.empty()) {
        progress.erase();
        writeConsoleBytes(result.console);
    }
    count(tally, result);
    if (settings.json) writeRecordLine(fileRecordLine(recordOf(file, result)));
    progress.fileDone(result.report.bytesIn);
    progress.draw();
}

// Files one after another on this thread.
void convertInTurn(const RunPlan& run, const BatchPlan& plan, OutputGuard& guard, BatchTally& tally,
                   ProgressLine& progress) {
    for (std::size_t i = 0; i < plan.files.size() && interruptAsked() == 0; ++i) {
        const FileResult result = processGathered(run, plan, i, guard);
        finish(run.settings, plan.files[i], result, tally, progress);
    }
}

// Files on worker threads, each taking the next file not begun. This thread
// prints each file's lines as soon as every earlier file's are out.
class Workers {
public:
    Workers(const RunPlan& run, const BatchPlan& plan, OutputGuard& guard, ProgressLine& progress)
        : run_(run),
          plan_(plan),
          guard_(guard),
          progress_(progress),
          results_(plan.files.size()),
          done_(plan.files.size(), false) {}

    void run(unsigned threads, BatchTally& tally) {
        std::vector<std::thread> workers;
        {
            // Interrupts stay with this thread, which decides what to do with them.
            const InterruptsHeld held;
            try {
                for (unsigned i = 0; i < threads; ++i) workers.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No more threads to be had: those started do the work.
            }
        }
        if (workers.empty()) work();  // not even one: this thread converts them all
        std::size_t printed = 0;
        while (printed < results_.size() && interruptAsked() == 0) {
            if (waitFor(printed)) print(printed++, tally);
        }
        stop_ = true;
        for (std::thread& worker : workers) worker.join();
        // Files begun before an interrupt are finished: their lines and counts too.
        while (printed < results_.size() && done_[printed]) print(printed++, tally);
    }

private:
    void work() {
        while (!stop_ && interruptAsked() == 0) {
            const std::size_t i = next_++;
            if (i >= results_.size()) return;
            FileResult result = processGathered(run_, plan_, i, guard_);
            const std::lock_guard<std::mutex> lock(mutex_);
            results_[i] = std::move(result);
            done_[i] = true;
            // Only the file printed next is waited for: other files wake nobody.
            if (i == awaited_) changed_.notify_one();
        }
    }

    // True once the file is done; false after a while without, to look for interrupts.
    bool waitFor(std::size_t i) {
        std::unique_lock<std::mutex> lock(mutex_);
        awaited_ = i;
        return changed_.wait_for(lock, std::chrono::milliseconds(100), [&] { return done_[i]; });
    }

    void print(std::size_t i, BatchTally& tally) {
        FileResult result;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            result = std::move(results_[i]);
        }
        finish(run_.settings, plan_.files[i], result, tally, progress_);
    }

    const RunPlan& run_;
    const BatchPlan& plan_;
    OutputGuard& guard_;
    ProgressLine& progress_;
    std::vector<FileResult> results_;
    std::vector<bool> done_;
    std::size_t awaited_ = 0;  // the file the printing thread waits for
    std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<std::size_t> next_{0};
    std::atomic<bool> stop_{false};
};

RunRecord runRecordOf(const BatchTally& tally, double seconds, ExitStatus status) {
    RunRecord record;
    record.full = tally.full;
    record.partial = tally.partial;
    record.failed = tally.failed;
    record.skipped = tally.skipped;
    record.kept = tally.kept;
    record.files = tally.full + tally.partial + tally.failed + tally.skipped + tally.kept;
    record.bytesIn = tally.bytesIn;
    record.bytesOut = tally.bytesOut;
    record.seconds = seconds;
    record.exitStatus = status;
    return record;
}

unsigned threadsFor(unsigned jobs, std::size_t files) {
    if (jobs == 0) jobs = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(jobs, files));
}

}  // namespace

ExitStatus runBatch(const BatchSettings& settings) {
    const auto started = std::chrono::steady_clock::now();
    writeInfoLine(kBanner);
    // The first interrupt lets the files begun finish, then the summary.
    deferFirstInterrupt();
    const BatchPlan plan = planBatch(settings);
    if (plan.listUnread) {
        writeConsoleLine(std::string(kListUnread) + shownPath(settings.filesFrom) + ": " +
                         systemErrorText(plan.listError));
        return ExitStatus::NoOutput;
    }
    BatchTally tally;
    tally.skipped = plan.ownOutputsSkipped;
    // A shard may be left nothing of a collection that has files: that is no failure.
    const bool nothingFound = plan.files.empty() && plan.leftToOtherShards == 0;
    if (nothingFound) writeConsoleLine(kNoMidiFile);
    const unsigned threads = threadsFor(settings.jobs, plan.files.size());
    // Each output is checked again as it is put in place, against what the plan saw.
    OutputGuard guard(settings.hasOutDir ? settings.outDir : std::string());
    for (const BatchFile& file : plan.files) {
        if (file.isRegularFile) guard.addInput(file.inputIdentity, file.inputPath);
    }
    // A quiet batch on a terminal says how far it is, on one line rewritten in place.
    ProgressLine progress((settings.quiet || settings.json) && standardErrorIsTerminal(), plan.files.size());
    if (interruptAsked() != 0) {
        // Stopped while the folders were walked: nothing begun.
    } else if (threads > 1) {
        Workers(planRun(settings, RunShape::BatchAtOnce), plan, guard, progress).run(threads, tally);
    } else {
        convertInTurn(planRun(settings, RunShape::BatchInTurn), plan, guard, tally, progress);
    }
    progress.erase();
    const int interrupt = interruptAsked();
    if (interrupt != 0) writeConsoleLine(kInterrupted);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    writeConsoleLine(summaryLine(tally, seconds.count(), settings.neverLarger));
    const ExitStatus status =
        interrupt != 0 ? interruptedBy(interrupt) : nothingFound ? ExitStatus::NoOutput : batchExitStatus(tally);
    if (settings.json) writeRecordLine(runRecordLine(runRecordOf(tally, seconds.count(), status)));
    return status;
}

}  // namespace vorlanthe
