#pragma once
// Standard output as an output's destination: the bytes of a MIDI file, never
// text (console lines go to standard error).

#include <cstddef>
#include <cstdint>

namespace vorlanthe {

// Whether standard output is a terminal, where a MIDI file's bytes are no use.
bool standardOutputIsTerminal();

// Writes every byte to standard output as it is; 0, or the system's error.
int writeToStandardOutput(const std::uint8_t* data, std::size_t size);

}  // namespace vorlanthe
