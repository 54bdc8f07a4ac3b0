// Error numbers of the file, device and conversion operations, and their standard texts.
//
// Every failure of a file, device or conversion operation is a NumberedError carrying one of
// these numbers; the readers turn it into the problem they return. The numbers are those the
// program has always shown (the printer dialog prints the number itself), so they are fixed.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorval {

enum class ErrorNumber : std::int16_t {
  overflow = 6,
  subscriptOutOfRange = 9,
  deviceTimeout = 24,
  deviceFault = 25,
  outOfPaper = 27,
  badFileNameOrNumber = 52,
  fileNotFound = 53,
  deviceIoError = 57,
  diskFull = 61,
  inputPastEndOfFile = 62,
  badFileName = 64,
  deviceUnavailable = 68,
  permissionDenied = 70,
  diskNotReady = 71,
  diskMediaError = 72,
  pathFileAccessError = 75,
  pathNotFound = 76,
};

// The standard text of an error number, e.g. "Input past end of file"; "Unprintable error" for others.
std::string_view errorText(ErrorNumber number);

// The error number for a host errno value of a file or device operation.
ErrorNumber errorNumberFromErrno(int hostErrno);

// An error of a file, device or conversion operation, carrying its error number. `detail`
// names what failed (a file name, a position in it) for dialogs that show it; it may be empty.
class NumberedError : public std::runtime_error {
 public:
  explicit NumberedError(ErrorNumber number, std::string detail = {});
  ErrorNumber number() const { return number_; }
  const std::string& detail() const { return detail_; }

 private:
  ErrorNumber number_;
  std::string detail_;
};

}  // namespace zorval
