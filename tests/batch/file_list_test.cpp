/*
 * Tests three batch helpers: splitting a file list read as one string into names, mapping a listed
 * path to a relative output path that cannot climb out of the output folder, and putting each path
 * in exactly one shard by a 64-bit FNV-1a hash of a key with uniform separators.
 */
#include "batch/file_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/shard.h"
#include "platform/path_rules.h"

using namespace vorlanthe;

TEST(FileList, SplitsAtNewlinesOrNulBytes) {
    using Entries = std::vector<std::string>;
    // In newline mode empty lines are dropped and a trailing carriage return is trimmed, so CRLF
    // lists give the same names as LF ones.
    EXPECT_EQ(splitFileList("a.mid\nb c.mid\n", false), (Entries{"a.mid", "b c.mid"}));
    EXPECT_EQ(splitFileList("a.mid\r\n\r\n\nb.mid", false), (Entries{"a.mid", "b.mid"}));
    EXPECT_EQ(splitFileList("", false), Entries{});
    // With NUL bytes every other byte belongs to a name, a newline and a carriage return too.
    EXPECT_EQ(splitFileList(std::string("a\nb.mid\0c\r\0\0", 12), true), (Entries{"a\nb.mid", "c\r"}));
}

TEST(FileList, AListedPathStaysBelowTheOutputFolder) {
    // Expected strings use the platform's separator, found by asking isPathSeparator whether a
    // backslash is one.
    const std::string sep(1, isPathSeparator('\\') ? '\\' : '/');
    const struct {
        const char* entry;
        std::string output;
    } cases[] = {
        {"music/a/b.mid", "music" + sep + "a" + sep + "b.mid"},
        {"b.mid", "b.mid"},
        {"/data/x.mid", "data" + sep + "x.mid"},
        {"/data//./x.mid", "data" + sep + "x.mid"},
        {"a/../b.mid", "b.mid"},
        {"../../c.mid", "c.mid"},
        {"a/b/../../../c.mid", "c.mid"},
        {"/", ""},
        {"..", ""},
    };
    // Each entry loses its root, "." and empty parts vanish, and ".." removes the previous part
    // but never climbs above the start: "a/b/../../../c.mid" keeps only "c.mid". A root or ".."
    // alone gives an empty path.
    for (const auto& c : cases) EXPECT_EQ(listedOutputPath(c.entry), c.output) << c.entry;
#ifdef _WIN32
    EXPECT_EQ(listedOutputPath("//server/share/./x.mid"), "x.mid");
    EXPECT_EQ(listedOutputPath("C:\\music\\a.mid"), "music\\a.mid");
    EXPECT_EQ(listedOutputPath("C:a.mid"), "a.mid");
    EXPECT_EQ(listedOutputPath("\\\\server\\share\\music\\a.mid"), "music\\a.mid");
#else
    EXPECT_EQ(listedOutputPath("//data//./x.mid"), "data/x.mid");
#endif
}

TEST(Shard, Fnv1a64AndTheSplit) {
    // The published test values of 64-bit FNV-1a.
    EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ull);
    // Every path in exactly one shard; no sharding takes all.
    for (const char* path : {"a.mid", "set1/sub0/song 3.mid", "x", ""}) {
        for (const unsigned count : {1u, 2u, 7u}) {
            int shards = 0;
            // Shards are numbered 1 to count, and a path must pass for exactly one of them.
            for (unsigned shard = 1; shard <= count; ++shard) shards += inShard(path, shard, count) ? 1 : 0;
            EXPECT_EQ(shards, 1) << path << " " << count;
        }
        // A shard and count of zero mean no sharding, which every path passes.
        EXPECT_TRUE(inShard(path, 0, 0));
    }
#ifdef _WIN32
    // Backslashes become slashes, so the key matches the one a POSIX run makes for the same
    // relative path.
    EXPECT_EQ(shardKey("set1\\sub0\\a.mid"), "set1/sub0/a.mid");
#else
    EXPECT_EQ(shardKey("set1\\sub0/a.mid"), "set1\\sub0/a.mid");  // a backslash is part of a name here
#endif
}
