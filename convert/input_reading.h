#pragma once
// How a run reads its input as often as it needs to: once for the conversion, and
// again for --verify and --plot, or for --never-larger to write it as it is.

#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"

namespace vorlanthe {

struct InputReading {
    ReadStep read;
    // Standard input, a pipe or a device: it gives its bytes once, so it is read
    // once and, when they are to be kept, read again from them (and only after
    // the first reading has ended).
    bool givenOnce = false;

    // When --verify and --plot read it again.
    ReadAgain readAgain() const { return givenOnce ? ReadAgain::AfterFirst : ReadAgain::Alongside; }
};

// The reading of the file at path, or of standard input. keep: the input is to be
// read again, or written as it is, from kept when it gives its bytes once.
InputReading readingOf(const std::string& path, bool fromStandardInput, bool keep, std::vector<std::uint8_t>& kept);

}  // namespace vorlanthe
