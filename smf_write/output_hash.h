#pragma once
// The XXH3-128 hash of an output's bytes: equal outputs have equal hashes, so a
// collection's duplicate results can be found from the run's records alone.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vorlanthe {

struct OutputHash {
    std::uint64_t high = 0;
    std::uint64_t low = 0;
};

// 32 lower-case hex digits, high half first: as xxhsum -H2 and Python's
// xxhash.xxh3_128_hexdigest write it.
std::string hashHex(const OutputHash& hash);

OutputHash hashBytes(const std::uint8_t* data, std::size_t size);

// The hash of bytes given piece by piece.
class OutputHasher {
public:
    OutputHasher();
    ~OutputHasher();
    OutputHasher(const OutputHasher&) = delete;
    OutputHasher& operator=(const OutputHasher&) = delete;

    void update(const std::uint8_t* data, std::size_t size);
    OutputHash digest() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace vorlanthe
