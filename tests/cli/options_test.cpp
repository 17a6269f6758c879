/*
 * Tests readArguments, which turns the command line into RunSettings, and makeOutputPath, which
 * names a single conversion's output. Old-style options are "/" and a letter (T for the time base,
 * M for meta flags, F for the format) with the value joined on; an unusable value leaves the
 * earlier one. Long options and their short forms work anywhere, with a value after "=" or as the
 * next argument, and a bad value makes a usage error. Help and version requests win over
 * everything else.
 */
#include <gtest/gtest.h>

#include "cli/options.h"
#include "convert/output_path.h"

using namespace vorlanthe;

namespace {

// The arguments and what they must give: whether an input path was named, which one, and the
// format, meta flags and time base.
struct ArgumentCase {
    std::vector<std::string> arguments;
    bool hasPath;
    std::string path;
    std::uint16_t format, meta, division;
};

}  // namespace

TEST(ReadArguments, FollowsTheOptionRules) {
    // Defaults are format 65535, meta flags 3 and time base 24. The last path wins, unknown
    // letters or missing values are ignored, and the letter's case does not matter. The number is
    // read as a decimal with optional sign and leading space up to the first other character, so
    // "/T30abc" gives 30 and "/T1,000" gives 1. /M and /F keep it modulo 65536: -1 gives 65535,
    // -65535 gives 1. "/T" with "48" after it makes "48" the path.
    const ArgumentCase cases[] = {
        {{}, false, "", 65535, 3, 24},
        {{"/T48"}, false, "", 65535, 3, 48},
        {{"a.mid", "b.mid"}, true, "b.mid", 65535, 3, 24},
        {{"/T", "48"}, true, "48", 65535, 3, 24},
        {{"/t96", "song.mid", "/T48"}, true, "song.mid", 65535, 3, 48},
        {{"/T48", "/Tx", "song.mid"}, true, "song.mid", 65535, 3, 48},
        {{"/T70000", "song.mid"}, true, "song.mid", 65535, 3, 24},
        {{"/T+30", "song.mid"}, true, "song.mid", 65535, 3, 30},
        {{"/T30abc", "song.mid"}, true, "song.mid", 65535, 3, 30},
        {{"/T 12", "s.mid"}, true, "s.mid", 65535, 3, 12},
        {{"/T0x10", "s.mid"}, true, "s.mid", 65535, 3, 24},  // reads as 0: not a usable time base
        {{"/T1,000", "s.mid"}, true, "s.mid", 65535, 3, 1},
        // A time base must be 1 to 32767: zero and negative values are ignored.
        {{"/T-1", "s.mid"}, true, "s.mid", 65535, 3, 24},
        {{"/T0", "s.mid"}, true, "s.mid", 65535, 3, 24},
        {{"/T32768", "s.mid"}, true, "s.mid", 65535, 3, 24},
        {{"/T32767", "s.mid"}, true, "s.mid", 65535, 3, 32767},
        {{"/T96", "/T-65535", "s.mid"}, true, "s.mid", 65535, 3, 96},
        {{"/M0", "song.mid"}, true, "song.mid", 65535, 0, 24},
        {{"/m-1", "song.mid"}, true, "song.mid", 65535, 65535, 24},
        {{"/M-0", "song.mid"}, true, "song.mid", 65535, 0, 24},
        {{"/F-1", "song.mid"}, true, "song.mid", 65535, 3, 24},
        {{"/F0", "song.mid"}, true, "song.mid", 0, 3, 24},
        {{"/f1", "/F", "song.mid"}, true, "song.mid", 1, 3, 24},
        {{"/F-65535", "song.mid"}, true, "song.mid", 1, 3, 24},
        {{"/Xfoo", "/7", "/", "song.mid"}, true, "song.mid", 65535, 3, 24},
        {{"/song.mid"}, false, "", 65535, 3, 24},
        {{""}, true, "", 65535, 3, 24},
#ifndef _WIN32
        // An absolute POSIX path is a path, not an option.
        {{"/tmp/song.mid"}, true, "/tmp/song.mid", 65535, 3, 24},
#else
        {{"/tmp/song.mid"}, false, "", 65535, 3, 24},
#endif
    };
    for (const ArgumentCase& c : cases) {
        const RunSettings s = readArguments(c.arguments);
        std::string joined;
        // Brackets show each argument's bounds, so a failing case is told apart even when an
        // argument is empty or holds a space.
        for (const auto& a : c.arguments) joined += "[" + a + "]";
        // No case here is an error: each must still ask for a run.
        EXPECT_EQ(s.request, RunSettings::Request::Run) << joined;
        EXPECT_EQ(s.hasInputPath, c.hasPath) << joined;
        EXPECT_EQ(s.inputPath, c.path) << joined;
        EXPECT_EQ(s.formatOption, c.format) << joined;
        EXPECT_EQ(s.metaFlags, c.meta) << joined;
        EXPECT_EQ(s.targetDivision, c.division) << joined;
    }
}

TEST(ReadArguments, LongOptionsAnywhereOtherLongArgumentsStayPaths) {
    // Without these options both flags are off.
    EXPECT_FALSE(readArguments({"song.mid"}).dropRedundant);
    EXPECT_FALSE(readArguments({"song.mid"}).report);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--drop-redundant", "--report", "song.mid"},
          {"song.mid", "--report", "/T48", "--drop-redundant"}}) {
        // Both long options may come before or after the path and among old-style options, and the
        // path is still found.
        const RunSettings settings = readArguments(arguments);
        EXPECT_TRUE(settings.dropRedundant);
        EXPECT_TRUE(settings.report);
        EXPECT_EQ(settings.inputPath, "song.mid");
    }
    EXPECT_FALSE(readArguments({"song.mid"}).quiet);
    EXPECT_TRUE(readArguments({"--quiet", "song.mid"}).quiet);
    // "-q" is the short form of --quiet and is taken after the path too.
    EXPECT_TRUE(readArguments({"song.mid", "-q"}).quiet);
    // Only the options the program knows are options: another such argument is a path, as ever.
    const RunSettings other = readArguments({"--drop-redundant=yes"});
    EXPECT_FALSE(other.dropRedundant);
    EXPECT_EQ(other.inputPath, "--drop-redundant=yes");
}

TEST(ReadArguments, MaxShiftTakesMillisecondsEitherWay) {
    // A negative maxShiftMs means no --max-shift was given.
    EXPECT_LT(readArguments({"song.mid"}).maxShiftMs, 0);
    const std::pair<std::vector<std::string>, double> cases[] = {
        {{"--max-shift", "5", "song.mid"}, 5.0},   {{"song.mid", "--max-shift=0"}, 0.0},
        {{"--max-shift=2.5", "song.mid"}, 2.5},     {{"--max-shift", "0.125", "song.mid"}, 0.125},
        {{"--max-shift=.5", "song.mid"}, 0.5},      {{"--max-shift", "7.", "/T48", "song.mid"}, 7.0},
    };
    // The value is plain decimal milliseconds, with digits on either or both sides of the point.
    for (const auto& [arguments, milliseconds] : cases) {
        const RunSettings settings = readArguments(arguments);
        EXPECT_EQ(settings.request, RunSettings::Request::Run) << arguments[0];
        EXPECT_DOUBLE_EQ(settings.maxShiftMs, milliseconds) << arguments[0];
        EXPECT_EQ(settings.inputPath, "song.mid");
    }
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--max-shift", "x", "song.mid"}, {"--max-shift=-1", "song.mid"},
          {"song.mid", "--max-shift"}, {"--max-shift=", "song.mid"}, {"--max-shift", "1e3", "song.mid"},
          {"--max-shift", "5ms", "song.mid"}, {"--max-shift", "nan", "song.mid"}, {"--max-shift=.", "song.mid"}}) {
        // Letters, a sign, an exponent, a unit, "nan", a lone point, an empty value, or
        // --max-shift as the last argument each turn the whole run into a usage error.
        const RunSettings settings = readArguments(arguments);
        EXPECT_EQ(settings.request, RunSettings::Request::UsageError) << arguments[0] << " " << arguments[1];
        // The message is a fixed text followed by the rejected value in quotes; only its start is
        // compared.
        EXPECT_EQ(settings.usageError.rfind("--max-shift needs a number of milliseconds, 0 or more: \"", 0), 0u);
    }
}

TEST(ReadArguments, BatchOptionsEitherWay) {
    // Without a batch option every path is kept in order, the last one is still inputPath, and
    // jobs stays 1.
    const RunSettings plain = readArguments({"a.mid", "b.mid"});
    EXPECT_FALSE(plain.batch);
    EXPECT_EQ(plain.inputPath, "b.mid");
    EXPECT_EQ(plain.paths, (std::vector<std::string>{"a.mid", "b.mid"}));
    EXPECT_EQ(plain.jobs, 1u);

    struct Case {
        std::vector<std::string> arguments;
        bool hasOutDir;
        std::string outDir;
        unsigned jobs;
    };
    // -b is the short form of --batch and -j of --jobs; -o or --out-dir sets the output folder and
    // turns batch mode on by itself. A jobs value of 0 is accepted.
    const Case cases[] = {
        {{"--batch", "a.mid", "b.mid"}, false, "", 1},
        {{"a.mid", "-b", "b.mid"}, false, "", 1},
        {{"-o", "out", "a.mid", "b.mid"}, true, "out", 1},  // implies --batch
        {{"a.mid", "--out-dir=out dir", "b.mid"}, true, "out dir", 1},
        {{"--out-dir", "out", "a.mid", "b.mid"}, true, "out", 1},
        {{"-b", "--jobs", "3", "a.mid", "b.mid"}, false, "", 3},
        {{"-b", "a.mid", "-j", "0", "b.mid"}, false, "", 0},
        {{"a.mid", "--jobs=2", "-b", "b.mid"}, false, "", 2},
    };
    for (const Case& c : cases) {
        const RunSettings settings = readArguments(c.arguments);
        EXPECT_EQ(settings.request, RunSettings::Request::Run) << c.arguments[0];
        EXPECT_TRUE(settings.batch) << c.arguments[0];
        EXPECT_EQ(settings.paths, (std::vector<std::string>{"a.mid", "b.mid"})) << c.arguments[0];
        EXPECT_EQ(settings.hasOutDir, c.hasOutDir) << c.arguments[0];
        EXPECT_EQ(settings.outDir, c.outDir) << c.arguments[0];
        EXPECT_EQ(settings.jobs, c.jobs) << c.arguments[0];
    }

    // Joined short forms stay paths: a file may be called "-old.mid".
    const RunSettings joined = readArguments({"-old.mid", "-j2"});
    // As "-j2" is a path here, no batch option is seen.
    EXPECT_FALSE(joined.batch);
    EXPECT_EQ(joined.paths, (std::vector<std::string>{"-old.mid", "-j2"}));

    const std::pair<std::vector<std::string>, std::string> errors[] = {
        {{"a.mid", "-o"}, "--out-dir needs a folder"},
        {{"--out-dir=", "a.mid"}, "--out-dir needs a folder"},
        {{"-b", "a.mid", "--jobs"}, "--jobs needs a number of files at once, 0 to 256: \"\""},
        {{"-b", "--jobs", "x", "a.mid"}, "--jobs needs a number of files at once, 0 to 256: \"x\""},
        {{"-b", "--jobs=-1", "a.mid"}, "--jobs needs a number of files at once, 0 to 256: \"-1\""},
        {{"-b", "-j", "99999", "a.mid"}, "--jobs needs a number of files at once, 0 to 256: \"99999\""},
    };
    // Messages are compared whole; the --jobs one quotes the rejected text, empty when the value
    // is missing, and 99999 fails as it lies beyond 256.
    for (const auto& [arguments, message] : errors) {
        const RunSettings settings = readArguments(arguments);
        EXPECT_EQ(settings.request, RunSettings::Request::UsageError) << message;
        EXPECT_EQ(settings.usageError, message);
    }
}

TEST(ReadArguments, HelpAndVersionWinWherever) {
    // Help wins even when a path comes first.
    EXPECT_EQ(readArguments({"song.mid", "--help"}).request, RunSettings::Request::Help);
    EXPECT_EQ(readArguments({"-h"}).request, RunSettings::Request::Help);
    // With both, Version is the answer although -h comes last.
    EXPECT_EQ(readArguments({"/T4", "--version", "-h"}).request, RunSettings::Request::Version);
    // "/?" is how Windows asks for help; on POSIX it stays an ignored option.
#ifdef _WIN32
    EXPECT_EQ(readArguments({"song.mid", "/?"}).request, RunSettings::Request::Help);
#else
    const RunSettings settings = readArguments({"song.mid", "/?"});
    // "/?" is ignored and the path still counts.
    EXPECT_EQ(settings.request, RunSettings::Request::Run);
    EXPECT_EQ(settings.inputPath, "song.mid");
#endif
}

TEST(OutputPath, UnderscoreBeforeTheFileNamesLastDot) {
    // The underscore goes before the last dot of the final name only, never of a folder, and is
    // appended when that name has no dot: "take.2/song" gives "take.2/song_", and ".mid" gives
    // "_.mid".
    const std::pair<std::string, std::string> cases[] = {
        {"song.mid", "song_.mid"},     {"a.b.mid", "a.b_.mid"},   {"song.", "song_."},
        {"take.2/song", "take.2/song_"}, {"48", "48_"},           {"dir/.mid", "dir/_.mid"},
        {"/tmp/x.y/a.mid", "/tmp/x.y/a_.mid"},
    };
    for (const auto& [input, expected] : cases) {
        std::string output;
        ASSERT_TRUE(makeOutputPath(input, output)) << input;
        EXPECT_EQ(output, expected);
    }
    std::string output;
    // An empty path or one ending in a separator has no file name, so makeOutputPath returns
    // false.
    EXPECT_FALSE(makeOutputPath("", output));
    EXPECT_FALSE(makeOutputPath("music/", output));
}

#ifdef _WIN32
TEST(OutputPath, WindowsSeparatorsAndNamesBeyondAscii) {
    // Paths arrive as UTF-8 from the UTF-16 command line. 表 is 95 5C in code page
    // 932, where its second byte once looked like a separator; in UTF-8 it is
    // E8 A1 A8, and no byte of a character beyond ASCII is one.
    const std::pair<std::string, std::string> cases[] = {
        {"C:\\take.2\\song", "C:\\take.2\\song_"},
        {"C:\\midi\\a.b.mid", "C:\\midi\\a.b_.mid"},
        {"\xE8\xA1\xA8.mid", "\xE8\xA1\xA8_.mid"},
        {"dir.x\\\xE8\xA1\xA8", "dir.x\\\xE8\xA1\xA8_"},
        {"C:/Gr\xC3\xB6\xC3\x9F" "e.mid", "C:/Gr\xC3\xB6\xC3\x9F" "e_.mid"},
        {"\xF0\x9F\x8E\xB5\\x", "\xF0\x9F\x8E\xB5\\x_"},
    };
    // The same rule holds with backslashes, forward slashes and multi-byte UTF-8 names.
    for (const auto& [input, expected] : cases) {
        std::string output;
        ASSERT_TRUE(makeOutputPath(input, output)) << input;
        EXPECT_EQ(output, expected);
    }
    std::string output;
    // Ending in a backslash, the path names a folder, so no output name is made.
    EXPECT_FALSE(makeOutputPath("C:\\music\\", output));
}
#endif
