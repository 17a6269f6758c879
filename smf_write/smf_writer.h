#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_output.h"
#include "platform/output_guard.h"
#include "smf_write/output_hash.h"
#include "song/event_rewrite.h"
#include "song/song.h"

namespace vorlanthe {

// Writes the Song as a Standard MIDI File at path. 0 when the whole file was
// written; -1 after printing the line of the step that failed, in which case
// whatever was at path before is left as it was.
// bytesWritten, when given, receives the size of the file written.
// With a rewrite, each Track's Events are written as a fresh rewrite from it
// leaves copies of them, delta times included, under the rewrite's division; the
// Song is left as it is, its time mode too. Without, the Song is switched to
// delta times and written with its own division.
// UpToTwo lets a second thread encode every other Track of a large Song while
// this one writes (the bytes are the same); for a run that converts one file at
// a time, not for one of several converting at once.
enum class EncodingThreads { One, UpToTwo };

constexpr std::size_t kNoTrackLimit = static_cast<std::size_t>(-1);

struct Encoding {
    EncodingThreads threads = EncodingThreads::One;
    // Each Track's encoding fails once it would pass this many bytes, as on a
    // device that fills up (for tests); on either thread, with the same lines.
    std::size_t trackLimit = kNoTrackLimit;

    Encoding() = default;
    Encoding(EncodingThreads threadsToUse) : threads(threadsToUse) {}  // NOLINT: a plain choice of threads
};

// A batch's output comes with the run's guard (see OutputFile::open); a refusal
// prints the guard's line, naming the other file. faults are a test's. hash,
// when given, receives the hash of the bytes written.
int writeSong(Song& song, const std::string& path, std::uint64_t* bytesWritten = nullptr,
              const SongRewrite& rewrite = {}, const Encoding& encoding = {},
              const GuardedOutput* guarded = nullptr, const OutputFaults& faults = {}, OutputHash* hash = nullptr);

// A whole file's bytes, already made, written at path as writeSong writes a
// Song (a temporary file renamed into place, the guard, the same failure lines).
int writeFileBytes(const std::string& path, const std::uint8_t* data, std::size_t size,
                   const GuardedOutput* guarded = nullptr, const OutputFaults& faults = {});

// The same file's bytes in memory, with the same console lines on failure.
int encodeSong(Song& song, std::vector<std::uint8_t>& bytes, const SongRewrite& rewrite = {},
               const Encoding& encoding = {});

}  // namespace vorlanthe
