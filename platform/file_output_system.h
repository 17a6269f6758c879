#pragma once
// What OutputFile needs from the operating system. Paths are the program's
// narrow paths; files are descriptors.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorlanthe {

bool isFolder(const std::string& path);
// Creates a new file of a unique name in the folder of path, with the
// permissions the output should have; sets temporaryPath.
bool createTemporaryBeside(const std::string& path, int& fd, std::string& temporaryPath);
// Creates path as a new file for writing; false when anything, a link included,
// stands there already.
bool createNewFile(const std::string& path, int& fd);
bool writeAll(int fd, const std::uint8_t* data, std::size_t size);
// Reserves the file's blocks from its start up to bytes, past its end where need
// be, without changing its length. Only a hint: does nothing where the system
// cannot, and a failure changes nothing.
void reserveBlocks(int fd, std::uint64_t bytes);
// Gives back the blocks reserved past size, the file's length.
void releaseBlocksPast(int fd, std::uint64_t size);
bool closeFile(int fd);
// Puts the temporary file at path, replacing what was there.
bool replaceFile(const std::string& temporaryPath, const std::string& path);
void removeFile(const std::string& path);

}  // namespace vorlanthe
