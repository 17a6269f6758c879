#pragma once
// Console lines. Every line the program prints goes through here to standard error,
// in the console's encoding: the program's own texts are written in UTF-8 and sent
// as UTF-8 or as code page 932; text shown from a file is made safe first.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vorlanthe {

enum class ConsoleEncoding {
    Utf8,
    Cp932,
    // Another 8-bit codeset (ISO-8859-1 and the like): the program's own texts go
    // out as UTF-8, text from a file as ASCII with every other byte escaped.
    EightBit,
};

// The process's console settings (encoding, quiet, sink) are set by the program
// before any thread starts and are only read after; a thread with a console of
// its own (ThreadConsoleScope) reads none of them.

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
// Console bytes as they are: whole lines gathered elsewhere.
void writeConsoleBytes(std::string_view bytes);

// The file a thread is converting, for lines about it. Set by runs that name their
// files (batch mode, --quiet); lines of a thread without one are as they always were.
struct FileContext {
    std::string inputPath;
    std::string outputPath;
    // Console bytes printed before the first line of this file, then cleared: a
    // quiet batch names a file only when there is something to say about it.
    std::string pendingHeader;
};
// For the calling thread; nullptr clears it. The context must outlive its use.
void setFileContext(FileContext* context);
// The calling thread's file context, or nullptr.
const FileContext* fileContext();

// Sets the calling thread's file context (or none) while it lives, however the
// scope is left.
class FileContextScope {
public:
    explicit FileContextScope(FileContext* context) { setFileContext(context); }
    ~FileContextScope() { setFileContext(nullptr); }
    FileContextScope(const FileContextScope&) = delete;
    FileContextScope& operator=(const FileContextScope&) = delete;
};

enum class FileSide { Input, Output };
// A warning or failure about reading or writing the file. With a file context it
// is followed by a line naming the file, the side and, when the system gave one
// (an errno value, not 0), its reason: "  input: song.mid: Permission denied".
void writeProblemLine(std::string_view utf8, FileSide side, int systemError = 0);
// The same with a reason of the program's own (English, UTF-8).
void writeProblemLine(std::string_view utf8, FileSide side, std::string_view reason);
// The same with the line already in console bytes.
void writeProblemBytesLine(std::string bytes, FileSide side, std::string_view reason);

// One file's warning and failure lines, counted for a per-file record (--json)
// and, when asked, held back after kShownRepeats of one line (--quiet, --json): a
// damaged file can print millions of the same warning.
constexpr std::size_t kShownRepeats = 10;
struct ProblemTally {
    std::size_t lines = 0;  // every warning and failure line, those held back too
    std::string lastLine;   // the last one: the program's UTF-8, or console bytes
    std::string lastReason;
    bool holdRepeats = false;
    struct Kind {
        std::string line;  // console bytes
        FileSide side;
        std::string reason;
        std::size_t times;
    };
    std::vector<Kind> kinds;  // in the order first seen
};
// Counts the calling thread's problem lines in tally (nullptr: none) while it lives.
class ProblemTallyScope {
public:
    explicit ProblemTallyScope(ProblemTally* tally);
    ~ProblemTallyScope();
    ProblemTallyScope(const ProblemTallyScope&) = delete;
    ProblemTallyScope& operator=(const ProblemTallyScope&) = delete;

private:
    ProblemTally* outer_;
};
// For each line held back, one line saying how many more there were of it
// ("2999990 more like: <line>"), followed by its file line as the others are.
void writeHeldProblems(const ProblemTally& tally);

// A path as safe console bytes, like text from a file.
std::string shownPath(const std::string& path);

// The system's text for an errno value ("No such file or directory").
std::string systemErrorText(int systemError);

// While set, the calling thread's console bytes are appended here instead of
// going out, so that a file converted on a worker thread prints as one block.
void captureThreadConsole(std::string* buffer);
// Where the calling thread's console bytes go now: nullptr when out.
std::string* threadConsoleCapture();

// A console of the calling thread's own while it lives: its lines gathered in
// buffer, in this encoding, quiet or not, naming this file context (or none),
// whatever the process's settings are. What the thread had before comes back
// when it ends, so that scopes nest.
class ThreadConsoleScope {
public:
    ThreadConsoleScope(std::string& buffer, ConsoleEncoding encoding, bool quiet, FileContext* context);
    ~ThreadConsoleScope();
    ThreadConsoleScope(const ThreadConsoleScope&) = delete;
    ThreadConsoleScope& operator=(const ThreadConsoleScope&) = delete;

    struct Settings {
        ConsoleEncoding encoding;
        bool quiet;
    };
    // The calling thread's settings now, for a helper thread whose lines it prints.
    static Settings current();

private:
    Settings settings_;
    const Settings* outerSettings_;
    std::string* outerCapture_;
    FileContext* outerContext_;
};

}  // namespace vorlanthe
