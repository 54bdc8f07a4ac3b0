// Data files on the host: DOS-style names mapped onto the host's file system.
//
// Names are relative to the current directory with "\" as the separator. On the host "\"
// becomes "/", and where the exact name does not exist a name that differs only in letter
// case is used instead (the program's names are upper case, files may not be).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "datafile/errors.h"

namespace zorval {

// The host path of a DOS name: "\" mapped to "/", then each part matched without regard to
// letter case when the exact part does not exist. Returns the mapped name unchanged when
// nothing matches, so opening it reports "File not found".
std::filesystem::path hostPath(std::string_view dosName);

// True when a single name part is safe to put into a data file's path: not empty, no path
// separator ("/" or "\"), not "." or "..", no control character.
bool isPlainNamePart(std::string_view part);

// The most a data file may hold: far above the largest real one (a substation list of 299
// stations is some 24 KB, a prediction file of 300 events some 4 KB).
inline constexpr std::size_t kLargestDataFile = 1 << 20;

// Reads a whole file. Opens it without blocking and refuses, with Path/File access error,
// anything but a regular file (a folder, a FIFO, a device such as /dev/zero) and a file of
// more than kLargestDataFile bytes, before reading it. Throws NumberedError with the host error
// mapped to its number.
std::string readWholeFile(std::string_view dosName);

// The same reading of a host path as it is (no name mapping), held to `limit` bytes.
std::string readRegularFile(const std::filesystem::path& path, std::size_t limit = kLargestDataFile);

// Writes a whole file through a temporary file in the same folder and a rename, so the old
// file stays intact when writing fails. A folder, FIFO or device of that name is not replaced.
// Throws NumberedError (detail: the error text of the host).
void writeWholeFile(std::string_view dosName, std::string_view content);

}  // namespace zorval
