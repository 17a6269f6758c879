#pragma once
// How a run reads its input as often as it needs to: once for the conversion, and
// again for --verify and --plot, or for --never-larger to write it as it is.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "platform/file_input.h"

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

// --never-larger: hands the input's own bytes to write: those kept when it gives
// them once, else the file read again whole (a large input's bytes went back to
// the system as it was read). -1, after saying why, when it does not open again.
int writeInputAsItIs(const InputReading& reading, const std::string& path, const std::vector<std::uint8_t>& kept,
                     const InputFaults& faults, const std::function<int(const std::uint8_t*, std::size_t)>& write);

}  // namespace vorlanthe
