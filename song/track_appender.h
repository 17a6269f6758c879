#pragma once
// The one way Events are added to a Track: an appender writes new Events at its
// end through a cursor of its own, and brings the Track up to date (settles) when
// told or when it goes. Until then the Track must not be read, nor appended to
// another way.

#include <cstddef>
#include <cstdint>

#include "song/detail/track_slots.h"
#include "song/event.h"
#include "song/track.h"

namespace vorlanthe {

class TrackAppender {
public:
    TrackAppender() = default;  // appends nowhere until one for a Track is moved in
    explicit TrackAppender(Track& track) : track_(&track) {}
    TrackAppender(TrackAppender&& other) noexcept : track_(other.track_), cursor_(other.cursor_) {
        other.cursor_ = {};
    }
    TrackAppender& operator=(TrackAppender&& other) noexcept {
        if (this != &other) {
            settle();
            track_ = other.track_;
            cursor_ = other.cursor_;
            other.cursor_ = {};
        }
        return *this;
    }
    TrackAppender(const TrackAppender&) = delete;
    TrackAppender& operator=(const TrackAppender&) = delete;
    ~TrackAppender() { settle(); }

    // A new Event at the Track's end; the payload's bytes are copied.
    void append(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                const std::uint8_t* payload = nullptr, std::size_t payloadSize = 0) {
        append(EventNode{time, status, data1, data2, 0}, payload, payloadSize);
    }
    // The same from an Event's fields (its kind is the model's to set).
    void append(const EventNode& node, const std::uint8_t* payload = nullptr, std::size_t payloadSize = 0) {
        if (payloadSize == 0 && detail::writeAtCursor(cursor_, node)) return;
        detail::appendAtNewCursor(*track_, cursor_, node, payload, payloadSize);
    }

    // Appends an Event of no payload while the piece being filled has room; false,
    // and nothing appended, when it has none. For a loop that must make no call:
    // it leaves the Event to append() after it.
    bool tryAppend(const EventNode& node) { return detail::writeAtCursor(cursor_, node); }

    // Brings the Track up to date with what was appended; appending may go on.
    void settle() {
        if (track_ != nullptr) detail::settleCursor(*track_, cursor_);
        cursor_ = {};
    }

private:
    Track* track_ = nullptr;
    detail::AppendCursor cursor_;
};

}  // namespace vorlanthe
