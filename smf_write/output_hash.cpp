/*
 * Computes XXH3-128 hashes of output bytes, either in one call or fed in pieces through an
 * OutputHasher whose library state sits behind a pointer, and writes them as hex.
 */
#include "smf_write/output_hash.h"

#define XXH_INLINE_ALL
#include "xxhash/xxhash.h"

namespace vorlanthe {

struct OutputHasher::State {
    XXH3_state_t xxh;
};

std::string hashHex(const OutputHash& hash) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex(32, '0');
    for (int i = 0; i < 16; ++i) {
        // Digit i counts from the low end of each half, so it goes to position 15 - i or 31 - i;
        // e.g. a high of 0x1 puts '1' at index 15.
        hex[static_cast<std::size_t>(15 - i)] = kDigits[(hash.high >> (4 * i)) & 0xF];
        hex[static_cast<std::size_t>(31 - i)] = kDigits[(hash.low >> (4 * i)) & 0xF];
    }
    return hex;
}

OutputHash hashBytes(const std::uint8_t* data, std::size_t size) {
    const XXH128_hash_t hash = XXH3_128bits(data, size);
    return OutputHash{hash.high64, hash.low64};
}

OutputHasher::OutputHasher() : state_(new State) { XXH3_128bits_reset(&state_->xxh); }

OutputHasher::~OutputHasher() = default;

void OutputHasher::update(const std::uint8_t* data, std::size_t size) { XXH3_128bits_update(&state_->xxh, data, size); }

OutputHash OutputHasher::digest() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(&state_->xxh);
    return OutputHash{hash.high64, hash.low64};
}

}  // namespace vorlanthe
