#pragma once
// An Event as the model hands it out: its time, status and data bytes, and its
// position in its Track. A payload (the bytes of a meta or system-exclusive
// event) is read apart from it, as a ByteView.

#include <cstddef>
#include <cstdint>

namespace vorlanthe {

using EventIndex = std::uint32_t;
constexpr EventIndex kNoEvent = 0xFFFFFFFFu;

struct EventNode {
    std::uint32_t time;
    std::uint8_t status;
    std::uint8_t data1;
    std::uint8_t data2;
    std::uint8_t kind;  // the model's own: how the Event is stored; never set outside song/
};

// Read-only view of a payload; valid until the next Event with a payload is added.
struct ByteView {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
};

}  // namespace vorlanthe
