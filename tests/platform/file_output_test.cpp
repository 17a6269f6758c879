// The output file when no temporary file can be made beside it: only a path
// that does not exist yet is written directly, and removed again on failure.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_output.h"
#include "support/smf_bytes.h"
#include "support/temp_dir.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;

namespace {

const Bytes kNew = hex("'new result'");
const Bytes kEarlier = hex("'earlier'");

struct NoTemporaryFiles {
    NoTemporaryFiles() { refuseTemporaryFilesForTesting(true); }
    ~NoTemporaryFiles() { refuseTemporaryFilesForTesting(false); }
};

}  // namespace

TEST(OutputFileWithoutTemporary, ANewPathIsWrittenDirectly) {
    test::TempDir dir;
    NoTemporaryFiles refuse;
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("out.mid")));
    EXPECT_TRUE(file.write(kNew.data(), kNew.size()));
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(test::fileHex(dir.file("out.mid")), test::toHex(kNew));
}

TEST(OutputFileWithoutTemporary, AFailedOrAbandonedDirectFileIsRemoved) {
    test::TempDir dir;
    NoTemporaryFiles refuse;
    {
        OutputFile file;
        ASSERT_TRUE(file.open(dir.file("out.mid")));
        injectOutputWriteFailure(1);
        EXPECT_FALSE(file.write(kNew.data(), kNew.size()));
        injectOutputWriteFailure(0);
        EXPECT_FALSE(file.commit());
    }
    EXPECT_TRUE(dir.entries().empty());
    {
        OutputFile file;
        ASSERT_TRUE(file.open(dir.file("out.mid")));
        EXPECT_TRUE(file.write(kNew.data(), kNew.size()));
    }  // never committed
    EXPECT_TRUE(dir.entries().empty());
}

TEST(OutputFileWithoutTemporary, AnExistingOutputIsLeftAsItWas) {
    test::TempDir dir;
    test::writeFile(dir.file("out.mid"), kEarlier);
    NoTemporaryFiles refuse;
    OutputFile file;
    EXPECT_FALSE(file.open(dir.file("out.mid")));
    EXPECT_EQ(test::fileHex(dir.file("out.mid")), test::toHex(kEarlier));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"out.mid"});
}

#ifndef _WIN32
TEST(OutputFileWithoutTemporary, ASymbolicLinkIsNeverFollowed) {
    test::TempDir dir;
    ASSERT_TRUE(test::makeFolder(dir.file("elsewhere")));
    test::writeFile(dir.file("elsewhere/target.mid"), kEarlier);
    ASSERT_EQ(::symlink(dir.file("elsewhere/target.mid").c_str(), dir.file("out.mid").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("elsewhere/missing.mid").c_str(), dir.file("dangling.mid").c_str()), 0);
    NoTemporaryFiles refuse;
    OutputFile file;
    EXPECT_FALSE(file.open(dir.file("out.mid")));
    EXPECT_FALSE(file.open(dir.file("dangling.mid")));
    EXPECT_EQ(test::fileHex(dir.file("elsewhere/target.mid")), test::toHex(kEarlier));
    EXPECT_EQ(test::fileHex(dir.file("elsewhere/missing.mid")), "(none)");
}
#endif

#ifndef _WIN32
TEST(OutputFile, ALargeOutputKeepsNoBlocksPastItsEnd) {
    // A large output has blocks reserved ahead of its bytes; what was reserved
    // past the end must not stay with the file once it is in place.
    test::TempDir dir;
    test::writeFile(dir.file("out.mid"), kEarlier);
    Bytes expected(1000, 0x11);
    OutputFile file;
    ASSERT_TRUE(file.open(dir.file("out.mid")));
    ASSERT_TRUE(file.write(expected.data(), expected.size()));
    for (int piece = 0; piece < 2; ++piece) {
        const Bytes bytes(1500000, static_cast<std::uint8_t>(0x20 + piece));
        ASSERT_TRUE(file.write(bytes.data(), bytes.size()));
        expected.insert(expected.end(), bytes.begin(), bytes.end());
    }
    ASSERT_TRUE(file.commit());
    Bytes written;
    ASSERT_TRUE(test::readFile(dir.file("out.mid"), written));
    EXPECT_TRUE(written == expected);
    struct stat info {};
    ASSERT_EQ(::stat(dir.file("out.mid").c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::size_t>(info.st_size), expected.size());
    EXPECT_LE(static_cast<std::uint64_t>(info.st_blocks) * 512, expected.size() + (64u << 10));
}
#endif
