/*
 * Gives each test its own folder under the system's temporary folder, named from a clock stamp and
 * a counter, and removes it with its contents on destruction. Paths are kept as the program's
 * strings and converted through pathOf and stringOf. The free functions make folders and read or
 * write whole files by such paths.
 */
#include "support/temp_dir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "support/smf_bytes.h"

namespace test {

namespace fs = std::filesystem;

namespace {

// Paths are the program's strings: bytes on POSIX, UTF-8 on Windows (as the
// program carries them there), never the Windows code page.
fs::path pathOf(const std::string& path) {
#ifdef _WIN32
    return fs::u8path(path);
#else
    return fs::path(path);
#endif
}

std::string stringOf(const fs::path& path) {
#ifdef _WIN32
    return path.u8string();
#else
    return path.string();
#endif
}

}  // namespace

TempDir::TempDir() {
    static std::atomic<unsigned> counter{0};
    // The counter is shared by every TempDir and grows on each try. The loop keeps trying new
    // names until create_directory reports that it made one.
    const auto stamp = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (;;) {
        const fs::path candidate = fs::temp_directory_path() /
                                   ("vorlanthe-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = stringOf(candidate);
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing.
    fs::remove_all(pathOf(path_), error);  // leftovers in the temporary folder do no harm
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    std::error_code error;
    // When the folder cannot be opened, the error form yields no entries. The sort makes the order
    // independent of the file system.
    for (const auto& entry : fs::directory_iterator(pathOf(path_), error)) {
        names.push_back(stringOf(entry.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool makeFolder(const std::string& path) {
    std::error_code error;
    // Returns false when the folder exists already or cannot be made.
    return fs::create_directory(pathOf(path), error);
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(pathOf(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool readFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(pathOf(path), std::ios::binary);
    if (!in) return false;
    // Reads up to end of file; an empty file still returns true with no bytes.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::string fileHex(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    return readFile(path, bytes) ? toHex(bytes) : "(none)";
}

}  // namespace test
