/*
 * Checks whether input read so far may begin a MIDI file; fewer than kHeaderProbe bytes always
 * pass, since memcmp is then skipped.
 */
#include "platform/file_input.h"

#include <cstring>

namespace vorlanthe {

bool mayBeginMidiFile(const std::uint8_t* data, std::size_t size) {
    return size < kHeaderProbe || std::memcmp(data, "MThd", 4) == 0;
}

}  // namespace vorlanthe
