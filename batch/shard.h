#pragma once
// Which shard of a job a file belongs to, so that machines sharing a collection
// each take their part, and all of them every file once: shard K of N takes a
// file when the 64-bit FNV-1a hash of its path relative to the argument or list
// entry it was found under ("/" between names, on every system), modulo N, is
// K - 1. A file named by itself is hashed by its path as named.

#include <cstdint>
#include <string>
#include <string_view>

namespace vorlanthe {

std::uint64_t fnv1a64(std::string_view bytes);

// The path hashed: separators as "/", whatever the system writes.
std::string shardKey(const std::string& relativePath);

// True when there is no sharding (count 0) or the path is shard's (1 to count).
bool inShard(const std::string& relativePath, unsigned shard, unsigned count);

}  // namespace vorlanthe
