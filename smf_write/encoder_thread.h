#pragma once
// A second thread for writing a large Song: it encodes every other Track (the
// second, the fourth, ...) while the writer encodes the others and writes them
// all in order. Each body it encodes waits, whole, until the writer takes it; it
// then goes on with its next Track, so that it is never more than one Track ahead.
// The lines its encoding prints wait with the body and are printed by the thread
// that takes it, in that thread's console: as if that thread had encoded it.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"

#include "smf_write/byte_stream.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

class EncoderThread {
public:
    // Whether a Song is worth a second thread: several Tracks and enough Events
    // that starting a thread costs little beside encoding half of them.
    static bool pays(const Song& song);

    // Starts encoding the Song's second Track, each body limited to trackLimit
    // bytes; the Song must not change until this object is gone. The rewrites
    // are called from both threads at once: each call makes a Track's own.
    EncoderThread(const Song& song, const TrackRewrites& rewrites, std::size_t trackLimit);
    // Stops after the Track it is encoding, if any.
    ~EncoderThread();
    EncoderThread(const EncoderThread&) = delete;
    EncoderThread& operator=(const EncoderThread&) = delete;

    // Whether the Track at this index (0 first) is one this thread encodes.
    static bool encodes(std::size_t index) { return index % 2 == 1; }
    // Waits for the body of its next Track, prints the lines its encoding printed,
    // and gives its encodeTrack result; what its encoding threw (running out of
    // memory) is thrown here instead.
    const ByteStream& take(int& result);
    // The body taken has been written: on to the next Track.
    void release();

private:
    void encodeEveryOther();

    const Song& song_;
    const TrackRewrites& rewrites_;
    const std::size_t trackLimit_;
    // The console of the thread that takes the bodies, as it was at the start.
    const ThreadConsoleScope::Settings console_;
    std::optional<FileContext> context_;
    std::string lines_;  // printed while encoding the body waiting
    std::mutex mutex_;
    std::condition_variable changed_;
    ByteStream body_;
    int result_ = 0;
    std::exception_ptr thrown_;
    bool ready_ = false;  // body_ holds a Track not yet taken
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace vorlanthe
