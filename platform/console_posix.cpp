// Console on POSIX systems: the encoding comes from the locale's codeset, the
// conversions use iconv, and lines go to file descriptor 2.
#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>

#include "platform/console.h"
#include "platform/console_system.h"

namespace vorlanthe {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// A converter keeps state between calls: each thread has its own, opened on first
// use and closed when the thread ends.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != kNoConverter) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

iconv_t utf8ToCp932Converter() {
    thread_local const Converter converter("CP932", "UTF-8");
    return converter.get();
}

iconv_t cp932ToUtf8Converter() {
    thread_local const Converter converter("UTF-8", "CP932");
    return converter.get();
}

// Converts as much as iconv accepts; stops at the first byte it rejects and
// returns how many input bytes were used.
std::size_t convertPrefix(iconv_t cd, const char* input, std::size_t size, std::string& out) {
    if (cd == kNoConverter) return 0;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(input);
    std::size_t inLeft = size;
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
    return size - inLeft;
}

}  // namespace

ConsoleEncoding detectConsoleEncoding() {
    ConsoleEncoding encoding = ConsoleEncoding::Utf8;
    if (std::setlocale(LC_CTYPE, "") != nullptr) {
        std::string codeset = nl_langinfo(CODESET);
        for (char& c : codeset) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        static const char* const kCp932Names[] = {"SHIFT_JIS", "SHIFT-JIS", "SJIS", "CP932",
                                                  "WINDOWS-31J", "MS_KANJI"};
        // ASCII is what the "C" locale reports: its terminals take UTF-8 as ever.
        static const char* const kUtf8OrAsciiNames[] = {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII", "US-ASCII", ""};
        encoding = ConsoleEncoding::EightBit;
        for (const char* name : kCp932Names) {
            if (codeset == name) encoding = ConsoleEncoding::Cp932;
        }
        for (const char* name : kUtf8OrAsciiNames) {
            if (codeset == name) encoding = ConsoleEncoding::Utf8;
        }
    }
    std::setlocale(LC_ALL, "C");
    return encoding;
}

std::string utf8ToCp932(std::string_view utf8) {
    std::string out;
    const std::size_t used = convertPrefix(utf8ToCp932Converter(), utf8.data(), utf8.size(), out);
    out.append(utf8.substr(used));  // only the program's own texts come here; all convert
    return out;
}

std::string utf8ToCp932Replacing(std::string_view utf8) {
    std::string out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        at += convertPrefix(utf8ToCp932Converter(), utf8.data() + at, utf8.size() - at, out);
        if (at >= utf8.size()) break;
        // The character iconv stopped at has no code page 932 form: skip all its bytes.
        out += '?';
        ++at;
        while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
    }
    return out;
}

std::size_t convertCp932Prefix(const std::uint8_t* data, std::size_t size, std::string& out) {
    return convertPrefix(cp932ToUtf8Converter(), reinterpret_cast<const char*>(data), size, out);
}

void writeToStandardError(std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;  // nowhere left to report it
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
}

}  // namespace vorlanthe
