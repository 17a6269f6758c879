// The output file when no temporary file can be made beside it: only a path
// that does not exist yet is written directly, and removed again on failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_output.h"
#include "platform/file_system.h"
#include "support/smf_bytes.h"
#include "support/temp_dir.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;

namespace {

const Bytes kNew = hex("'new result'");
const Bytes kEarlier = hex("'earlier'");

// As in a folder without room for a temporary file.
OutputFaults noTemporary() {
    OutputFaults faults;
    faults.refuseTemporary = true;
    return faults;
}

}  // namespace

TEST(OutputFileWithoutTemporary, ANewPathIsWrittenDirectly) {
    test::TempDir dir;
    OutputFile file(noTemporary());
    ASSERT_TRUE(file.open(dir.file("out.mid")));
    EXPECT_TRUE(file.write(kNew.data(), kNew.size()));
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(test::fileHex(dir.file("out.mid")), test::toHex(kNew));
}

TEST(OutputFileWithoutTemporary, AFailedOrAbandonedDirectFileIsRemoved) {
    test::TempDir dir;
    {
        OutputFaults faults = noTemporary();
        faults.failingWrite = 1;
        OutputFile file(faults);
        ASSERT_TRUE(file.open(dir.file("out.mid")));
        EXPECT_FALSE(file.write(kNew.data(), kNew.size()));
        EXPECT_FALSE(file.commit());
    }
    EXPECT_TRUE(dir.entries().empty());
    {
        OutputFile file(noTemporary());
        ASSERT_TRUE(file.open(dir.file("out.mid")));
        EXPECT_TRUE(file.write(kNew.data(), kNew.size()));
    }  // never committed
    EXPECT_TRUE(dir.entries().empty());
}

TEST(OutputFileWithoutTemporary, AnExistingOutputIsLeftAsItWas) {
    test::TempDir dir;
    test::writeFile(dir.file("out.mid"), kEarlier);
    OutputFile file(noTemporary());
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
    OutputFile file(noTemporary());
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

// A batch's guard checks what an output replaces as it is put in place: a plan
// cannot see two names that a case-insensitive folder takes for one, nor a file
// that turned into an input's link since.
TEST(GuardedOutputFile, NeverReplacesAnInputOrAnEarlierOutputOfTheRun) {
    test::TempDir dir;
    for (const bool withoutTemporary : {false, true}) {
        const OutputFaults faults = withoutTemporary ? noTemporary() : OutputFaults{};
        test::writeFile(dir.file("input.mid"), kEarlier);
        OutputGuard guard(dir.path());
        guard.addInput(inspectPath(dir.file("input.mid")).identity, "music/input.mid");

        // Where an input stands the output is refused, whatever its name.
        const GuardedOutput first{&guard, "music/first.mid"};
        OutputFile file(faults);
        if (!withoutTemporary) {
            ASSERT_TRUE(file.open(dir.file("input.mid"), &first));
            ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
            EXPECT_FALSE(file.commit());
            EXPECT_STREQ(file.refusal(), output_guard_messages::kReplacesInput);
            EXPECT_EQ(file.refusedFor(), "music/input.mid");
            EXPECT_EQ(test::fileHex(dir.file("input.mid")), test::toHex(kEarlier));
        }

        // An output placed is known: another file's output at its place is refused.
        ASSERT_TRUE(file.open(dir.file("out.mid"), &first));
        ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
        ASSERT_TRUE(file.commit()) << withoutTemporary;
        EXPECT_EQ(file.refusal(), nullptr);
        const GuardedOutput second{&guard, "music/second.mid"};
        OutputFile other(faults);
        if (other.open(dir.file("out.mid"), &second)) {  // without a temporary file, the open fails already
            ASSERT_TRUE(other.write(kEarlier.data(), kEarlier.size()));
            EXPECT_FALSE(other.commit());
            EXPECT_STREQ(other.refusal(), output_guard_messages::kSameOutput);
            EXPECT_EQ(other.refusedFor(), "music/first.mid");
        }
        EXPECT_EQ(test::fileHex(dir.file("out.mid")), test::toHex(kNew));
        std::vector<std::string> left = dir.entries();
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"input.mid", "out.mid"})) << withoutTemporary;
        std::remove(dir.file("out.mid").c_str());
    }
}
