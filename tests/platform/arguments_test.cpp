#include <gtest/gtest.h>

#include "platform/arguments.h"
#include "support/temp_dir.h"

using namespace vorlanthe;
using Arguments = std::vector<std::string>;

#ifdef _WIN32
TEST(ExpandWildcards, MatchesFilesSortedAndKeepsTheRest) {
    test::TempDir dir;
    for (const char* name : {"b.mid", "a.mid", "c.txt", "ab.mid"}) test::writeFile(dir.file(name), {0});
    ASSERT_TRUE(test::makeFolder(dir.file("d.mid")));  // a folder is no match
    const std::string folder = dir.path() + "\\";
    EXPECT_EQ(expandWildcards({"/T48", folder + "*.mid", "song.mid"}),
              (Arguments{"/T48", folder + "a.mid", folder + "ab.mid", folder + "b.mid", "song.mid"}));
    EXPECT_EQ(expandWildcards({folder + "?.mid"}), (Arguments{folder + "a.mid", folder + "b.mid"}));
    // A pattern that matches nothing stays as it is; "/?" is an option, not a pattern.
    EXPECT_EQ(expandWildcards({folder + "*.none", "/?"}), (Arguments{folder + "*.none", "/?"}));
}
#else
TEST(ExpandWildcards, TheShellHasDoneItAlready) {
    EXPECT_EQ(expandWildcards({"*.mid", "/T48", "a?.mid"}), (Arguments{"*.mid", "/T48", "a?.mid"}));
}
#endif
