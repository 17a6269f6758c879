#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_input.h"
#include "smf_read/byte_cursor.h"
#include "song/song.h"

namespace vorlanthe {

struct ReadOptions {
    // A format 0 file is laid out as it is read into what convertFormat(song, 1)
    // makes of it after (the Song then says format 1): a run that splits it anyway
    // spares a copy of every Event.
    bool splitFormat0ByChannel = false;
    // A large file is decoded while a thread of its own goes on reading it; the
    // result, the Song and the console lines are those of reading it whole first
    // (lines wait until the reading has ended well; a read error fails the open).
    bool readInBackground = false;
    // Runs of channel events are decoded straight from memory; false decodes every
    // event through the cursor (their slow twin, for the tests and the fuzzer).
    bool channelRuns = true;
    // What a test has the input file meet (a read error at an offset).
    InputFaults inputFaults;
};

// Reads the file at path into the Song, tracing its structure on the console.
// Event times are stored in the Song's time mode.
// 0 when the header and every announced track chunk were read, -1 otherwise;
// whatever was read before a failure stays in the Song.
// bytesRead, when given, receives the size of what was read (0 when nothing);
// copy, when given, the bytes read (the file is then not read in the background).
int readSong(Song& song, const std::string& path, std::size_t* bytesRead = nullptr, const ReadOptions& options = {},
             std::vector<std::uint8_t>* copy = nullptr);
// The same from standard input (a pipe up to 256 MiB), never in the background;
// copy, when given, receives the bytes read.
int readSongFromStandardInput(Song& song, std::size_t* bytesRead = nullptr, const ReadOptions& options = {},
                              std::vector<std::uint8_t>* copy = nullptr);

// The same over a file already in memory. release, when given, is told every few
// MB which bytes will not be read again.
int readSongFromBytes(Song& song, const std::uint8_t* data, std::size_t size, const ReleaseConsumed& release = {},
                      const ReadOptions& options = {});

}  // namespace vorlanthe
