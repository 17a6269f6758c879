#include "smf_write/encoder_thread.h"

#include "platform/signal_cleanup.h"
#include "smf_write/track_encoder.h"

namespace vorlanthe {

namespace {

// Below this many Events a second thread gains less than a millisecond.
constexpr std::uint64_t kEventsWorthAThread = std::uint64_t{1} << 18;

}  // namespace

bool EncoderThread::pays(const Song& song) {
    if (song.tracks.size() < 2) return false;
    std::uint64_t events = 0;
    for (const Track& track : song.tracks) events += eventCount(track);
    return events >= kEventsWorthAThread;
}

EncoderThread::EncoderThread(const Song& song, const TrackRewrites& rewrites, std::size_t trackLimit)
    : song_(song), rewrites_(rewrites), trackLimit_(trackLimit), console_(ThreadConsoleScope::current()) {
    // The file's names, for the lines about it; not what is still to be printed
    // before them, which stays with the taking thread.
    if (const FileContext* context = fileContext()) context_ = FileContext{context->inputPath, context->outputPath, {}};
    // Interrupts stay with the thread that registered the output for removal.
    const InterruptsHeld held;
    thread_ = std::thread([this] { encodeEveryOther(); });
}

EncoderThread::~EncoderThread() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void EncoderThread::encodeEveryOther() {
    std::size_t index = 0;
    for (auto track = song_.tracks.begin(); track != song_.tracks.end(); ++track, ++index) {
        if (!encodes(index)) continue;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return !ready_ || stop_; });
            if (stop_) return;
        }
        // Only this thread touches the body and its lines until they are marked ready.
        int result = 0;
        std::exception_ptr thrown;
        lines_.clear();
        try {
            const ThreadConsoleScope console(lines_, console_.encoding, console_.quiet,
                                             context_ ? &*context_ : nullptr);
            result = encodeTrackBody(body_, *track, rewrites_, trackLimit_);
        } catch (...) {
            thrown = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            result_ = result;
            thrown_ = thrown;
            ready_ = true;
        }
        changed_.notify_all();
        if (thrown) return;
    }
}

const ByteStream& EncoderThread::take(int& result) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    writeConsoleBytes(lines_);
    if (thrown_) std::rethrow_exception(thrown_);
    result = result_;
    return body_;
}

void EncoderThread::release() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ready_ = false;
    }
    changed_.notify_all();
}

}  // namespace vorlanthe
