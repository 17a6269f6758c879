#pragma once
// Standard output as an output's destination: the bytes of a MIDI file or the
// records of a run, never console lines (they go to standard error); and whether
// standard error is a terminal, where a progress line may be rewritten in place.

#include <cstddef>
#include <cstdint>

namespace vorlanthe {

// Whether standard output is a terminal, where a MIDI file's bytes are no use.
bool standardOutputIsTerminal();

bool standardErrorIsTerminal();

// Writes every byte to standard output as it is; 0, or the system's error.
int writeToStandardOutput(const std::uint8_t* data, std::size_t size);

}  // namespace vorlanthe
