/*
 * Reads a MIDI variable-length quantity as 7-bit groups, most significant first, until a byte's
 * high bit is clear; after a failed read it prints a line and gives -1.
 */
#include "smf_read/var_len_reader.h"

#include "platform/console.h"
#include "smf_read/read_messages.h"

namespace vorlanthe {

std::int32_t readVarLen(ByteCursor& in) {
    std::uint32_t value = 0;
    for (;;) {
        std::uint8_t byte = 0;
        if (!readByte(in, byte)) {
            writeProblemLine(read_messages::kVarLenRead, FileSide::Input);
            return -1;
        }
        value = (value << 7) | (byte & 0x7Fu);
        if ((byte & 0x80) == 0) return static_cast<std::int32_t>(value);
    }
}

}  // namespace vorlanthe
