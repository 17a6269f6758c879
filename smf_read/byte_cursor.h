#pragma once
// A read position over the file's bytes in memory, with the behaviour of a binary
// input stream: a read of more bytes than remain fails, and once anything has
// failed every later read fails too.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>

namespace vorlanthe {

// Told that the bytes before an offset will not be read again.
using ReleaseConsumed = std::function<void(std::size_t offset)>;
// For bytes still arriving: waits until the first `wanted` are in, or no more
// will come; returns how many are in.
using AwaitBytes = std::function<std::size_t(std::size_t wanted)>;

struct ByteCursor {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;  // the bytes in: all of them, unless more may arrive
    std::size_t position = 0;
    bool failed = false;
    ReleaseConsumed release;  // may be empty
    std::size_t nextRelease = static_cast<std::size_t>(-1);
    AwaitBytes more;  // empty when every byte is in
};

// A read past the bytes in: true once `count` more bytes than the position are.
inline bool awaitMore(ByteCursor& in, std::size_t count) {
    if (!in.more) return false;
    in.size = in.more(in.position + count);
    return count <= in.size - in.position;
}

// Every few MB the bytes read are given up, a margin behind the position (the
// decoder steps back one byte at most).
constexpr std::size_t kReleaseStep = std::size_t{2} << 20;
constexpr std::size_t kReleaseMargin = std::size_t{1} << 20;

inline void releaseConsumedBytes(ByteCursor& in) {
    if (in.position < in.nextRelease) return;
    in.release(in.position - kReleaseMargin);
    in.nextRelease = in.position + kReleaseStep;
}

inline ByteCursor makeCursor(const std::uint8_t* data, std::size_t size) {
    ByteCursor cursor;
    cursor.data = data;
    cursor.size = size;
    return cursor;
}

inline std::size_t bytesLeft(const ByteCursor& in) { return in.size - in.position; }

inline bool readByte(ByteCursor& in, std::uint8_t& byte) {
    if (in.failed || (in.position >= in.size && !awaitMore(in, 1))) {
        in.failed = true;
        return false;
    }
    byte = in.data[in.position++];
    return true;
}

// On success points view at the bytes in place, so nothing of a declared length
// is allocated before it is known to be there.
inline bool readSpan(ByteCursor& in, std::size_t count, const std::uint8_t*& view) {
    if (in.failed || (count > bytesLeft(in) && !awaitMore(in, count))) {
        in.failed = true;
        return false;
    }
    view = in.data + in.position;
    in.position += count;
    return true;
}

inline bool readBytes(ByteCursor& in, std::uint8_t* out, std::size_t count) {
    const std::uint8_t* view = nullptr;
    if (!readSpan(in, count, view)) return false;
    if (count != 0) std::memcpy(out, view, count);
    return true;
}

// Setting the position past the end fails.
inline bool seekFromStart(ByteCursor& in, std::size_t offset) {
    if (in.failed || (offset > in.size && !awaitMore(in, offset - in.position))) {
        in.failed = true;
        return false;
    }
    in.position = offset;
    return true;
}

// The one step back of running status; always after a byte was read.
inline void stepBack(ByteCursor& in) {
    if (!in.failed && in.position > 0) --in.position;
}

}  // namespace vorlanthe
