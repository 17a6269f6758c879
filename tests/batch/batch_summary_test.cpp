/*
 * Tests how a batch's tally turns into the one-line summary and the exit status: files converted
 * in full, partially and not at all are counted apart, bytes count only for files written, and the
 * worst result sets the status.
 */
#include "batch/batch_summary.h"

#include <gtest/gtest.h>

using namespace vorlanthe;

TEST(BatchSummary, CountsLineAndExitStatus) {
    struct Case {
        const char* name;
        std::vector<int> statuses;  // each file's, all with 1000 bytes in and, when written, 400 out
        std::size_t skipped;
        std::string line;
        int status;
    };
    const Case cases[] = {
        {"all in full", {0, 0}, 0, "batch: 2 in full, 0 partial, 0 failed, 0 skipped; 2000 bytes in, 800 out, 60.0% smaller; 1.50 s", 0},
        {"a partial one", {0, 1}, 3, "batch: 1 in full, 1 partial, 0 failed, 3 skipped; 2000 bytes in, 800 out, 60.0% smaller; 1.50 s", 1},
        {"a failed one counts no bytes", {1, 2, 0}, 0,
         "batch: 1 in full, 1 partial, 1 failed, 0 skipped; 2000 bytes in, 800 out, 60.0% smaller; 1.50 s", 2},
        {"nothing written", {2}, 0, "batch: 0 in full, 0 partial, 1 failed, 0 skipped; 0 bytes in, 0 out; 1.50 s", 2},
        {"only skipped", {}, 2, "batch: 0 in full, 0 partial, 0 failed, 2 skipped; 0 bytes in, 0 out; 1.50 s", 0},
    };
    for (const Case& c : cases) {
        BatchTally tally;
        tally.skipped = c.skipped;
        for (const int status : c.statuses) {
            RunReport report;
            report.bytesIn = 1000;
            // Status 2 stands for a file with nothing written, so its 1000 bytes in are not
            // counted and it has no output bytes; statuses 0 and 1 write 400.
            report.written = status != 2;
            report.bytesOut = report.written ? 400 : 0;
            countConverted(tally, static_cast<ExitStatus>(status), report);
        }
        // The percentage is 1 minus out over in: 800 of 2000 bytes gives 60.0% smaller; with no
        // bytes in the line leaves it out.
        EXPECT_EQ(summaryLine(tally, 1.5), c.line) << c.name;
        // Here 0 means all in full or only skipped, 1 a partial one, 2 a failure, and {1, 2, 0}
        // gives 2.
        EXPECT_EQ(exitCode(batchExitStatus(tally)), c.status) << c.name;
    }
}
