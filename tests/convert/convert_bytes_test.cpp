// The in-memory entry gives what the program gives on the same file: output
// bytes, exit status and console text (after the banner), on any thread, on
// several threads at once, whatever the process's own console is.
#include "convert/convert_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/mman.h>
#endif

#include "cli/options.h"
#include "cli/program.h"
#include "messages/shared_messages.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"
#include "support/temp_dir.h"
#include "worst_shapes.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;
using test::operator+;

namespace {

// One conversion to run both ways: a name for failure messages, the input bytes, the command-line
// options and the console encoding to capture in.
struct Case {
    std::string name;
    Bytes file;
    std::vector<std::string> options;
    ConsoleEncoding encoding = ConsoleEncoding::Utf8;
};

// What a run produced; the defaults describe a run that wrote nothing.
struct Outcome {
    ExitStatus status = ExitStatus::NoOutput;
    bool written = false;
    Bytes output;
    std::string console;
};

// Lets the threaded test compare a whole result with the single-threaded one in one step.
bool operator==(const Outcome& a, const Outcome& b) {
    return a.status == b.status && a.written == b.written && a.output == b.output && a.console == b.console;
}

std::vector<Case> cases() {
    // Text events in code page 932 and in UTF-8, a sequencer-specific event and
    // a note-off: every pass and the console's text conversion have work.
    const Bytes rich = test::smfFile(
        1, 480,
        {hex("00 FF 03 04 83 73 83 41 00 FF 51 03 07 A1 20 00 FF 2F 00"),
         hex("00 C0 05 00 FF 01 06 E6 AD 8C E8 A9 9E 00 FF 7F 02 00 01 00 90 3C 64 83 60 80 3C 40 00 B0 07 64"
             "00 B0 07 64 00 FF 2F 00")});
    const Bytes format0 = test::smfFile(0, 96, {hex("00 C0 00 00 90 3C 64 00 91 40 64 60 3C 00 00 41 40 00 00 FF 2F 00")});
    // cut drops the last 6 bytes, ending the track early; cutInHeader keeps 10 bytes, fewer than
    // the 14 that a standard MIDI header chunk takes.
    const Bytes cut(format0.begin(), format0.end() - 6);
    const Bytes cutInHeader(format0.begin(), format0.begin() + 10);
    std::vector<Case> all;
    const std::vector<std::vector<std::string>> optionSets = {
        {}, {"-q"}, {"/F0", "/M0"}, {"/F1", "/T480", "--report"}, {"--drop-redundant", "--report", "-q"},
        {"--max-shift", "5", "--report"}};
    // Each of the six option sets is paired with each of the four files, giving 24 cases before
    // the extras below.
    for (const auto& options : optionSets) {
        all.push_back({"rich", rich, options});
        all.push_back({"format 0", format0, options});
        all.push_back({"cut short", cut, options});
        all.push_back({"cut in its header", cutInHeader, options});
    }
    all.push_back({"not a MIDI file", hex("'RIFF' 00 00 00 00"), {"-q"}});
    all.push_back({"empty", {}, {}});
    all.push_back({"rich, code page 932", rich, {"--report"}, ConsoleEncoding::Cp932});
    all.push_back({"rich, quiet, code page 932", cut, {"-q"}, ConsoleEncoding::Cp932});
    for (const shapes::Shape& shape : shapes::worstShapes()) {
        std::vector<std::string> options;
        // A shape carries at most one option, and an empty one adds nothing to the arguments.
        for (const std::string& option : {std::string(shape.options)}) {
            if (!option.empty()) options.push_back(option);
        }
        all.push_back({shape.name, shapes::buildShape(shape.name, 20000), options});
    }
    return all;
}

// The program on the file as song.mid in a fresh folder, its banner left out.
Outcome programRun(const Case& c, const test::TempDir& dir) {
    test::writeFile(dir.file("song.mid"), c.file);
    // The folder is reused across cases, so the earlier output is removed first. Otherwise a run
    // that writes nothing would read the stale file as written.
    std::remove(dir.file("song_.mid").c_str());
    std::vector<std::string> arguments = c.options;
    arguments.push_back(dir.file("song.mid"));
    Outcome outcome;
    // The capture uses the case's encoding, so the text conversion matches what bytesRun asks for.
    test::ConsoleCapture console(c.encoding);
    outcome.status = runVorlanthe(arguments);
    outcome.written = test::readFile(dir.file("song_.mid"), outcome.output);
    outcome.console = console.text();
    const std::string banner = std::string(shared_messages::kBanner) + "\n";
    // rfind at position 0 tests for the banner as a prefix, and it is cut only then, so a quiet
    // run's console is kept whole.
    if (outcome.console.rfind(banner, 0) == 0) outcome.console.erase(0, banner.size());
    return outcome;
}

Outcome bytesRun(const Case& c, const test::TempDir& dir) {
    std::vector<std::string> arguments = c.options;
    arguments.push_back(dir.file("song.mid"));
    // The names are given so that messages naming the input or output read as in the program run;
    // bytesRun itself only passes the names and writes no file.
    BytesConsole console;
    console.encoding = c.encoding;
    console.inputName = dir.file("song.mid");
    console.outputName = dir.file("song_.mid");
    // readArguments parses the same list the program gets, so both sides use the same settings.
    const ConvertedBytes converted = convertBytes(c.file.data(), c.file.size(), readArguments(arguments), console);
    return {converted.status, converted.report.written, converted.output, converted.console};
}

}  // namespace

TEST(ConvertBytes, GivesWhatTheProgramGivesOnTheSameFile) {
    test::TempDir dir;
    for (const Case& c : cases()) {
        const Outcome program = programRun(c, dir);
        const Outcome bytes = bytesRun(c, dir);
        EXPECT_EQ(exitCode(bytes.status), exitCode(program.status)) << c.name;
        EXPECT_EQ(bytes.written, program.written) << c.name;
        // EXPECT_TRUE keeps gtest from printing both byte vectors when they differ, which would be
        // long for the worst shapes.
        EXPECT_TRUE(bytes.output == program.output) << c.name;
        EXPECT_EQ(bytes.console, program.console) << c.name;
    }
}

TEST(ConvertBytes, TheReportsFiguresComeWithTheBytes) {
    const Bytes format0 = test::smfFile(0, 480, {hex("00 90 3C 64 83 60 80 3C 40 00 FF 2F 00")});
    ConvertSettings settings;
    settings.targetDivision = 96;
    // This overload takes settings and no console; the report's figures must agree with the input
    // and output sizes and with the divisions.
    const ConvertedBytes converted = convertBytes(format0.data(), format0.size(), settings);
    EXPECT_EQ(converted.status, ExitStatus::Success);
    EXPECT_TRUE(converted.report.written);
    EXPECT_EQ(converted.report.bytesIn, format0.size());
    EXPECT_EQ(converted.report.bytesOut, converted.output.size());
    EXPECT_EQ(converted.report.divisionBefore, 480);
    EXPECT_EQ(converted.report.divisionAfter, 96);
}

TEST(ConvertBytes, TwoThreadsAtOnceGiveWhatOneGives) {
    // The process's console is another encoding and has a sink of its own: the
    // entry reads neither, and prints nothing there.
    test::ConsoleCapture processConsole(ConsoleEncoding::EightBit);
    test::TempDir dir;
    const std::vector<Case> all = cases();
    std::vector<Outcome> expected;
    // The expected results come from one thread, before the two threads start.
    for (const Case& c : all) expected.push_back(bytesRun(c, dir));
    // Each thread runs every case twice; once a case differs, && skips its later runs and the flag
    // stays false.
    const auto convertAll = [&](std::vector<bool>& same) {
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < all.size(); ++i) same[i] = same[i] && bytesRun(all[i], dir) == expected[i];
        }
    };
    // Separate vectors for each thread, since elements of one vector<bool> share storage and
    // writing them from two threads would race.
    std::vector<bool> first(all.size(), true);
    std::vector<bool> second(all.size(), true);
    std::thread other([&] { convertAll(second); });
    convertAll(first);
    other.join();
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_TRUE(first[i]) << all[i].name;
        EXPECT_TRUE(second[i]) << all[i].name;
    }
    EXPECT_EQ(processConsole.text(), "");
}

#ifndef _WIN32
TEST(ConvertBytes, BytesBeyondWhatAFileMayHoldAreRefusedAsSuchAFileIs) {
    // A file longer than 2 GiB - 1 is refused when opened, unread; bytes in
    // memory as long are refused the same way, not decoded with positions the
    // decoder cannot hold. A valid file at their start, and only its page touched.
    const Bytes format0 = test::smfFile(0, 96, {hex("00 90 3C 64 60 80 3C 40 00 FF 2F 00")});
    // 0x80000000 bytes is 2 GiB, one byte past the largest size the comment above allows a file.
    const std::size_t size = std::size_t{0x80000000};
    // An anonymous MAP_NORESERVE mapping reserves address space only; pages left untouched take no
    // memory and read as zero.
    void* region = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    std::memcpy(region, format0.data(), format0.size());
    const ConvertedBytes converted = convertBytes(static_cast<const std::uint8_t*>(region), size, ConvertSettings{});
    ::munmap(region, size);
    EXPECT_EQ(converted.status, ExitStatus::NoOutput);
    EXPECT_FALSE(converted.report.written);
    EXPECT_TRUE(converted.output.empty());
    EXPECT_NE(converted.console.find(shared_messages::kOpenFailed), std::string::npos) << converted.console;
    // No header line in the console shows that the bytes were refused before decoding, rather than
    // decoded and then failing.
    EXPECT_EQ(converted.console.find("; midi format"), std::string::npos) << converted.console;
}
#endif
