/*
 * Delivers a finished answer to standard output or a file, and escapes control characters for a
 * terminal. For a file, writeOutput resolves the links, checks what the target is, and either
 * writes straight into it (a device, a FIFO) or fills a TemporaryFile that is renamed over it at
 * the end. The temporary's name sits in one static buffer shared with the signal handler, so only
 * one TemporaryFile may exist at a time.
 */
#include "forecast/formats/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "catalogue/failure.h"

namespace zorval::tides {
namespace {

namespace fs = std::filesystem;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The temporary file being written, for the signal handler; empty when there is none.
char temporaryPath[4096];

// The signal is blocked while its handler runs, so the raise takes effect on return, with the
// default action already restored: the exit status then shows the signal.
extern "C" void removeTemporaryAndEnd(int signal) {
  if (temporaryPath[0] != '\0') ::unlink(temporaryPath);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// While alive, the ending signals remove the temporary file first.
class TemporaryFile {
 public:
  // The pattern must end in XXXXXX, which mkstemp replaces in the buffer itself. A failed creation
  // does not throw: the caller finds fd() negative and the reason in openError().
  explicit TemporaryFile(const std::string& pattern) {
    if (pattern.size() >= sizeof temporaryPath) throw Failure("cannot write " + pattern + ": the name is too long");
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int s : kEndingSignals) sigaddset(&ending, s);
    // The name is recorded before a signal can find the file.
    ::sigprocmask(SIG_BLOCK, &ending, &previous);
    std::memcpy(temporaryPath, pattern.c_str(), pattern.size() + 1);
    fd_ = ::mkstemp(temporaryPath);
    error_ = errno;
    // No file was made, so no name may stay for the handler or the destructor to unlink.
    if (fd_ < 0) temporaryPath[0] = '\0';
    struct sigaction action {};
    action.sa_handler = removeTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    // A second ending signal waits until the handler is done with the first.
    for (int s : kEndingSignals) sigaddset(&action.sa_mask, s);
    // A signal ignored when the program began (SIGHUP under nohup) stays ignored.
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
      ::sigaction(kEndingSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) ::sigaction(kEndingSignals[i], &action, nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
  }
  ~TemporaryFile() {
    if (fd_ >= 0) ::close(fd_);
    if (temporaryPath[0] != '\0') ::unlink(temporaryPath);
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
    temporaryPath[0] = '\0';
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  int fd() const { return fd_; }
  int openError() const { return error_; }
  const char* path() const { return temporaryPath; }
  int close() {
    const int result = ::close(fd_);
    // Marked closed even when close fails, or the destructor would close a number that may since
    // belong to another file.
    fd_ = -1;
    return result;
  }
  // Renamed into place: nothing left to remove.
  int renameTo(const fs::path& target) {
    // Blocked so that the handler never sees the old name after the rename has used it up.
    sigset_t ending, previous;
    sigemptyset(&ending);
    for (int s : kEndingSignals) sigaddset(&ending, s);
    ::sigprocmask(SIG_BLOCK, &ending, &previous);
    const int result = std::rename(temporaryPath, target.c_str());
    // The caller reads errno, so it is kept across the unblocking.
    const int error = errno;
    if (result == 0) temporaryPath[0] = '\0';
    ::sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return result;
  }

 private:
  int fd_ = -1;
  int error_ = 0;
  struct sigaction saved_[std::size(kEndingSignals)] {};
};

// Does nothing when error is already set. A short write goes on from where it stopped: of 10000
// bytes with 4096 taken, the next call offers 5904.
void writeAll(int fd, const std::string& content, int& error) {
  std::size_t done = 0;
  while (error == 0 && done < content.size()) {
    const ssize_t wrote = ::write(fd, content.data() + done, content.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) {
      error = errno;
    } else {
      done += static_cast<std::size_t>(wrote);
    }
  }
}

// The file a name stands for: its symbolic links followed, a dangling last one too.
fs::path followLinks(fs::path path, const std::string& file) {
  std::error_code ec;
  for (int hops = 0; hops < 40; ++hops) {
    // A missing path is no link, so the name of a file yet to be made is returned here.
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path next = fs::read_symlink(path, ec);
    if (ec) throw Failure("cannot write " + file + ": " + ec.message());
    // A relative link counts from its own folder: /a/b pointing to c gives /a/c.
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  throw Failure("cannot write " + file + ": " + std::strerror(ELOOP));
}

}  // namespace

std::string escapeControls(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A lone CR would send the cursor back over the line, so only one directly before a line feed
    // passes.
    const bool crlf = c == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
    if ((c < 0x20 && c != '\n' && c != '\t' && !crlf) || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      const auto next = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += kHex[next >> 4];
      out += kHex[next & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string forTerminal(int fd, std::string_view text) {
  return ::isatty(fd) ? escapeControls(text) : std::string(text);
}

void writeOutput(const std::string& content, const std::string& file) {
  if (file.empty() || file == "-") {
    if (::isatty(STDOUT_FILENO)) {
      const std::string shown = escapeControls(content);
      // The flush brings out errors that buffering would hide until exit.
      if (std::fwrite(shown.data(), 1, shown.size(), stdout) != shown.size() || std::fflush(stdout) != 0) {
        throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
      }
      return;
    }
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() || std::fflush(stdout) != 0) {
      throw Failure(std::string("cannot write the output: ") + std::strerror(errno));
    }
    return;
  }
  const auto failure = [&](int error) { return Failure("cannot write " + file + ": " + std::strerror(error)); };
  std::error_code ec;
  const fs::path target = followLinks(fs::absolute(file, ec), file);
  if (ec) throw Failure("cannot write " + file + ": " + ec.message());
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  int error = 0;
  if (exists && S_ISDIR(existing.st_mode)) throw Failure("cannot write " + file + ": it is a directory");
  if (exists && !S_ISREG(existing.st_mode)) {
    // O_NOCTTY keeps a terminal device from becoming the program's controlling terminal.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw failure(errno);
    writeAll(fd, content, error);
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) throw failure(error);
    return;
  }
  // A file its user may not write stays as it is, although its folder would take a new one.
  if (exists && ::access(target.c_str(), W_OK) != 0) throw failure(errno);

  TemporaryFile temporary(target.string() + ".XXXXXX");
  if (temporary.fd() < 0) throw failure(temporary.openError());
  writeAll(temporary.fd(), content, error);
  if (error == 0) {
    // An existing file keeps its permissions; a new one gets those any new file of this user gets.
    mode_t mode = 0;
    if (exists) {
      mode = existing.st_mode & 07777;
    } else {
      // The mask can only be read by setting it, hence the second call. A mask of 022 gives 0666 &
      // ~022 = 0644, where mkstemp gave 0600.
      const mode_t mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    // Synced before the rename, so the target's name does not come to stand for data not yet
    // stored.
    if (::fchmod(temporary.fd(), mode) != 0 || ::fsync(temporary.fd()) != 0) error = errno;
  }
  if (temporary.close() != 0 && error == 0) error = errno;
  if (error == 0 && temporary.renameTo(target) != 0) error = errno;
  // The temporary's destructor removes the unfinished file as the exception leaves.
  if (error != 0) throw failure(error);
}

}  // namespace zorval::tides
