#include "datafile/hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace zorval {
namespace fs = std::filesystem;
namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool existsHere(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// The entry of a folder whose name equals `part` apart from letter case; the first in name
// order when several do. Empty when there is none.
std::string caseMatch(const fs::path& folder, std::string_view part) {
  std::error_code error;
  fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, error);
  std::string best;
  if (error) return best;
  for (const fs::directory_entry& entry : it) {
    const std::string name = entry.path().filename().string();
    if (sameIgnoringCase(name, part) && (best.empty() || name < best)) best = name;
  }
  return best;
}

[[noreturn]] void fail(int hostErrno) {
  throw NumberedError(errorNumberFromErrno(hostErrno), std::strerror(hostErrno));
}

// A missing file in a missing folder is "Path not found", as on DOS.
[[noreturn]] void failOpen(int hostErrno, const fs::path& path) {
  if (hostErrno == ENOENT && !path.parent_path().empty() && !existsHere(path.parent_path())) {
    throw NumberedError(ErrorNumber::pathNotFound, std::strerror(hostErrno));
  }
  fail(hostErrno);
}

}  // namespace

fs::path hostPath(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    if (slash > start) parts.push_back(name.substr(start, slash - start));
    start = slash + 1;
  }
  fs::path mapped = (!name.empty() && name[0] == '/') ? fs::path("/") : fs::path();
  bool matching = true;  // parts after one that matches nothing are kept as given
  for (const std::string& part : parts) {
    if (matching && part != "." && part != ".." && !existsHere(mapped / part)) {
      const std::string found = caseMatch(mapped, part);
      if (!found.empty()) {
        mapped /= found;
        continue;
      }
      matching = false;
    }
    mapped /= part;
  }
  return mapped;
}

bool isPlainNamePart(std::string_view part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (const char c : part) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || code < 32 || code == 127) return false;
  }
  return true;
}

std::string readWholeFile(std::string_view dosName) { return readRegularFile(hostPath(dosName)); }

std::string readRegularFile(const fs::path& path, std::size_t limit) {
  // Without blocking: a FIFO without a writer, or a device, must not hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) failOpen(errno, path);
  auto refuse = [fd](std::string why) {
    ::close(fd);
    throw NumberedError(ErrorNumber::pathFileAccessError, std::move(why));
  };
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    const int error = errno;
    ::close(fd);
    fail(error);
  }
  if (S_ISDIR(info.st_mode)) refuse(std::strerror(EISDIR));
  if (!S_ISREG(info.st_mode)) refuse("not a regular file");
  if (info.st_size > static_cast<off_t>(limit)) refuse("larger than any data file");
  std::string content;
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      fail(error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
    // A file that grows while it is read is held to the same bound.
    if (content.size() > limit) refuse("larger than any data file");
  }
  ::close(fd);
  return content;
}

void writeWholeFile(std::string_view dosName, std::string_view content) {
  const fs::path target = hostPath(dosName);
  const fs::path folder = target.parent_path();
  // A file that may not be written stays as it is, even though its folder could take a new one.
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing) {
    if (S_ISDIR(old.st_mode)) fail(EISDIR);
    // A FIFO or a device in the file's place is not replaced by a file of text.
    if (!S_ISREG(old.st_mode)) throw NumberedError(ErrorNumber::pathFileAccessError, "not a regular file");
    if (::access(target.c_str(), W_OK) != 0) fail(errno);
  }
  std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) failOpen(errno, target);
  auto abandon = [&](int error) {
    ::close(fd);
    ::unlink(temporary.c_str());
    fail(error);
  };
  // The new file gets the old file's permissions, or those a newly created file would get.
  mode_t permissions = 0;
  if (replacing) {
    permissions = old.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    permissions = 0666 & ~mask;
  }
  if (::fchmod(fd, permissions) != 0) abandon(errno);
  std::size_t written = 0;
  while (written < content.size()) {
    const ssize_t put = ::write(fd, content.data() + written, content.size() - written);
    if (put < 0) {
      if (errno == EINTR) continue;
      abandon(errno);
    }
    written += static_cast<std::size_t>(put);
  }
  if (::fsync(fd) != 0) abandon(errno);
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(error);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    fail(error);
  }
  // The rename itself reaches the disk with the folder.
  const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace zorval
