// Console lines: one write per line, the program's texts in the console's
// encoding, and text from a file made safe to show. The system-specific
// conversions and the write itself are in console_posix.cpp / console_win32.cpp.
#include <cstring>
#include <system_error>

#include "platform/console.h"
#include "platform/console_system.h"

namespace vorlanthe {

namespace {

// Process-wide: set before threads start, then only read. An empty gSink means standard error.
ConsoleEncoding gEncoding = ConsoleEncoding::Utf8;
ConsoleSink gSink;
bool gQuiet = false;
// Per thread; null means the process's settings, no capture, no file context or no tally.
thread_local FileContext* tContext = nullptr;
thread_local std::string* tCapture = nullptr;
thread_local const ThreadConsoleScope::Settings* tOwn = nullptr;
thread_local ProblemTally* tTally = nullptr;

// A thread inside a ThreadConsoleScope reads its own settings, and other threads read the
// process's.
ConsoleEncoding encodingNow() { return tOwn != nullptr ? tOwn->encoding : gEncoding; }
bool quietNow() { return tOwn != nullptr ? tOwn->quiet : gQuiet; }

// Every console byte passes here. A pending file header goes out first: it is moved out and
// cleared before the recursive call, so that call finds it empty and the header prints once. The
// bytes then go to the thread's capture buffer, else to the sink, else to standard error.
void emit(std::string_view bytes) {
    if (tContext != nullptr && !tContext->pendingHeader.empty()) {
        const std::string header = std::move(tContext->pendingHeader);
        tContext->pendingHeader.clear();
        emit(header);
    }
    if (tCapture != nullptr) {
        tCapture->append(bytes);
    } else if (gSink) {
        gSink(bytes);
    } else {
        writeToStandardError(bytes);
    }
}

bool isUtf8Continuation(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of the well-formed UTF-8 sequence at data, or 0.
std::size_t utf8SequenceLength(const std::uint8_t* data, std::size_t size) {
    // data[0] is read unchecked, so callers pass a size of at least 1. Leads C0, C1 and F5 to FF
    // are refused. The decoded value must reach its length's minimum, stay within 0x10FFFF and
    // avoid surrogates. E0 80 80 decodes to 0, below 0x800, and gives 0.
    const std::uint8_t lead = data[0];
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        min = 0x80;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        min = 0x800;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (size < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isUtf8Continuation(data[i])) return 0;
        code = (code << 6) | (data[i] & 0x3F);
    }
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
}

bool isPlainAscii(const std::uint8_t* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] >= 0x80) return false;
    }
    return true;
}

bool isValidUtf8(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length = utf8SequenceLength(data + at, size - at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

// Two uppercase hex digits: 0x1B becomes \x1B.
void appendEscape(std::string& out, unsigned value) {
    static const char kHex[] = "0123456789ABCDEF";
    out += '\\';
    out += 'x';
    out += kHex[(value >> 4) & 0x0F];
    out += kHex[value & 0x0F];
}

void appendCodePointEscape(std::string& out, unsigned code) {
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0x0F];
}

// The line and paragraph separators (U+2028, U+2029) and the bidirectional
// embeddings, overrides and isolates (U+202A to U+202E, U+2066 to U+2069), which
// would break the line or show the rest of it reversed: the code point, or 0.
unsigned layoutControlAt(const std::string& text, std::size_t at) {
    // Needs the E2 lead and both following bytes inside the text.
    if (at + 2 >= text.size() || static_cast<std::uint8_t>(text[at]) != 0xE2) return 0;
    const auto second = static_cast<std::uint8_t>(text[at + 1]);
    const auto third = static_cast<std::uint8_t>(text[at + 2]);
    // The continuation bits go on top of 0x2000: E2 80 AE gives 0x2000 | 0 | 0x2E = 0x202E, and E2
    // 81 A6 gives 0x2000 | 0x40 | 0x26 = 0x2066.
    const unsigned code = 0x2000u | ((second & 0x3Fu) << 6) | (third & 0x3Fu);
    if (second == 0x80 && third >= 0xA8 && third <= 0xAE) return code;
    if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return code;
    return 0;
}

// Escapes C0 and C1 controls, DEL and the layout controls in well-formed UTF-8.
std::string escapeUtf8Controls(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(text[at]);
        if (const unsigned code = layoutControlAt(text, at)) {
            appendCodePointEscape(out, code);
            // Skips the escaped sequence's two continuation bytes.
            at += 2;
        } else if (byte < 0x20 || byte == 0x7F) {
            appendEscape(out, byte);
        } else if (byte == 0xC2 && at + 1 < text.size() &&
                   static_cast<std::uint8_t>(text[at + 1]) >= 0x80 &&
                   static_cast<std::uint8_t>(text[at + 1]) <= 0x9F) {
            // U+0080 to U+009F are encoded as C2 80 to C2 9F, so the second byte is the code
            // point: C2 85 becomes \x85.
            appendEscape(out, static_cast<std::uint8_t>(text[at + 1]));
            ++at;
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// A trail byte can be printable ASCII (0x40 to 0x7E), so a double-byte pair cannot be judged one
// byte at a time.
bool isCp932Lead(std::uint8_t byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }
bool isCp932Trail(std::uint8_t byte) { return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC); }

// Code page 932 bytes as they are, but controls, and lead bytes without a trail
// byte, which would take the next character (an escape's backslash) as theirs.
std::string escapeCp932(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        if (isCp932Lead(data[i])) {
            // A lead followed by a trail is kept as a pair and both bytes are consumed. A lead at
            // the end, or before a byte that is not a trail, is escaped alone.
            if (i + 1 < size && isCp932Trail(data[i + 1])) {
                out += static_cast<char>(data[i]);
                out += static_cast<char>(data[++i]);
            } else {
                appendEscape(out, data[i]);
            }
        } else if (data[i] < 0x20 || data[i] == 0x7F) {
            appendEscape(out, data[i]);
        } else {
            out += static_cast<char>(data[i]);
        }
    }
    return out;
}

// Printable ASCII as it is, every other byte escaped.
std::string escapeAllButAscii(const std::uint8_t* data, std::size_t size) {
    std::string out;
    out.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        // Only 0x20 to 0x7E pass: DEL and every byte from 0x80 up are escaped.
        if (data[i] < 0x20 || data[i] >= 0x7F) {
            appendEscape(out, data[i]);
        } else {
            out += static_cast<char>(data[i]);
        }
    }
    return out;
}

std::string cp932AsUtf8(const std::uint8_t* data, std::size_t size) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    std::size_t at = 0;
    while (at < size) {
        // convertCp932Prefix returns how many leading bytes it converted. Where it stops short,
        // one replacement stands for one skipped byte, so the loop advances even when nothing
        // converts.
        at += convertCp932Prefix(data + at, size - at, out);
        if (at < size) {
            out += kReplacement;  // stands for the first byte that does not convert
            ++at;
        }
    }
    return out;
}

}  // namespace

void setConsoleEncoding(ConsoleEncoding encoding) { gEncoding = encoding; }
ConsoleEncoding consoleEncoding() { return encodingNow(); }

void setConsoleSink(ConsoleSink sink) { gSink = std::move(sink); }

std::string consoleText(std::string_view utf8) {
    // UTF-8 and 8-bit consoles take the program's UTF-8 text as it is.
    if (encodingNow() != ConsoleEncoding::Cp932) return std::string(utf8);
    return utf8ToCp932(utf8);
}

std::string shownFileText(const std::uint8_t* data, std::size_t size) {
    const ConsoleEncoding encoding = encodingNow();
    if (encoding == ConsoleEncoding::Cp932) {
        // Many notation programs write UTF-8 text, which a code page 932 console
        // would show garbled: such text is converted. Code page 932 text is seldom
        // well-formed UTF-8 as well: most of its lead bytes (0x81 to 0x9F) cannot
        // begin a UTF-8 sequence.
        if (!isPlainAscii(data, size) && isValidUtf8(data, size)) {
            // Non-ASCII UTF-8 is converted, with characters that code page 932 lacks being
            // replaced, and the result is then escaped as code page 932. All other input is
            // escaped directly.
            const std::string converted =
                utf8ToCp932Replacing(std::string_view(reinterpret_cast<const char*>(data), size));
            return escapeCp932(reinterpret_cast<const std::uint8_t*>(converted.data()), converted.size());
        }
        return escapeCp932(data, size);
    }
    if (encoding == ConsoleEncoding::EightBit) return escapeAllButAscii(data, size);
    if (isValidUtf8(data, size)) {
        return escapeUtf8Controls(std::string(reinterpret_cast<const char*>(data), size));
    }
    // Bytes that are not well-formed UTF-8 are read as code page 932 and converted to UTF-8 before
    // controls are escaped.
    return escapeUtf8Controls(cp932AsUtf8(data, size));
}

void writeConsoleLine(std::string_view utf8) {
    // The text and its line end reach emit as one piece, not two.
    std::string line = consoleText(utf8);
    line += '\n';
    emit(line);
}

void writeConsolePiece(std::string_view utf8) { emit(consoleText(utf8)); }

void writeConsoleBytes(std::string_view bytes) {
    // Skipping an empty write keeps a pending file header from printing with nothing after it.
    if (!bytes.empty()) emit(bytes);
}

void writeConsoleBytesLine(std::string bytes) {
    bytes += '\n';
    emit(bytes);
}

void setQuietConsole(bool quiet) { gQuiet = quiet; }

void writeInfoLine(std::string_view utf8) {
    if (!quietNow()) writeConsoleLine(utf8);
}

void writeInfoPiece(std::string_view utf8) {
    if (!quietNow()) writeConsolePiece(utf8);
}

void writeInfoBytesLine(std::string bytes) {
    if (!quietNow()) writeConsoleBytesLine(std::move(bytes));
}

void setFileContext(FileContext* context) { tContext = context; }
const FileContext* fileContext() { return tContext; }

void captureThreadConsole(std::string* buffer) { tCapture = buffer; }
std::string* threadConsoleCapture() { return tCapture; }

// Saves the thread's previous settings, capture and context so that the destructor restores them
// and scopes nest. tOwn points at this object's settings_, so it is valid only while the scope
// lives.
ThreadConsoleScope::ThreadConsoleScope(std::string& buffer, ConsoleEncoding encoding, bool quiet, FileContext* context)
    : settings_{encoding, quiet}, outerSettings_(tOwn), outerCapture_(tCapture), outerContext_(tContext) {
    tOwn = &settings_;
    tCapture = &buffer;
    tContext = context;
}

ThreadConsoleScope::Settings ThreadConsoleScope::current() { return {encodingNow(), quietNow()}; }

ThreadConsoleScope::~ThreadConsoleScope() {
    tOwn = outerSettings_;
    tCapture = outerCapture_;
    tContext = outerContext_;
}

std::string systemErrorText(int systemError) { return std::generic_category().message(systemError); }

void writeProblemLine(std::string_view utf8, FileSide side, std::string_view reason) {
    writeProblemBytesLine(consoleText(utf8), side, reason);
    // Runs after writeProblemBytesLine, whose tally recorded console bytes, and replaces lastLine
    // with the UTF-8 text. This happens even when the line was held back.
    if (tTally != nullptr) tTally->lastLine = std::string(utf8);
}

namespace {

// The line naming the file a problem line is about, when the thread names one.
void writeFileLine(FileSide side, std::string_view reason) {
    if (tContext == nullptr) return;
    const std::string& path = side == FileSide::Input ? tContext->inputPath : tContext->outputPath;
    std::string line = consoleText(side == FileSide::Input ? "  input: " : "  output: ");
    // The path is escaped like file text, while the labels and the reason are the program's own
    // and go through consoleText. An empty reason drops the colon.
    line += shownPath(path);
    if (!reason.empty()) line += consoleText(": " + std::string(reason));
    writeConsoleBytesLine(std::move(line));
}

// False when the line is one held back.
bool tallied(const std::string& bytes, FileSide side, std::string_view reason) {
    // Without a tally every line is shown. With one, each line is counted and becomes the last,
    // whether it is held back or not.
    if (tTally == nullptr) return true;
    ++tTally->lines;
    tTally->lastLine = bytes;
    tTally->lastReason = std::string(reason);
    // Without holdRepeats no kinds are recorded and nothing is held back.
    if (!tTally->holdRepeats) return true;
    for (ProblemTally::Kind& kind : tTally->kinds) {
        // A kind matches on bytes, side and reason. Its first kShownRepeats occurrences, ten, are
        // shown, and from the eleventh on it is held back. The search is linear over the kinds
        // seen so far.
        if (kind.line == bytes && kind.side == side && kind.reason == reason) return ++kind.times <= kShownRepeats;
    }
    tTally->kinds.push_back({bytes, side, std::string(reason), 1});
    return true;
}

}  // namespace

void writeProblemBytesLine(std::string bytes, FileSide side, std::string_view reason) {
    // A held-back line skips its file line too.
    if (!tallied(bytes, side, reason)) return;
    writeConsoleBytesLine(std::move(bytes));
    writeFileLine(side, reason);
}

ProblemTallyScope::ProblemTallyScope(ProblemTally* tally) : outer_(tTally) { tTally = tally; }
ProblemTallyScope::~ProblemTallyScope() { tTally = outer_; }

void writeHeldProblems(const ProblemTally& tally) {
    for (const ProblemTally::Kind& kind : tally.kinds) {
        // A kind seen 13 times had 3 held back, so it prints "3 more like: " before its line.
        if (kind.times <= kShownRepeats) continue;
        // Only the count prefix is converted; kind.line is already console bytes.
        writeConsoleBytesLine(consoleText(std::to_string(kind.times - kShownRepeats) + " more like: ") + kind.line);
        writeFileLine(kind.side, kind.reason);
    }
}

void writeProblemLine(std::string_view utf8, FileSide side, int systemError) {
    writeProblemLine(utf8, side, systemError != 0 ? systemErrorText(systemError) : std::string());
}

std::string shownPath(const std::string& path) {
    // Controls are escaped and undecodable bytes replaced, by the same rules as file text.
    return shownFileText(reinterpret_cast<const std::uint8_t*>(path.data()), path.size());
}

}  // namespace vorlanthe
