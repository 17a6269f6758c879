#pragma once
// What OutputFile needs from the operating system. Paths are the program's
// narrow paths; files are descriptors.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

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
// What stands at the path, a link itself rather than what it names: false when
// nothing does.
bool entryIdentity(const std::string& path, FileIdentity& identity);

// The folder below root at relative (names separated by '/'), opened one name at
// a time without following a link, and held open so that files are made, replaced
// and looked at in it whatever is put in place of its path later. -1 with errno
// where it cannot be (ELOOP, ENOTDIR, ...), or ENOSYS where the system holds no
// folder open (files then go by path).
int openFolderBelow(const std::string& root, const std::string& relative);
void closeFolder(int folder);
// The same as the functions above, for a name in a folder held open; folderPath
// is its path, for the temporary file's path (removed on a signal).
bool createTemporaryIn(int folder, const std::string& folderPath, const std::string& name, int& fd,
                       std::string& temporaryPath);
bool createNewFileIn(int folder, const std::string& name, int& fd);
bool replaceFileIn(int folder, const std::string& temporaryName, const std::string& name);
void removeFileIn(int folder, const std::string& name);
bool entryIdentityIn(int folder, const std::string& name, FileIdentity& identity);

}  // namespace vorlanthe
