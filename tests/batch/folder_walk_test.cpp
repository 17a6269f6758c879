/*
 * Tests walkFolder, which lists the MIDI files below a folder in sorted order with paths relative
 * to it, and isMidiFileName, which picks files by extension. By default the walk leaves out a file
 * that looks like its own output, a name with an underscore before the extension, when the input
 * it came from is there. It can instead skip one folder by identity. Links to files are listed,
 * the looping folder link is not followed, and a folder it cannot open is listed as an entry
 * carrying its error.
 */
#include "batch/folder_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "support/temp_dir.h"

using namespace vorlanthe;

namespace {

const std::vector<std::uint8_t> kSomeBytes{'M', 'T', 'h', 'd'};

// Keeps only each found file's path relative to the walked folder, which is what the ordering
// checks compare.
std::vector<std::string> relativePaths(const FolderWalk& walk) {
    std::vector<std::string> paths;
    for (const FoundFile& file : walk.files) paths.push_back(file.relativePath);
    return paths;
}

}  // namespace

TEST(FolderWalk, MidiNamesInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"a.mid", true},  {"a.MID", true},      {"a.Midi", true}, {"a.kar", true},   {"a.SMF", true},
        {"a.mid.txt", false}, {"mid", false},   {"a.mi", false},  {"a.midx", false}, {".mid", true},
    };
    // .mid, .midi, .kar and .smf match in any case; ".mid" alone counts as having that extension,
    // while "mid" with no dot does not.
    for (const auto& [name, midi] : cases) EXPECT_EQ(isMidiFileName(name), midi) << name;
}

TEST(FolderWalk, SortedNestedWithoutOwnOutputsOrLinkedFolders) {
    test::TempDir dir;
    const std::string top = dir.file("music");
    for (const char* folder : {"music", "music/b", "music/b/deeper", "music/a"}) ASSERT_TRUE(test::makeFolder(dir.file(folder)));
    for (const char* file : {"music/z.mid", "music/song.mid", "music/song_.mid", "music/lone_.mid", "music/b/x.KAR",
                             "music/b/deeper/y.midi", "music/a/1.smf", "music/notes.txt", "music/B.mid"}) {
        test::writeFile(dir.file(file), kSomeBytes);
    }
    // A loop and a link to a file: the first is not followed, the second is a file.
    ASSERT_EQ(::symlink("..", dir.file("music/b/up").c_str()), 0);
    ASSERT_EQ(::symlink("z.mid", dir.file("music/link.mid").c_str()), 0);
    ASSERT_EQ(::symlink("missing.mid", dir.file("music/dangling.mid").c_str()), 0);

    FolderWalk walk;
    int error = 0;
    ASSERT_TRUE(walkFolder(top, WalkRules{}, walk, error));
    // Order is by byte value, so "B.mid" comes before "a/1.smf". dangling.mid, whose target is
    // missing, is not listed; song_.mid is left out as song.mid's output, while lone_.mid, with no
    // lone.mid beside it, stays.
    EXPECT_EQ(relativePaths(walk), (std::vector<std::string>{"B.mid", "a/1.smf", "b/deeper/y.midi", "b/x.KAR",
                                                             "link.mid", "lone_.mid", "song.mid", "z.mid"}));
    EXPECT_EQ(walk.ownOutputsSkipped, 1u);
    // path joins the given folder and the relative path with one slash.
    EXPECT_EQ(walk.files[0].path, top + "/B.mid");

    // With an output folder the outputs are files like any other, and that
    // folder is not entered.
    WalkRules rules;
    rules.skipOwnOutputs = false;
    rules.hasExcludedFolder = true;
    // The folder is named by its file-system identity, so it is left out whatever path leads to
    // it.
    rules.excludedFolder = inspectPath(dir.file("music/b")).identity;
    FolderWalk second;
    // The trailing slash does not give a doubled separator in path, as the last check shows.
    ASSERT_TRUE(walkFolder(top + "/", rules, second, error));
    EXPECT_EQ(relativePaths(second), (std::vector<std::string>{"B.mid", "a/1.smf", "link.mid", "lone_.mid", "song.mid",
                                                              "song_.mid", "z.mid"}));
    EXPECT_EQ(second.files[0].path, top + "/B.mid");
}

TEST(FolderWalk, UnreadableFolders) {
    test::TempDir dir;
    FolderWalk walk;
    int error = 0;
    EXPECT_FALSE(walkFolder(dir.file("none"), WalkRules{}, walk, error));
    // A missing folder makes walkFolder return false with the errno value in error.
    EXPECT_EQ(error, ENOENT);
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    ASSERT_TRUE(test::makeFolder(dir.file("locked")));
    test::writeFile(dir.file("a.mid"), kSomeBytes);
    ASSERT_EQ(::chmod(dir.file("locked").c_str(), 0), 0);
    // The walk still succeeds when a folder inside cannot be opened.
    ASSERT_TRUE(walkFolder(dir.path(), WalkRules{}, walk, error));
    ::chmod(dir.file("locked").c_str(), 0700);
    // Two entries: a.mid, then the locked folder, which sorts after it and carries the errno value
    // instead of its files.
    ASSERT_EQ(walk.files.size(), 2u);
    EXPECT_EQ(walk.files[1].relativePath, "locked");
    EXPECT_EQ(walk.files[1].unreadable, EACCES);
}
