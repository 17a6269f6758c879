/*
 * Runs the converter end to end through runVorlanthe and convertFile on files written into fresh
 * temporary folders, and compares the captured console text, the exit status and the output
 * written beside the input. The output name is the input's with an underscore before ".mid".
 * Helpers write the song, run the program and swap the folder's path for "DIR/", so expected text
 * does not depend on where the folder was made. Cases cover usage errors, each exit status,
 * injected memory and write faults, the --report summary, --max-shift and quiet mode. Outside
 * Windows, they also check that a named pipe is read only once. One test turns quiet output on
 * directly with setQuietConsole and off again before checking that a later run speaks normally.
 */
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#endif

#include "cli/program.h"
#include "convert/convert_file.h"
#include "platform/file_output.h"
#include "support/console_capture.h"
#include "support/smf_bytes.h"
#include "support/temp_dir.h"

using namespace vorlanthe;
using test::Bytes;
using test::hex;
using test::operator+;

namespace {

// A format 0 file, division 480: track name Piano, tempo, program change, one
// note of a quarter note, end of track.
const Bytes kPianoSong = hex(
    "4D 54 68 64 00 00 00 06 00 00 00 01 01 E0"
    "4D 54 72 6B 00 00 00 20"
    "00 FF 03 05 'Piano' 00 FF 51 03 07 A1 20 00 C0 00 00 90 3C 64 83 60 80 3C 40 00 FF 2F 00");

// The outcome of one run, kept after its folder is deleted: the exit status and the console text.
struct RunResult {
    ExitStatus status;
    std::string console;  // with the folder's path shown as "DIR"
};

// Replaces every occurrence and resumes the search just after the inserted text, so a replacement
// that contains the searched text is not matched again. For example, "a" to "aa" in "a" gives "aa"
// and stops, where resuming at the start of the replacement would loop forever.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A whole run on the file as song.mid in a fresh folder, the options before it.
RunResult runOn(const Bytes& file, std::vector<std::string> arguments) {
    // The folder lives only for this call, so the output file is gone on return and only the
    // status and console text are kept.
    test::TempDir dir;
    test::writeFile(dir.file("song.mid"), file);
    arguments.push_back(dir.file("song.mid"));
    test::ConsoleCapture console;
    const ExitStatus status = runVorlanthe(arguments);
    // dir.file("") is the folder's own prefix of every file name in it; replacing it with "DIR/"
    // keeps the expected console text fixed.
    return {status, replaceAll(console.text(), dir.file(""), "DIR/")};
}

}  // namespace

TEST(Pipeline, WholeRunOfAFormat0File) {
    test::TempDir dir;
    const std::string input = dir.file("song.mid");
    test::writeFile(input, kPianoSong);
    test::ConsoleCapture console;
    // A single path with no options is the plain run: banner, header details, track name, progress
    // line and "done.".
    EXPECT_EQ(runVorlanthe({input}), ExitStatus::Success);
    EXPECT_EQ(console.text(),
              "Vorlanthe v1.3\n"
              "; Main Header Size 6 byte.\n"
              "; midi format 0\n"
              "; track count 1\n"
              "; Time base   480\n"
              "; Track 0\tTrack Data Size 32 byte.\n"
              "曲名/トラック名:\"Piano\"\n"
              "変換中\n"
              "done.\n");
    Bytes output;
    // ASSERT stops the test here if no output was written, since comparing its bytes would mean
    // nothing.
    ASSERT_TRUE(test::readFile(dir.file("song_.mid"), output));
    // Both sides go through toHex, so a mismatch prints as readable hex text rather than raw byte
    // vectors.
    EXPECT_EQ(test::toHex(output),
              test::toHex(hex("4D 54 68 64 00 00 00 06 00 01 00 02 00 18"
                              "4D 54 72 6B 00 00 00 14 00 FF 03 05 50 69 61 6E 6F 00 FF 51 03 07 A1 20 18 FF 2F 00"
                              "4D 54 72 6B 00 00 00 0E 00 C0 00 00 90 3C 64 18 3C 00 00 FF 2F 00")));
}

TEST(Pipeline, UsageWithoutPath) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"/T48"}, std::vector<std::string>{"/song.mid"}}) {
        // A fresh capture for each case, so each expected text holds only that run's output.
        test::ConsoleCapture console;
        EXPECT_EQ(runVorlanthe(arguments), ExitStatus::Usage);
        EXPECT_EQ(console.text(), "Vorlanthe v1.3\nmidiファイルを指定して！\nVorlanthe FilePath(\"*.mid\")\n");
    }
}

TEST(Pipeline, ExitStatusTellsWhatWasWritten) {
    test::TempDir dir;
    {
        // Nothing could be read: no output, and an earlier output stays.
        test::writeFile(dir.file("gone_.mid"), hex("'keep'"));
        test::ConsoleCapture console;
        EXPECT_EQ(runVorlanthe({dir.file("gone.mid")}), ExitStatus::NoOutput);
        // Even when the input cannot be opened, the progress line and "done." are printed; only
        // the output is skipped.
        EXPECT_EQ(console.text(), "Vorlanthe v1.3\nFile Openできなかった\n変換中\ndone.\n");
        Bytes kept;
        ASSERT_TRUE(test::readFile(dir.file("gone_.mid"), kept));
        EXPECT_EQ(kept, hex("'keep'"));
    }
    {
        // Damaged after its first track: what was read is written, status 1.
        Bytes damaged = test::smfFile(1, 96, {hex("00 90 3C 64 60 3C 00 00 FF 2F 00")});
        // In a standard MIDI header, byte 11 is the low byte of the track count. The file
        // therefore announces two tracks but holds one, and reading fails at the second track
        // header while the first track is still written, giving Partial.
        damaged[11] = 2;  // announces a second track that is not there
        test::writeFile(dir.file("cut.mid"), damaged);
        test::ConsoleCapture console;
        EXPECT_EQ(runVorlanthe({dir.file("cut.mid")}), ExitStatus::Partial);
        // Only a substring is checked, since the earlier lines depend on the first track's
        // details.
        EXPECT_NE(console.text().find("; Track 1\tTrack Header 読み込みでエラー\n変換中\ndone.\n"), std::string::npos);
        Bytes written;
        EXPECT_TRUE(test::readFile(dir.file("cut_.mid"), written));
    }
    {
        // The empty path has no output name.
        test::ConsoleCapture console;
        // An empty path both fails to open and has no output name to derive, and both messages
        // appear in that order.
        EXPECT_EQ(runVorlanthe({""}), ExitStatus::NoOutput);
        EXPECT_EQ(console.text(),
                  "Vorlanthe v1.3\nFile Openできなかった\n変換中\n出力ファイル名を作れない\ndone.\n");
    }
    {
        // A folder where the output should go.
        test::writeFile(dir.file("ok.mid"), kPianoSong);
        // A folder under the output name makes opening the output fail after the conversion has
        // run.
        ASSERT_TRUE(test::makeFolder(dir.file("ok_.mid")));
        test::ConsoleCapture console;
        EXPECT_EQ(runVorlanthe({dir.file("ok.mid")}), ExitStatus::NoOutput);
        EXPECT_NE(console.text().find("変換中\nFile Openできなかった\ndone.\n"), std::string::npos);
    }
}

TEST(Pipeline, OutOfMemoryWhileWritingLeavesTheEarlierOutputAlone) {
    test::TempDir dir;
    test::writeFile(dir.file("song.mid"), kPianoSong);
    test::writeFile(dir.file("song_.mid"), hex("'earlier'"));
    // The fault fires at each of the first four write-time allocation counts in turn. Every one
    // must end with no output, the message at the very end of the console, the earlier output
    // untouched and no extra file in the folder.
    for (int failing = 1; failing <= 4; ++failing) {
        test::ConsoleCapture console;
        // convertFile is called directly so the plan's fault settings can be changed before the
        // run.
        RunPlan plan = planRun(ConvertSettings{}, RunShape::SingleFile);
        plan.outputFaults.outOfMemoryAtWrite = failing;
        RunReport report;
        EXPECT_EQ(convertFile(plan, dir.file("song.mid"), dir.file("song_.mid"), report), ExitStatus::NoOutput)
            << failing;
        const std::string tail = "変換中\nout of memory: no output written\ndone.\n";
        // Guards the substr below, which would throw on a console shorter than the tail.
        ASSERT_GE(console.text().size(), tail.size());
        EXPECT_EQ(console.text().substr(console.text().size() - tail.size()), tail) << failing;
        Bytes kept;
        ASSERT_TRUE(test::readFile(dir.file("song_.mid"), kept));
        EXPECT_EQ(kept, hex("'earlier'"));
        EXPECT_EQ(dir.entries(), (std::vector<std::string>{"song.mid", "song_.mid"}));  // no temporary file
    }
}

TEST(Pipeline, ReportAfterTheFile) {
    const Bytes offGrid = test::smfFile(0, 480, {hex("00 FF 51 03 07 A1 20 00 FF 01 01 'a' 00 90 3C 64 83 56 80 3C 40"
                                                     "00 FF 2F 00")});
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> options;
        std::string report;
    };
    // Each case lists the whole report block; the loop only checks that this block ends the
    // console, just before "done.".
    const Case cases[] = {
        {"on the grid", kPianoSong, {"--report"},
         "report: 54 bytes in, 64 out, 18.5% larger\n"
         "report: division 480 -> 24, largest shift 0.000 ms\n"
         "report: removed 0 text, 0 signature, 0 system-exclusive, 0 other meta, 0 repeated tempo, 0 silent-channel, "
         "0 redundant events; 0 tracks\n"},
        // 470/480 of a beat becomes 23/24: 10.417 ms earlier.
        {"off the grid", offGrid, {"/M15", "--report"},
         "report: 47 bytes in, 52 out, 10.6% larger\n"
         "report: division 480 -> 24, largest shift 10.417 ms\n"
         "report: removed 1 text, 0 signature, 0 system-exclusive, 0 other meta, 0 repeated tempo, 0 silent-channel, "
         "0 redundant events; 0 tracks\n"},
        {"time code", test::smfFile(1, 0xE728, {hex("00 90 3C 64 10 80 3C 40 00 FF 2F 00")}), {"--report"},
         "report: 34 bytes in, 33 out, 2.9% smaller\n"
         "report: division 59176 kept (time code or zero): timing unchanged\n"
         "report: removed 0 text, 0 signature, 0 system-exclusive, 0 other meta, 0 repeated tempo, 0 silent-channel, "
         "0 redundant events; 0 tracks\n"},
        {"no output", hex("'MThd' 00 00 00 06 00 01 00 01 00 60"), {"--report"},
         "report: 14 bytes in, no output\n"
         "report: division 96 -> 24, largest shift 0.000 ms\n"
         "report: removed 0 text, 0 signature, 0 system-exclusive, 0 other meta, 0 repeated tempo, 0 silent-channel, "
         "0 redundant events; 0 tracks\n"},
    };
    // runOn makes and deletes its own folder, so the cases never see each other's outputs.
    for (const Case& c : cases) {
        const std::string console = runOn(c.file, c.options).console;
        const std::string tail = c.report + "done.\n";
        ASSERT_GE(console.size(), tail.size()) << c.name;
        EXPECT_EQ(console.substr(console.size() - tail.size()), tail) << c.name;
    }
    // Without --report nothing of it shows.
    test::TempDir dir;
    test::writeFile(dir.file("song.mid"), kPianoSong);
    test::ConsoleCapture console;
    // The status is not checked here; only the absence of report lines matters.
    runVorlanthe({dir.file("song.mid")});
    EXPECT_EQ(console.text().find("report:"), std::string::npos);
}

TEST(Pipeline, MaxShiftChoosesTheDivision) {
    // Notes on eighths of a beat at 480: exact at 2, within 200 ms at 1.
    const Bytes eighths = test::smfFile(0, 480, {hex("00 90 3C 64 81 70 80 3C 40 00 FF 2F 00")});
    struct Case {
        std::vector<std::string> options;
        std::string timing;
    };
    // With a limit of 0 ms the division is 2, the exact one from the comment above. Allowing 300
    // ms admits division 1 and its 250 ms shift, even with /T96 given. Without --max-shift, /T96
    // sets the division as asked.
    const Case cases[] = {
        {{"--max-shift", "0", "--report"}, "report: division 480 -> 2, largest shift 0.000 ms\n"},
        {{"--max-shift=300", "--report", "/T96"}, "report: division 480 -> 1, largest shift 250.000 ms\n"},
        {{"--report", "/T96"}, "report: division 480 -> 96, largest shift 0.000 ms\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = runOn(eighths, c.options);
        EXPECT_EQ(result.status, ExitStatus::Success);
        // The whole console is printed on a mismatch to show which division was chosen instead.
        EXPECT_NE(result.console.find(c.timing), std::string::npos) << result.console;
    }
}

TEST(Pipeline, AnUnreadableMaxShiftConvertsNothing) {
    test::TempDir dir;
    test::writeFile(dir.file("song.mid"), kPianoSong);
    test::ConsoleCapture console;
    // A bad value stops the run before any file is touched; the folder listing below shows that no
    // output was created.
    EXPECT_EQ(runVorlanthe({"--max-shift", "x", dir.file("song.mid")}), ExitStatus::Usage);
    EXPECT_EQ(console.text(), "Vorlanthe v1.3\n--max-shift needs a number of milliseconds, 0 or more: \"x\"\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"song.mid"});
}

TEST(Pipeline, QuietKeepsOnlyWarningsFailuresAndWhatWasAskedFor) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<std::string> options;
        ExitStatus status;
        std::string console;
    };
    // Each quiet case expects the whole console text, so the banner must be absent too.
    const Case cases[] = {
        {"a good file says nothing", kPianoSong, {"--quiet"}, ExitStatus::Success, ""},
        {"-q as well", kPianoSong, {"-q"}, ExitStatus::Success, ""},
        // Each warning or failure is followed by a line naming the file.
        {"a damaged file says what failed", test::smfFile(0, 96, {hex("00 90 3C 64 00 90 3C")}), {"-q"}, ExitStatus::Partial,
         "読み込みエラー、midiファイル壊れてませんか？\n  input: DIR/song.mid\n"},
        {"a warning stays", test::smfFile(1, 96, {hex("3C 00 90 3C 64")}), {"--quiet"}, ExitStatus::Success,
         "警告:MIDIフォーマット異常 Status(0)処理強行\n  input: DIR/song.mid\n"},
        {"no MIDI file", hex("'RIFF' 00 00 00 00"), {"--quiet"}, ExitStatus::NoOutput,
         "File Header チャンク'MThd'を認識できない、これ midiファイルじゃないよ\n  input: DIR/song.mid\n"},
        {"a report asked for stays", kPianoSong, {"--report", "-q"}, ExitStatus::Success,
         "report: 54 bytes in, 64 out, 18.5% larger\n"
         "report: division 480 -> 24, largest shift 0.000 ms\n"
         "report: removed 0 text, 0 signature, 0 system-exclusive, 0 other meta, 0 repeated tempo, 0 silent-channel, "
         "0 redundant events; 0 tracks\n"},
    };
    for (const Case& c : cases) {
        const RunResult result = runOn(c.file, c.options);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.console, c.console) << c.name;
    }
    // One capture serves the rest of the test and is cleared between checks.
    test::ConsoleCapture console;
    // With the system's reason where there is one, and which side failed.
    {
        test::TempDir dir;
        // In quiet mode the missing input's line carries the system's error text after the path.
        EXPECT_EQ(runVorlanthe({"-q", dir.file("missing.mid")}), ExitStatus::NoOutput);
        EXPECT_EQ(replaceAll(console.text(), dir.file(""), "DIR/"),
                  "File Openできなかった\n  input: DIR/missing.mid: No such file or directory\n");
        console.clear();
        test::writeFile(dir.file("song.mid"), kPianoSong);
        // The quiet run's file, as the program names it.
        ConvertSettings quiet;
        quiet.quiet = true;
        RunPlan plan = planRun(quiet, RunShape::SingleFile);
        // The first output write fails, and the expected line shows the failure reported against
        // the output side with the system's text.
        plan.outputFaults.failingWrite = 1;
        FileContext context{dir.file("song.mid"), dir.file("song_.mid"), {}};
        const FileContextScope named(&context);
        setQuietConsole(true);
        RunReport report;
        EXPECT_EQ(convertFile(plan, dir.file("song.mid"), dir.file("song_.mid"), report), ExitStatus::NoOutput);
        // Turned off right after the call, so the runs below start with normal output.
        setQuietConsole(false);
        EXPECT_EQ(replaceAll(console.text(), dir.file(""), "DIR/"),
                  "File Header 出力でエラー\n  output: DIR/song_.mid: No space left on device\n");
        console.clear();
    }
    // Quiet mode still shows the usage error, but without the banner.
    EXPECT_EQ(runVorlanthe({"-q"}), ExitStatus::Usage);
    EXPECT_EQ(console.text(), "midiファイルを指定して！\nVorlanthe FilePath(\"*.mid\")\n");
    // The next run without it speaks again.
    test::TempDir dir;
    test::writeFile(dir.file("song.mid"), kPianoSong);
    console.clear();
    runVorlanthe({dir.file("song.mid")});
    // rfind at position 0 tests whether the console starts with the banner.
    EXPECT_EQ(console.text().rfind("Vorlanthe v1.3\n", 0), 0u);
}

#ifndef _WIN32
// A pipe given by name (a FIFO, a shell's <(...)) gives its bytes once: --verify,
// --plot and --never-larger take them again from what the first reading kept. A
// run that opened the pipe again would wait for a writer that never comes, or get
// nothing (--verify failed, --never-larger wrote an empty file).
TEST(Pipeline, AnInputPipeIsReadOnce) {
    // Already as small as it gets: --never-larger gives the input's own bytes.
    const Bytes smallest = test::smfFile(0, 96, {hex("00 90 3C 64 01 3C 00 00 FF 2F 00")});
    // The word PLOT in an option list is replaced below by an .svg path inside that run's folder.
    const std::vector<std::pair<Bytes, std::vector<std::string>>> runs = {
        {kPianoSong, {"-q", "--verify", "--plot", "PLOT"}},
        {smallest, {"-q", "--never-larger"}},
    };
    for (const auto& [file, options] : runs) {
        SCOPED_TRACE(options.back());
        test::TempDir dir;
        const std::string pipe = dir.file("song.mid");
        // mkfifo makes a named pipe where the input file would be; it holds no bytes until a
        // writer opens it.
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        std::atomic<bool> finished{false};
        // The bytes are copied into the thread, so it keeps its own data while the loop goes on.
        std::thread writer([&, bytes = file] {
            // This open blocks until the program opens the pipe for reading.
            const int fd = ::open(pipe.c_str(), O_WRONLY);
            if (fd < 0) return;
            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
            ::close(fd);
            // A reader that opens the pipe again is let go with nothing, as from a
            // shell's pipe, rather than kept waiting.
            while (!finished) {
                // A nonblocking open for writing succeeds only while a reader has the pipe open,
                // and closing it at once gives that reader end of file. A second opening by the
                // program therefore returns empty instead of hanging. With no reader the open
                // fails and the loop just sleeps.
                const int again = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                if (again >= 0) ::close(again);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        std::vector<std::string> arguments = options;
        for (std::string& argument : arguments) {
            if (argument == "PLOT") argument = dir.file("song.svg");
        }
        arguments.push_back(pipe);
        test::ConsoleCapture console;
        const ExitStatus status = runVorlanthe(arguments);
        // Set only after the run returns, so the writer keeps releasing any reopening until then;
        // join waits for the writer to notice.
        finished = true;
        writer.join();
        EXPECT_EQ(status, ExitStatus::Success) << console.text();
        // What the same bytes in a file give.
        test::TempDir plain;
        test::writeFile(plain.file("song.mid"), file);
        std::vector<std::string> again = options;
        for (std::string& argument : again) {
            if (argument == "PLOT") argument = plain.file("song.svg");
        }
        again.push_back(plain.file("song.mid"));
        EXPECT_EQ(runVorlanthe(again), ExitStatus::Success);
        std::vector<std::uint8_t> fromPipe;
        std::vector<std::uint8_t> fromFile;
        EXPECT_TRUE(test::readFile(dir.file("song_.mid"), fromPipe));
        ASSERT_TRUE(test::readFile(plain.file("song_.mid"), fromFile));
        // Equal outputs show that the pipe's single reading fed every step that needed the bytes.
        EXPECT_EQ(fromPipe, fromFile);
    }
}
#endif
