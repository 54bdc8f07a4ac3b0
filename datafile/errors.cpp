#include "datafile/errors.h"

#include <cerrno>

namespace zorval {

std::string_view errorText(ErrorNumber number) {
  switch (number) {
    case ErrorNumber::overflow: return "Overflow";
    case ErrorNumber::subscriptOutOfRange: return "Subscript out of range";
    case ErrorNumber::deviceTimeout: return "Device timeout";
    case ErrorNumber::deviceFault: return "Device fault";
    case ErrorNumber::outOfPaper: return "Out of paper";
    case ErrorNumber::badFileNameOrNumber: return "Bad file name or number";
    case ErrorNumber::fileNotFound: return "File not found";
    case ErrorNumber::deviceIoError: return "Device I/O error";
    case ErrorNumber::diskFull: return "Disk full";
    case ErrorNumber::inputPastEndOfFile: return "Input past end of file";
    case ErrorNumber::badFileName: return "Bad file name";
    case ErrorNumber::deviceUnavailable: return "Device unavailable";
    case ErrorNumber::permissionDenied: return "Permission denied";
    case ErrorNumber::diskNotReady: return "Disk not ready";
    case ErrorNumber::diskMediaError: return "Disk-media error";
    case ErrorNumber::pathFileAccessError: return "Path/File access error";
    case ErrorNumber::pathNotFound: return "Path not found";
  }
  return "Unprintable error";
}

ErrorNumber errorNumberFromErrno(int hostErrno) {
  switch (hostErrno) {
    case ENOENT: return ErrorNumber::fileNotFound;
    case ENOTDIR: return ErrorNumber::pathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return ErrorNumber::permissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrorNumber::diskFull;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return ErrorNumber::badFileName;
    case EISDIR:
    case ELOOP:
    case EEXIST:
    case EBUSY: return ErrorNumber::pathFileAccessError;
    case EIO: return ErrorNumber::deviceIoError;
    case ENXIO:
    case ENODEV: return ErrorNumber::deviceUnavailable;
    case ETIMEDOUT: return ErrorNumber::deviceTimeout;
    case EMFILE:
    case ENFILE:
    case EBADF: return ErrorNumber::badFileNameOrNumber;
    case EPIPE: return ErrorNumber::deviceFault;
    default: return ErrorNumber::deviceIoError;
  }
}

NumberedError::NumberedError(ErrorNumber number, std::string detail)
    : std::runtime_error(std::string(errorText(number))), number_(number), detail_(std::move(detail)) {}

}  // namespace zorval
