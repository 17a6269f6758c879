/*
 * Draws a PianoRoll as one SVG document in a string. frameOf fixes the time span, key range and
 * row height. Then the title, axes, faint input bars, inset output bars, move circles, tempo line
 * and legend are appended in that order, so later elements paint over earlier ones. Bars and marks
 * are coarsened again here, in pixels, on top of any merging RollBuilder did, which bounds the
 * document's size. Numbers are written with at most one decimal, and the name is escaped as XML
 * text.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "piano_roll/piano_roll.h"

namespace vorlanthe {

namespace {

constexpr double kWidth = 1200;
constexpr double kLeft = 52;
constexpr double kRight = 16;
constexpr double kTop = 64;
constexpr double kTempoHeight = 56;
constexpr double kAxisHeight = 22;
constexpr double kBottom = 34;
// Pixels across for time: 1200 - 52 - 16 = 1132.
constexpr double kPlotWidth = kWidth - kLeft - kRight;
// One bar a note up to this many a side; past it, bars of a row that meet are merged.
constexpr std::size_t kMaxBars = 6000;
// Most circles drawn for moved times; drawMoves coarsens its grid to stay under it.
constexpr std::size_t kMaxMarks = 3000;

// Fill colour of each MIDI channel, indexed by channel 0 to 15.
const std::array<const char*, 16> kChannelColours = {
    "#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd", "#8c564b", "#e377c2", "#7f7f7f",
    "#bcbd22", "#17becf", "#393b79", "#637939", "#8c6d31", "#843c39", "#7b4173", "#3182bd"};

// One decimal, with a trailing ".0" dropped: 12.04 gives "12" and 7.36 gives "7.4".
std::string number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    std::string shown = text;
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
    return shown;
}

// Thousands separated by commas, inserted from the right so earlier positions stay valid: 1234567
// gives "1,234,567".
std::string grouped(std::uint64_t value) {
    std::string digits = std::to_string(value);
    for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// UTF-8 text as XML character data: markup escaped, bytes that are not UTF-8 and
// characters XML does not allow replaced by U+FFFD.
std::string xmlText(const std::string& text) {
    std::string out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char c = bytes[i];
        // ASCII: the four markup characters become entities, and control characters other than
        // tab, newline included, become U+FFFD.
        if (c < 0x80) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                case '"': out += "&quot;"; break;
                default: out += (c < 0x20 && c != '\t') ? std::string("\xEF\xBF\xBD") : std::string(1, static_cast<char>(c));
            }
            ++i;
            continue;
        }
        // Sequence length from the lead byte; continuation bytes and the overlong leads C0 and C1
        // give 0 and are replaced.
        std::size_t length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
        // Payload bits of the lead byte; each continuation byte adds six more.
        std::uint32_t code = length == 4 ? c & 0x07u : length == 3 ? c & 0x0Fu : c & 0x1Fu;
        // A sequence cut off by the end of the text is invalid.
        bool valid = length != 0 && i + length <= size;
        for (std::size_t k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) valid = false;
            code = code << 6 | (bytes[i + k] & 0x3Fu);
        }
        // Rejects overlong forms, a three-byte code below 0x800 or a four-byte one below 0x10000;
        // two-byte overlongs were already refused with C0 and C1.
        const bool shortest = (length == 3 && code >= 0x800) || (length == 4 && code >= 0x10000) || length == 2;
        // Surrogates and the noncharacters FFFE and FFFF are not allowed in XML.
        if (valid && shortest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE &&
            code != 0xFFFF) {
            out.append(text, i, length);
            i += length;
        } else {
            // A bad sequence replaces only its first byte, and scanning resumes at the next byte.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

// Maps seconds to x and keys to rows, the highest key on top; with no notes the defaults show keys
// 60 to 72 over one second.
struct Frame {
    double seconds = 1;  // the time drawn across
    int lowKey = 60;
    int highKey = 72;
    double rowHeight = 8;
    double rollTop = kTop;
    // Bottom edge of the lowest key's row.
    double rollBottom() const { return rollTop + (highKey - lowKey + 1) * rowHeight; }
    // Time 0 is at the plot's left edge and frame.seconds at its right.
    double x(double at) const { return kLeft + at / seconds * kPlotWidth; }
    double rowTop(int key) const { return rollTop + (highKey - key) * rowHeight; }
};

// The span is the latest note end, tempo change or move time, and the key range is padded by one
// row each side within 0 to 127.
Frame frameOf(const PianoRoll& roll) {
    Frame frame;
    double end = 0;
    int low = 128;
    int high = -1;
    for (const auto* notes : {&roll.input, &roll.output}) {
        for (const RollNote& note : *notes) {
            end = std::max(end, note.end);
            low = std::min<int>(low, note.key);
            high = std::max<int>(high, note.key);
        }
    }
    for (const RollTempo& tempo : roll.tempos) end = std::max(end, tempo.seconds);
    for (const RollMove& move : roll.moves) end = std::max({end, move.from, move.to});
    if (high >= 0) {
        frame.lowKey = std::max(0, low - 1);
        frame.highKey = std::min(127, high + 1);
    }
    frame.seconds = end > 0 ? end : 1;
    const int rows = frame.highKey - frame.lowKey + 1;
    // About 480 pixels shared among the rows, kept between 2 and 12: 25 rows give floor(19.2) =
    // 19, clamped to 12; 128 rows give 3.
    frame.rowHeight = std::clamp(std::floor(480.0 / rows), 2.0, 12.0);
    return frame;
}

// A bar in pixels across, with its key.
struct Bar {
    double x0;
    double x1;
    int key;
};

// The bars of one side, a channel at a time: a bar per note, or with gap >= 0
// the notes of a row that come within gap pixels merged.
std::array<std::vector<Bar>, 16> barsOf(const std::vector<RollNote>& notes, const Frame& frame, double gap) {
    std::array<std::vector<Bar>, 16> bars;
    std::vector<std::vector<Bar>> rows(16 * 128);
    for (const RollNote& note : notes) {
        // Every bar is at least one pixel wide, so very short notes stay visible.
        const Bar bar{frame.x(note.start), std::max(frame.x(note.end), frame.x(note.start) + 1.0), note.key};
        if (gap < 0) {
            bars[note.channel & 15].push_back(bar);
            continue;
        }
        // Each note is compared only with its row's last bar, so merging needs the notes by start.
        std::vector<Bar>& row = rows[(note.channel & 15) * 128 + (note.key & 127)];
        if (!row.empty() && bar.x0 <= row.back().x1 + gap) {
            row.back().x1 = std::max(row.back().x1, bar.x1);
        } else {
            row.push_back(bar);
        }
    }
    // Merged bars are regrouped by channel, row by row.
    if (gap >= 0) {
        for (std::size_t at = 0; at < rows.size(); ++at) {
            for (const Bar& bar : rows[at]) bars[at / 128].push_back(bar);
        }
    }
    return bars;
}

std::size_t countOf(const std::array<std::vector<Bar>, 16>& bars) {
    std::size_t count = 0;
    for (const auto& channel : bars) count += channel.size();
    return count;
}

// Up to kMaxBars notes, one bar each; past that the merge gap starts at one pixel and doubles
// until few enough bars remain or the gap reaches the plot width.
std::array<std::vector<Bar>, 16> fewBars(const std::vector<RollNote>& notes, const Frame& frame) {
    if (notes.size() <= kMaxBars) return barsOf(notes, frame, -1);
    double gap = 1;
    std::array<std::vector<Bar>, 16> bars = barsOf(notes, frame, gap);
    while (countOf(bars) > kMaxBars && gap < kPlotWidth) {
        gap *= 2;
        bars = barsOf(notes, frame, gap);
    }
    return bars;
}

void drawBars(std::string& svg, const char* id, const std::vector<RollNote>& notes, const Frame& frame, bool output) {
    const std::array<std::vector<Bar>, 16> bars = fewBars(notes, frame);
    // Output bars are inset by a fifth of the row height top and bottom, so the input bar behind
    // shows around them.
    const double inset = output ? frame.rowHeight * 0.2 : 0;
    const std::string height = number(frame.rowHeight - 2 * inset);
    // The input is drawn at 30% opacity.
    svg += std::string("<g id=\"") + id + "\"" + (output ? "" : " fill-opacity=\"0.3\"") + ">\n";
    for (std::size_t channel = 0; channel < 16; ++channel) {
        if (bars[channel].empty()) continue;
        // One group per channel carries the fill, so each rect holds only its geometry.
        svg += std::string("<g fill=\"") + kChannelColours[channel] + "\">\n";
        for (const Bar& bar : bars[channel]) {
            svg += "<rect x=\"" + number(bar.x0) + "\" y=\"" + number(frame.rowTop(bar.key) + inset) + "\" width=\"" +
                   number(bar.x1 - bar.x0) + "\" height=\"" + height + "\"/>\n";
        }
        svg += "</g>\n";
    }
    svg += "</g>\n";
}

void drawMoves(std::string& svg, const std::vector<RollMove>& moves, const Frame& frame) {
    // One mark where several meet on a pixel; past kMaxMarks, on a coarser grid.
    double cell = 1;
    // Marks are keyed by x-cell and key, placed at the output time, then sorted and made unique;
    // the cell doubles until at most kMaxMarks remain or it is wider than the plot.
    std::vector<std::pair<long, int>> marks;
    for (;;) {
        marks.clear();
        for (const RollMove& move : moves) marks.emplace_back(std::lround(frame.x(move.to) / cell), move.key);
        std::sort(marks.begin(), marks.end());
        marks.erase(std::unique(marks.begin(), marks.end()), marks.end());
        if (marks.size() <= kMaxMarks || cell > kPlotWidth) break;
        cell *= 2;
    }
    // A radius of 0.45 of the row height, kept between 1.5 and 4 pixels.
    const double radius = std::max(1.5, std::min(4.0, frame.rowHeight * 0.45));
    svg += "<g id=\"moved\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\">\n";
    for (const auto& mark : marks) {
        // The centre is the cell number times the cell width, so with coarse cells a mark snaps to
        // the grid.
        svg += "<circle cx=\"" + number(static_cast<double>(mark.first) * cell) + "\" cy=\"" +
               number(frame.rowTop(mark.second) + frame.rowHeight / 2) + "\" r=\"" + number(radius) + "\"/>\n";
    }
    svg += "</g>\n";
}

// A step giving about parts ticks: past a minute, the first clock-like step at or above the raw
// one; otherwise 1, 2, 5 or 10 times a power of ten, so 37 s in 10 parts gives 3.7 and a step of
// 5.
double niceStep(double span, int parts) {
    const double raw = span / parts;
    // Past a minute, steps of whole minutes or hours that a clock shows.
    if (raw > 60) {
        for (const double step : {120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0, 7200.0, 18000.0, 36000.0, 86400.0}) {
            if (step >= raw) return step;
        }
    }
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw) return factor * power;
    }
    return 10 * power;
}

// Steps under a second keep one decimal; otherwise whole seconds, as m:ss from a minute and
// h:mm:ss from an hour: 3725 gives "1:02:05".
std::string timeLabel(double seconds, double step) {
    if (step < 1) return number(seconds) + " s";
    const long whole = std::lround(seconds);
    if (whole < 60) return std::to_string(whole) + " s";
    char text[32];
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
    }
    return text;
}

void drawAxes(std::string& svg, const Frame& frame) {
    const double bottom = frame.rollBottom();
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(frame.rollTop) + "\" width=\"" + number(kPlotWidth) +
           "\" height=\"" + number(bottom - frame.rollTop) + "\" fill=\"#fafafa\" stroke=\"#ccc\"/>\n";
    svg += "<g font-size=\"10\" fill=\"#444\">\n";
    // The C of every octave, and a line along it.
    for (int key = frame.lowKey; key <= frame.highKey; ++key) {
        // Only the Cs, keys that are multiples of 12; key 60 is labelled C4.
        if (key % 12 != 0) continue;
        // The line runs along the bottom of the C's row.
        const double y = frame.rowTop(key) + frame.rowHeight;
        svg += "<line x1=\"" + number(kLeft) + "\" y1=\"" + number(y) + "\" x2=\"" + number(kLeft + kPlotWidth) +
               "\" y2=\"" + number(y) + "\" stroke=\"#e4e4e4\"/>\n";
        svg += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(y) + "\" text-anchor=\"end\">C" +
               std::to_string(key / 12 - 1) + "</text>\n";
    }
    const double step = niceStep(frame.seconds, 10);
    // The tiny slack lets the last tick land on the end despite rounding in repeated addition.
    for (double at = 0; at <= frame.seconds + step * 1e-9; at += step) {
        const double x = frame.x(at);
        svg += "<line x1=\"" + number(x) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x) + "\" y2=\"" +
               number(bottom + 4) + "\" stroke=\"#888\"/>\n";
        svg += "<text x=\"" + number(x) + "\" y=\"" + number(bottom + 15) + "\" text-anchor=\"middle\">" +
               timeLabel(at, step) + "</text>\n";
    }
    svg += "</g>\n";
}

void drawTempo(std::string& svg, const PianoRoll& roll, const Frame& frame) {
    // The tempo panel sits 14 pixels below the time axis.
    const double top = frame.rollBottom() + kAxisHeight + 14;
    // Steps start at 500,000 microseconds a quarter note at time 0; a change at or before the last
    // step's time replaces that step's tempo instead of adding one.
    std::vector<RollTempo> steps{{0, 500000}};
    for (const RollTempo& tempo : roll.tempos) {
        if (tempo.seconds <= steps.back().seconds) {
            steps.back().tempo = tempo.tempo;
        } else {
            steps.push_back(tempo);
        }
    }
    double low = 1e18;
    double high = 0;
    for (const RollTempo& step : steps) {
        // Beats a minute: 500,000 microseconds gives 120.
        const double bpm = 60e6 / step.tempo;
        low = std::min(low, bpm);
        high = std::max(high, bpm);
    }
    // A constant tempo gets a span of 1, putting the line at the foot of the panel without
    // dividing by zero.
    const double span = high - low > 1e-9 ? high - low : 1;
    const auto y = [&](std::uint32_t tempo) {
        // Faster tempos plot higher; the range fills the panel less 6 pixels at top and bottom.
        return top + kTempoHeight - 6 - (60e6 / tempo - low) / span * (kTempoHeight - 12);
    };
    svg += "<g id=\"tempo\">\n<rect x=\"" + number(kLeft) + "\" y=\"" + number(top) + "\" width=\"" +
           number(kPlotWidth) + "\" height=\"" + number(kTempoHeight) + "\" fill=\"#fafafa\" stroke=\"#ccc\"/>\n";
    // Past a point a pixel, the steps are thinned to what a pixel can show.
    std::string path = "M" + number(kLeft) + " " + number(y(steps.front().tempo));
    double lastX = kLeft;
    for (std::size_t at = 1; at < steps.size(); ++at) {
        const double x = frame.x(steps[at].seconds);
        // A step less than half a pixel past the last one drawn is skipped, and its tempo is not
        // shown; the final step is never skipped.
        if (x - lastX < 0.5 && at + 1 < steps.size()) continue;
        path += "H" + number(x) + "V" + number(y(steps[at].tempo));
        lastX = x;
    }
    // The line runs to the right edge at the last tempo.
    path += "H" + number(kLeft + kPlotWidth);
    svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"#c0392b\" stroke-width=\"1.5\"/>\n";
    svg += "<g font-size=\"10\" fill=\"#444\"><text x=\"" + number(kLeft - 6) + "\" y=\"" + number(top + 10) +
           "\" text-anchor=\"end\">" + number(high) + "</text>";
    // A lower label only when the tempo varies.
    if (high - low > 1e-9) {
        svg += "<text x=\"" + number(kLeft - 6) + "\" y=\"" + number(top + kTempoHeight - 2) +
               "\" text-anchor=\"end\">" + number(low) + "</text>";
    }
    svg += "<text x=\"" + number(kLeft) + "\" y=\"" + number(top - 3) +
           "\">tempo, beats a minute</text></g>\n</g>\n";
}

void drawTitle(std::string& svg, const PianoRoll& roll) {
    const RollTitle& title = roll.title;
    std::string figures = grouped(title.bytesIn) + " \xE2\x86\x92 " + grouped(title.bytesOut) + " bytes";
    // The change in size only for a nonzero input: 1000 to 750 bytes gives "25.0% smaller".
    if (title.bytesIn != 0) {
        const double change = 100.0 * (static_cast<double>(title.bytesIn) - static_cast<double>(title.bytesOut)) /
                              static_cast<double>(title.bytesIn);
        char text[48];
        std::snprintf(text, sizeof text, " (%.1f%% %s)", std::fabs(change), change >= 0 ? "smaller" : "larger");
        figures += text;
    }
    char shift[48];
    // The shift with three decimals.
    std::snprintf(shift, sizeof shift, "%.3f", title.largestShiftMs);
    figures += " \xC2\xB7 division " + std::to_string(title.divisionBefore) + " \xE2\x86\x92 " +
               std::to_string(title.divisionAfter) + " \xC2\xB7 largest shift " + shift + " ms \xC2\xB7 " +
               std::to_string(roll.inputNotes) + " notes, " + std::to_string(roll.movedTimes) +
               " starts or ends moved";
    // Only the name goes through xmlText; the figures are built from numbers and fixed text.
    svg += "<text x=\"" + number(kLeft) + "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" + xmlText(title.name) +
           "</text>\n";
    svg += "<text x=\"" + number(kLeft) + "\" y=\"44\" font-size=\"12\" fill=\"#333\">" + figures + "</text>\n";
}

// y is the baseline of the legend's text.
void drawLegend(std::string& svg, double y) {
    svg += "<g font-size=\"11\" fill=\"#333\">\n";
    svg += "<rect x=\"" + number(kLeft) + "\" y=\"" + number(y - 9) +
           "\" width=\"18\" height=\"10\" fill=\"#1f77b4\" fill-opacity=\"0.3\"/><text x=\"" + number(kLeft + 24) +
           "\" y=\"" + number(y) + "\">input</text>\n";
    svg += "<rect x=\"" + number(kLeft + 80) + "\" y=\"" + number(y - 7) +
           "\" width=\"18\" height=\"6\" fill=\"#1f77b4\"/><text x=\"" + number(kLeft + 104) + "\" y=\"" + number(y) +
           "\">output</text>\n";
    svg += "<circle cx=\"" + number(kLeft + 172) + "\" cy=\"" + number(y - 4) +
           "\" r=\"4\" fill=\"none\" stroke=\"#000\"/><text x=\"" + number(kLeft + 182) + "\" y=\"" + number(y) +
           "\">start or end moved more than 1 ms</text>\n";
    svg += "<text x=\"" + number(kLeft + 390) + "\" y=\"" + number(y) +
           "\">colour: MIDI channel; time in seconds across, keys up</text>\n</g>\n";
}

}  // namespace

std::string pianoRollSvg(const PianoRoll& roll) {
    const Frame frame = frameOf(roll);
    // The height stacks the roll, the time axis, a 14-pixel gap, the tempo panel and the bottom
    // margin: 25 rows of 12 pixels give 64 + 300 + 22 + 14 + 56 + 34 = 490.
    const double height = frame.rollBottom() + kAxisHeight + 14 + kTempoHeight + kBottom;
    std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + number(kWidth) + "\" height=\"" + number(height) +
           "\" viewBox=\"0 0 " + number(kWidth) + " " + number(height) +
           "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
    // Later elements paint over earlier ones, so output bars cover input bars and circles lie on
    // top of both.
    drawTitle(svg, roll);
    drawAxes(svg, frame);
    drawBars(svg, "input-notes", roll.input, frame, false);
    drawBars(svg, "output-notes", roll.output, frame, true);
    drawMoves(svg, roll.moves, frame);
    drawTempo(svg, roll, frame);
    drawLegend(svg, height - 12);
    svg += "</svg>\n";
    return svg;
}

}  // namespace vorlanthe
