// Peak heap of the whole pipeline on the worst shapes of input, against the
// memory bound the README states. Runs in a program of its own, whose operator
// new counts every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/options.h"
#include "convert/conversion.h"
#include "smf_read/smf_reader.h"
#include "smf_write/smf_writer.h"
#include "smf_write/track_encoder.h"
#include "support/console_capture.h"
#include "support/counting_allocator.h"
#include "support/temp_dir.h"
#include "worst_shapes.h"

using namespace vorlanthe;

namespace {

// Bytes of heap at the peak of the program's run on the file, the file itself
// included (a run holds it while reading, and gives it back as it reads).
std::size_t pipelinePeak(const std::string& shape, const std::string& options, std::size_t bytes,
                         std::size_t& fileSize) {
    test::TempDir dir;
    const std::string output = dir.file("out.mid");
    std::vector<std::string> arguments;
    for (std::size_t at = 0; at < options.size();) {
        const std::size_t end = std::min(options.find(' ', at), options.size());
        if (end > at) arguments.push_back(options.substr(at, end - at));
        at = end + 1;
    }
    const RunPlan plan = planRun(readArguments(arguments), RunShape::SingleFile);
    // The console's lines go nowhere, as to a terminal: none is kept.
    setConsoleSink([](std::string_view) {});
    test::resetHeapPeak();
    const std::size_t before = test::heapLive();
    {
        std::vector<std::uint8_t> file = shapes::buildShape(shape, bytes);
        fileSize = file.size();
        const ReadStep read = [&file](Song& song, const ReadOptions& readOptions, std::size_t& bytesRead) {
            bytesRead = file.size();
            const int result = readSongFromBytes(song, file.data(), file.size(), {}, readOptions);
            std::vector<std::uint8_t>().swap(file);
            return result;
        };
        SongDestination destination;
        destination.write = [&output](Song& song, const SongRewrite& rewrite, const Encoding& encoding,
                                      std::uint64_t& bytesWritten) {
            return writeSong(song, output, &bytesWritten, rewrite, encoding);
        };
        // Some shapes hold more Tracks than a header counts: their run writes
        // nothing, after all the rest.
        RunReport report;
        convertSong(plan, read, destination, report);
    }
    const std::size_t peak = test::heapPeak() - before;
    setConsoleSink({});
    return peak;
}

}  // namespace

TEST(MemoryBound, WorstShapesStayWithinTheBound) {
    // The README's bound is 12 times the input plus 4 MB of whole-process memory,
    // as resident. Heap counts what is allocated, touched or not: a Track's pieces
    // grow by doubling into 1 MB blocks, and the last of them, like the block small
    // pieces are carved from, is allocated before it is used, so the heap of these
    // files runs up to about 14 times the input, plus a block or two of fixed part.
    constexpr std::size_t kFixed = 2 << 20;
    // Every option that keeps state of its own: the report's and the budget's
    // tempo maps, the redundant-event pass's place in every Track.
    for (const shapes::Shape& shape : shapes::worstShapes()) {
        const std::string own = shape.options;
        for (const std::string& options : {own, own + " --report", own + " --max-shift 5", own + " --drop-redundant"}) {
            for (std::size_t bytes : {300000u, 600000u}) {
                std::size_t fileSize = 0;
                const std::size_t peak = pipelinePeak(shape.name, options, bytes, fileSize);
                ASSERT_GT(fileSize, bytes / 2) << shape.name;
                EXPECT_LE(peak, 14 * fileSize + kFixed)
                    << shape.name << " " << options << " at " << fileSize
                    << " bytes: " << static_cast<double>(peak) / static_cast<double>(fileSize) << " times the input";
                std::printf("%-22s %-18s %7zu bytes: peak heap %8zu bytes, %.1f times the input\n", shape.name,
                            options.c_str(), fileSize, peak, static_cast<double>(peak) / static_cast<double>(fileSize));
            }
        }
    }
}

TEST(MemoryBound, EncodingThatRunsOutOfMemoryThrowsToTheCaller) {
    // The run reports running out of memory as one line; the encoder must let
    // std::bad_alloc reach it, not end the program while unwinding. Out of memory
    // at each point a Track's bytes grow: within the Track, and at its last bytes.
    test::ConsoleCapture console;
    Song song;
    Track track = makeTrack(song);
    for (std::uint32_t i = 0; i < 200000; ++i) appendNewEvent(track, i % 3, 0x90, 0x3C, 0x40, nullptr, 0);
    appendTrack(song, std::move(track));
    ByteStream whole;
    ASSERT_EQ(encodeTrack(whole, song.tracks.front()), 0);
    const std::size_t size = whole.bytes.size();
    for (const std::size_t room : {std::size_t{0}, size / 2, size - 10}) {
        ByteStream out;
        out.bytes.reserve(room);
        // Room for the encoder's own buffer, none for the bytes to grow.
        test::limitHeap(test::heapLive() + 80000);
        EXPECT_THROW(encodeTrack(out, song.tracks.front()), std::bad_alloc) << room;
        test::limitHeap(0);
    }
}

TEST(MemoryBound, RunningOutOfMemoryOnEitherEncodingThreadThrowsToTheCaller) {
    // With a second thread encoding every other Track, running out of memory on
    // either thread reaches the caller as std::bad_alloc: room for less than one
    // Track's bytes (a quarter of the file) fails one thread or both.
    test::ConsoleCapture console;
    Song song;
    for (int t = 0; t < 4; ++t) {
        Track track = makeTrack(song);
        for (std::uint32_t i = 0; i < 100000; ++i) appendNewEvent(track, i % 3, 0x90, 0x3C, 0x40, nullptr, 0);
        appendTrack(song, std::move(track));
    }
    std::vector<std::uint8_t> whole;
    ASSERT_EQ(encodeSong(song, whole, {}, EncodingThreads::UpToTwo), 0);
    for (const std::size_t room : {std::size_t{1000}, std::size_t{100000}, whole.size() / 8}) {
        std::vector<std::uint8_t> out;
        out.reserve(whole.size());
        test::limitHeap(test::heapLive() + room);
        EXPECT_THROW(encodeSong(song, out, {}, EncodingThreads::UpToTwo), std::bad_alloc) << room;
        test::limitHeap(0);
    }
}
