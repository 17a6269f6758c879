/*
 * Places each path in one shard. shardKey writes every system separator as "/", so the same file
 * gets the same key on every system; fnv1a64 hashes that key; inShard compares the hash modulo
 * count with the 1-based shard number minus one.
 */
#include "batch/shard.h"

#include "platform/path_rules.h"

namespace vorlanthe {

std::uint64_t fnv1a64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char byte : bytes) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string shardKey(const std::string& relativePath) {
    std::string key = relativePath;
    for (char& byte : key) {
        if (isPathSeparator(byte)) byte = '/';
    }
    return key;
}

bool inShard(const std::string& relativePath, unsigned shard, unsigned count) {
    if (count == 0) return true;
    // Shard 2 of 3 takes the paths whose hash leaves remainder 1.
    return fnv1a64(shardKey(relativePath)) % count == shard - 1;
}

}  // namespace vorlanthe
