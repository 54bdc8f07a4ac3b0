// What stopped the reading or writing of a data file. Readers and writers return it and show
// nothing; the screen that called them decides what follows (a dialog, the end, or going on).
#pragma once

#include <cstddef>
#include <string>

#include "datafile/errors.h"

namespace zorval {

struct FileProblem {
  std::string file;          // the file's name as the program names it
  ErrorNumber number = ErrorNumber::deviceIoError;  // the system's error number of the failure
  std::size_t position = 0;  // where reading stopped: an offset, or a station's position in a list
  std::string item;          // the item that failed, or what was wrong with it; may be empty

  // The text a dialog shows: the item when there is one, else the error number's standard text.
  std::string text() const { return item.empty() ? std::string(errorText(number)) : item; }
};

// The problem of an error of a file operation: its number, and its detail as the item.
inline FileProblem fileProblem(std::string file, const NumberedError& error, std::size_t position = 0) {
  return FileProblem{std::move(file), error.number(), position, error.detail()};
}

}  // namespace zorval
