#pragma once
// One line on a terminal that a long quiet batch rewrites in place: files done
// of all, percent, bytes read, files a second and the time left. Erased before
// any other line goes out and at the end, so that only the run's own lines stay.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlanthe {

class ProgressLine {
public:
    // Shows nothing unless shown (a quiet batch on a terminal).
    ProgressLine(bool shown, std::size_t total);

    // A file is done, with this many bytes read.
    void fileDone(std::uint64_t bytesIn);
    // Takes the line off the terminal, before another line is written.
    void erase();
    // Puts it back, when it is due (at most ten times a second, and at the end).
    void draw();

private:
    bool shown_;
    std::size_t total_;
    std::size_t done_ = 0;
    std::uint64_t bytes_ = 0;
    std::size_t width_ = 0;  // of the line on the terminal now; 0 when none
    std::chrono::steady_clock::time_point started_;
    std::chrono::steady_clock::time_point drawn_;
};

// "12.3 MB", "850 KB", "512 bytes"
std::string shownBytes(std::uint64_t bytes);
// "1:05:03", "3:07"
std::string shownDuration(double seconds);

}  // namespace vorlanthe
