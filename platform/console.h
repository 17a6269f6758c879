#pragma once
// Console lines. Every line the program prints goes through here to standard error,
// in the console's encoding: the program's own texts are written in UTF-8 and sent
// as UTF-8 or as code page 932; text shown from a file is made safe first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vorlanthe {

enum class ConsoleEncoding {
    Utf8,
    Cp932,
    // Another 8-bit codeset (ISO-8859-1 and the like): the program's own texts go
    // out as UTF-8, text from a file as ASCII with every other byte escaped.
    EightBit,
};

// Reads the encoding from the environment's locale; leaves the process in the "C"
// locale, so that options are read by the classic rules.
ConsoleEncoding detectConsoleEncoding();

void setConsoleEncoding(ConsoleEncoding encoding);
ConsoleEncoding consoleEncoding();

// Where console bytes go: standard error unless replaced (tests, the fuzz target).
using ConsoleSink = std::function<void(std::string_view bytes)>;
void setConsoleSink(ConsoleSink sink);  // an empty sink restores standard error

// The program's own text (UTF-8) in the console's encoding.
std::string consoleText(std::string_view utf8);

// Bytes from a file (code page 932 or UTF-8) as safe console bytes: control
// characters escaped as \xHH, undecodable bytes replaced.
std::string shownFileText(const std::uint8_t* data, std::size_t size);

// One console line: the text, a line end, a flush, in one write.
void writeConsoleLine(std::string_view utf8);

// With quiet on, lines that only tell what the run is doing (banner, trace,
// text events, progress) are left out; warnings and failures still print.
void setQuietConsole(bool quiet);
void writeInfoLine(std::string_view utf8);
void writeInfoPiece(std::string_view utf8);
void writeInfoBytesLine(std::string bytes);
// A piece that a later line completes.
void writeConsolePiece(std::string_view utf8);
// A line already in console bytes (built from consoleText and shownFileText).
void writeConsoleBytesLine(std::string bytes);

}  // namespace vorlanthe
