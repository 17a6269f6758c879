/*
 * Counts finished files and bytes read, and shows them as one line rewritten in place on the
 * console. fileDone only updates the counts; draw builds the text from them and from the time
 * since construction, then writes it after a carriage return; erase blanks it before other output.
 * width_ ties erase and draw together: it holds the widest line written since the last erase, so a
 * shorter line is padded over the tail of a longer one, and erase knows how many columns to clear.
 */
#include "batch/progress_line.h"

#include <cmath>
#include <cstdio>

#include "platform/console.h"

namespace vorlanthe {

namespace {

std::string decimal(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

}  // namespace

std::string shownBytes(std::uint64_t bytes) {
    // Units step by 1000, not 1024, and KB truncates: 999 gives "999 bytes", 850999 gives "850
    // KB", 12345678 gives "12.3 MB".
    if (bytes < 1000) return std::to_string(bytes) + " bytes";
    if (bytes < 1000 * 1000) return std::to_string(bytes / 1000) + " KB";
    if (bytes < 1000ull * 1000 * 1000) return decimal(static_cast<double>(bytes) / 1e6) + " MB";
    return decimal(static_cast<double>(bytes) / 1e9) + " GB";
}

std::string shownDuration(double seconds) {
    // Negative seconds count as 0, and the rest is rounded to whole seconds: 3783.4 gives 1 hour,
    // 3 minutes and 3 seconds, "1:03:03". Minutes get a leading zero only when hours are shown.
    const auto whole = static_cast<long long>(std::llround(seconds < 0 ? 0 : seconds));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    std::string text;
    if (hours > 0) text = std::to_string(hours) + ":" + (minutes < 10 ? "0" : "");
    text += std::to_string(minutes) + ":" + (rest < 10 ? "0" : "") + std::to_string(rest);
    return text;
}

ProgressLine::ProgressLine(bool shown, std::size_t total)
    : shown_(shown && total > 0), total_(total), started_(std::chrono::steady_clock::now()) {}

void ProgressLine::fileDone(std::uint64_t bytesIn) {
    ++done_;
    bytes_ += bytesIn;
}

void ProgressLine::erase() {
    if (width_ == 0) return;
    writeConsoleBytes("\r" + std::string(width_, ' ') + "\r");
    width_ = 0;
}

void ProgressLine::draw() {
    if (!shown_) return;
    const auto now = std::chrono::steady_clock::now();
    // A redraw within 100 ms of the last one is skipped, unless nothing is on screen or every file
    // is done, so the final count is always drawn.
    if (width_ != 0 && done_ < total_ && now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double rate = seconds > 0 ? static_cast<double>(done_) / seconds : 0;
    // shown_ requires total_ above 0, so the percent never divides by zero here.
    std::string line = "[" + std::to_string(done_) + "/" + std::to_string(total_) + "] " +
                       std::to_string(done_ * 100 / total_) + "%, " + shownBytes(bytes_) + ", " +
                       decimal(rate) + " files/s";
    // The time left is the remaining file count divided by the average rate so far: with 40 of 100
    // files done in 20 s, the rate is 2 files/s and 30 s are left.
    if (rate > 0 && done_ < total_) line += ", " + shownDuration(static_cast<double>(total_ - done_) / rate) + " left";
    const std::size_t width = line.size();
    if (width < width_) line += std::string(width_ - width, ' ');
    writeConsoleBytes("\r" + line);
    width_ = width < width_ ? width_ : width;
}

}  // namespace vorlanthe
