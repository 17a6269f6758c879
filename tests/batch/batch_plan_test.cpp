/*
 * Tests planBatch, which turns a list of named files and folders into one BatchFile per input,
 * each with an output path and a verdict. Folders are expanded into the MIDI files below them.
 * Outputs go beside each input with an underscore added, or, with an output folder, to the same
 * relative place below it. An output that clashes with an input or another output, an input that
 * cannot be read, or an output that cannot be written shows as a Fail or Skip verdict with a
 * problem text and the other path involved.
 */
#include "batch/batch_plan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "support/temp_dir.h"

using namespace vorlanthe;

namespace {

// These four bytes are not a whole MIDI file, yet the plans below still take such files as inputs,
// so contents play no part in the verdicts checked here.
const std::vector<std::uint8_t> kSomeBytes{'M', 'T', 'h', 'd'};

// hasOutDir follows whether outDir is empty, so the default empty string asks for outputs beside
// their inputs.
BatchSettings batchOf(std::vector<std::string> paths, const std::string& outDir = "") {
    BatchSettings settings;
    settings.paths = std::move(paths);
    settings.hasOutDir = !outDir.empty();
    settings.outDir = outDir;
    return settings;
}

// "input -> output: verdict problem other", with the folder's path as "DIR".
std::vector<std::string> described(const BatchPlan& plan, const std::string& folder) {
    // rfind(folder, 0) == 0 is a starts-with test; the temporary folder's path becomes "DIR" so
    // expected lines do not depend on where that folder was made.
    const auto shown = [&](std::string path) {
        if (path.rfind(folder, 0) == 0) path.replace(0, folder.size(), "DIR");
        return path;
    };
    std::vector<std::string> lines;
    for (const BatchFile& file : plan.files) {
        std::string line = shown(file.inputPath) + " -> " + shown(file.outputPath);
        // Fail and Skip lines carry the problem text followed by the path it concerns, so tests
        // compare the whole reason; a file to convert gets only "input -> output".
        if (file.verdict == BatchFile::Verdict::Fail) line += ": fail " + file.problem + shown(file.otherPath);
        if (file.verdict == BatchFile::Verdict::Skip) line += ": skip " + file.problem + shown(file.otherPath);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TEST(BatchPlan, OutputsBesideTheInputsOrMirroredBelowTheOutputFolder) {
    test::TempDir dir;
    // Folder "in" holds a.mid and sub/b.mid, and c.mid sits beside "in" at the top.
    for (const char* folder : {"in", "in/sub"}) ASSERT_TRUE(test::makeFolder(dir.file(folder)));
    for (const char* file : {"in/a.mid", "in/sub/b.mid", "c.mid"}) test::writeFile(dir.file(file), kSomeBytes);

    // missing.mid does not exist, yet it still gets a planned output and no verdict text: planning
    // does not fail a named input for being absent.
    const BatchPlan beside = planBatch(batchOf({dir.file("in"), dir.file("c.mid"), dir.file("missing.mid")}));
    EXPECT_EQ(described(beside, dir.path()),
              (std::vector<std::string>{"DIR/in/a.mid -> DIR/in/a_.mid", "DIR/in/sub/b.mid -> DIR/in/sub/b_.mid",
                                        "DIR/c.mid -> DIR/c_.mid", "DIR/missing.mid -> DIR/missing_.mid"}));

    // With an output folder, a folder's files keep their path below it ("sub/b.mid"), a file named
    // on its own goes straight into it, and no underscore is added.
    const BatchPlan mirrored = planBatch(batchOf({dir.file("in"), dir.file("c.mid")}, dir.file("out/new")));
    EXPECT_EQ(described(mirrored, dir.path()),
              (std::vector<std::string>{"DIR/in/a.mid -> DIR/out/new/a.mid", "DIR/in/sub/b.mid -> DIR/out/new/sub/b.mid",
                                        "DIR/c.mid -> DIR/out/new/c.mid"}));
    // The folder out/new/sub did not exist before planning; planBatch creates it.
    EXPECT_EQ(inspectPath(dir.file("out/new/sub")).kind, PathKind::Folder);  // made for the outputs
}

TEST(BatchPlan, NoOutputReplacesAnInputOrAnotherOutput) {
    test::TempDir dir;
    for (const char* folder : {"x", "y"}) ASSERT_TRUE(test::makeFolder(dir.file(folder)));
    for (const char* file : {"x/a.mid", "y/a.mid", "song.mid", "song_.mid"}) test::writeFile(dir.file(file), kSomeBytes);
    const std::string replaces = "fail not converted: its output would replace an input of this batch: ";
    const std::string sameOutput = "fail not converted: its output is that of ";

    // song_.mid named as an input: song.mid's output would replace it.
    EXPECT_EQ(described(planBatch(batchOf({dir.file("song_.mid"), dir.file("song.mid")})), dir.path()),
              (std::vector<std::string>{"DIR/song_.mid -> DIR/song__.mid",
                                        "DIR/song.mid -> DIR/song_.mid: " + replaces + "DIR/song_.mid"}));
    // Two inputs, one output; the same input by another spelling is converted once.
    EXPECT_EQ(described(planBatch(batchOf({dir.file("x/a.mid"), dir.file("y/a.mid"), dir.file("y/../x/./a.mid")},
                                          dir.file("out"))),
                        dir.path()),
              (std::vector<std::string>{"DIR/x/a.mid -> DIR/out/a.mid",
                                        "DIR/y/a.mid -> DIR/out/a.mid: " + sameOutput + "DIR/x/a.mid",
                                        "DIR/y/../x/./a.mid -> DIR/out/a.mid: skip skipped: the same file as DIR/x/a.mid"}));
    // The output folder is the inputs' own: every output would land on its input.
    EXPECT_EQ(described(planBatch(batchOf({dir.file("x")}, dir.file("x/.."  "/x"))), dir.path()),
              (std::vector<std::string>{"DIR/x/a.mid -> DIR/x/../x/a.mid: " + replaces + "DIR/x/a.mid"}));
    // An output that stands as another name (a hard link) of an input.
    test::writeFile(dir.file("other.mid"), kSomeBytes);
    // The hard link makes other_.mid the same file as x/a.mid under another name, so other.mid's
    // clash is found by file identity, not by comparing path strings.
    ASSERT_EQ(::link(dir.file("x/a.mid").c_str(), dir.file("other_.mid").c_str()), 0);
    EXPECT_EQ(described(planBatch(batchOf({dir.file("x/a.mid"), dir.file("other.mid")})), dir.path()),
              (std::vector<std::string>{"DIR/x/a.mid -> DIR/x/a_.mid",
                                        "DIR/other.mid -> DIR/other_.mid: " + replaces + "DIR/x/a.mid"}));
}

// A FIFO is not a regular file, so the input side fails; the output folder would lie below a plain
// file, so making it fails with the system's text for ENOTDIR, on the output side.
TEST(BatchPlan, WhatCannotBeReadOrWrittenFailsInItsTurn) {
    test::TempDir dir;
    test::writeFile(dir.file("a.mid"), kSomeBytes);
    test::writeFile(dir.file("blocker"), kSomeBytes);
    ASSERT_EQ(::mkfifo(dir.file("pipe.mid").c_str(), 0600), 0);
    const BatchPlan plan = planBatch(batchOf({dir.file("pipe.mid"), dir.file("a.mid")}, dir.file("blocker/out")));
    // Both inputs stay in the plan in their order, each with its own failure, instead of planning
    // stopping at the first.
    ASSERT_EQ(plan.files.size(), 2u);
    EXPECT_EQ(plan.files[0].verdict, BatchFile::Verdict::Fail);
    EXPECT_EQ(plan.files[0].side, FileSide::Input);
    EXPECT_EQ(plan.files[0].reason, "not a regular file");
    EXPECT_EQ(plan.files[1].verdict, BatchFile::Verdict::Fail);
    EXPECT_EQ(plan.files[1].side, FileSide::Output);
    EXPECT_EQ(plan.files[1].reason, "Not a directory");
}
