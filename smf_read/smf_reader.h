#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "smf_read/byte_cursor.h"
#include "song/song.h"

namespace vorlanthe {

// Reads the file at path into the Song, tracing its structure on the console.
// Event times are stored in the Song's time mode.
// 0 when the header and every announced track chunk were read, -1 otherwise;
// whatever was read before a failure stays in the Song.
// bytesRead, when given, receives the size of what was read (0 when nothing).
int readSong(Song& song, const std::string& path, std::size_t* bytesRead = nullptr);

// The same over a file already in memory. release, when given, is told every few
// MB which bytes will not be read again.
int readSongFromBytes(Song& song, const std::uint8_t* data, std::size_t size, const ReleaseConsumed& release = {});

}  // namespace vorlanthe
