// The printer device as a print job of the system's spooler; see printer.h.
#include "presentation/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "console/cp437.h"
#include "datafile/errors.h"

extern char** environ;

namespace zorval {

// ---------------------------------------------------------------------------------------
// Starting a command

namespace {

// Closes a descriptor once and marks it closed.
void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// The environment of the child: ours, with LC_ALL=C when asked for.
std::vector<std::string> childEnvironment(bool cLocale) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    if (cLocale && std::strncmp(*e, "LC_ALL=", 7) == 0) continue;
    env.emplace_back(*e);
  }
  if (cLocale) env.emplace_back("LC_ALL=C");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  out.reserve(texts.size() + 1);
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Ignores SIGPIPE while it lives, so a child that stops reading makes write() fail with
// EPIPE instead of ending the program.
class IgnoreBrokenPipe {
 public:
  IgnoreBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous_);
  }
  ~IgnoreBrokenPipe() { ::sigaction(SIGPIPE, &previous_, nullptr); }
  IgnoreBrokenPipe(const IgnoreBrokenPipe&) = delete;
  IgnoreBrokenPipe& operator=(const IgnoreBrokenPipe&) = delete;

 private:
  struct sigaction previous_ {};
};

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, std::string_view input,
                         std::chrono::milliseconds timeout, bool cLocale) {
  CommandResult result;
  if (argv.empty()) {
    result.startErrno = EINVAL;
    return result;
  }
  int inPipe[2] = {-1, -1};
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if (::pipe2(inPipe, O_CLOEXEC) != 0 || ::pipe2(outPipe, O_CLOEXEC) != 0 ||
      ::pipe2(errPipe, O_CLOEXEC) != 0) {
    result.startErrno = errno;
    for (int* p : {inPipe, outPipe, errPipe}) {
      closeFd(p[0]);
      closeFd(p[1]);
    }
    return result;
  }

  // The child gets the pipe ends as descriptors 0, 1 and 2 and the default action for
  // SIGPIPE with nothing blocked, whatever this process has set.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  sigset_t noneBlocked;
  sigemptyset(&noneBlocked);
  posix_spawnattr_setsigmask(&attributes, &noneBlocked);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> args = argv;
  std::vector<char*> argPointers = pointers(args);
  std::vector<std::string> env = childEnvironment(cLocale);
  std::vector<char*> envPointers = pointers(env);

  pid_t pid = -1;
  const int spawnError = ::posix_spawnp(&pid, args[0].c_str(), &actions, &attributes,
                                        argPointers.data(), envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  closeFd(inPipe[0]);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  if (spawnError != 0) {
    result.startErrno = spawnError;
    closeFd(inPipe[1]);
    closeFd(outPipe[0]);
    closeFd(errPipe[0]);
    return result;
  }
  result.started = true;

  IgnoreBrokenPipe ignoreBrokenPipe;
  ::fcntl(inPipe[1], F_SETFL, ::fcntl(inPipe[1], F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) closeFd(inPipe[1]);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto remaining = [&deadline] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds{0};
  };

  // Feed the input and drain both outputs until the outputs are closed or time runs out.
  char buffer[4096];
  while (outPipe[0] >= 0 || errPipe[0] >= 0) {
    const auto left = remaining();
    if (left.count() == 0) {
      result.timedOut = true;
      break;
    }
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    int* owners[3] = {nullptr, nullptr, nullptr};
    if (inPipe[1] >= 0) {
      fds[count] = {inPipe[1], POLLOUT, 0};
      owners[count++] = &inPipe[1];
    }
    if (outPipe[0] >= 0) {
      fds[count] = {outPipe[0], POLLIN, 0};
      owners[count++] = &outPipe[0];
    }
    if (errPipe[0] >= 0) {
      fds[count] = {errPipe[0], POLLIN, 0};
      owners[count++] = &errPipe[0];
    }
    const int ready = ::poll(fds.data(), count, static_cast<int>(left.count()));
    if (ready < 0) {
      if (errno == EINTR) continue;
      result.timedOut = true;  // cannot wait any more; treated like no answer
      break;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      int& fd = *owners[i];
      if (owners[i] == &inPipe[1]) {
        if (fds[i].revents & (POLLERR | POLLHUP)) {
          result.inputBroken = written < input.size();
          closeFd(fd);
          continue;
        }
        const ssize_t n = ::write(fd, input.data() + written, input.size() - written);
        if (n > 0) {
          written += static_cast<std::size_t>(n);
          if (written == input.size()) closeFd(fd);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
          result.inputBroken = true;
          closeFd(fd);
        }
      } else {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
          (owners[i] == &outPipe[0] ? result.output : result.errors).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(fd);
        }
      }
    }
  }
  if (inPipe[1] >= 0 && written < input.size() && !result.timedOut) result.inputBroken = true;
  closeFd(inPipe[1]);
  closeFd(outPipe[0]);
  closeFd(errPipe[0]);

  // Collect the child. Its outputs are closed, so it is ending; wait in short sleeps so
  // that one which lingers still meets the deadline.
  int status = 0;
  for (;;) {
    if (result.timedOut) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return result;
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return result;
    if (remaining().count() == 0) {
      result.timedOut = true;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signalNumber = WTERMSIG(status);
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// The spooler

namespace {

// Whether an executable of this name lies in one of the folders of PATH.
bool onPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view folders = path;
  while (true) {
    const std::size_t colon = folders.find(':');
    std::string folder(folders.substr(0, colon));
    if (folder.empty()) folder = ".";
    const std::string candidate = folder + "/" + std::string(name);
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return true;
    }
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

constexpr std::string_view kDefaultPrefix = "system default destination: ";

}  // namespace

DestinationStatus parseDestinationStatus(std::string_view lpstatOutput) {
  DestinationStatus status;
  const std::vector<std::string_view> all = lines(lpstatOutput);
  for (std::string_view line : all) {
    if (line.starts_with(kDefaultPrefix)) {
      status.name = std::string(line.substr(kDefaultPrefix.size()));
      while (!status.name.empty() && status.name.back() == ' ') status.name.pop_back();
    }
  }
  if (status.name.empty()) return status;
  // An instance ("queue/draft") is listed under its queue's name.
  const std::string queue = status.name.substr(0, status.name.find('/'));
  bool listed = false;
  for (std::string_view line : all) {
    if (!line.starts_with(queue + " ")) continue;
    const std::string_view rest = line.substr(queue.size() + 1);
    if (rest.starts_with("accepting requests")) {
      listed = true;
      status.accepting = true;
    } else if (rest.starts_with("not accepting requests")) {
      listed = true;
      status.accepting = false;
    }
  }
  // A default that lpstat does not list (a remote or implicit queue) is left to lp to judge.
  if (!listed) status.accepting = true;
  return status;
}

SpoolerState checkSpooler(std::chrono::milliseconds timeout) {
  if (!onPath("lp")) return SpoolerState::noSpooler;
  const CommandResult lpstat = runCommand({"lpstat", "-r", "-d", "-a"}, {}, timeout, true);
  if (!lpstat.started) return SpoolerState::noSpooler;
  if (lpstat.timedOut) return SpoolerState::timedOut;
  for (std::string_view line : lines(lpstat.output)) {
    if (line == "scheduler is not running") return SpoolerState::noSpooler;
  }
  const DestinationStatus destination = parseDestinationStatus(lpstat.output);
  if (destination.name.empty()) return SpoolerState::noDestination;
  if (!destination.accepting) return SpoolerState::notAccepting;
  return SpoolerState::ready;
}

LinePrinter::LinePrinter() : LinePrinter(Settings{}) {}

LinePrinter::LinePrinter(Settings settings) : settings_(std::move(settings)) {}

void LinePrinter::open() {
  if (!checked_) {
    switch (checkSpooler(settings_.checkTimeout)) {
      case SpoolerState::ready:
        break;
      case SpoolerState::noSpooler:
        throw NumberedError(ErrorNumber::deviceUnavailable, "no print spooler");
      case SpoolerState::noDestination:
        throw NumberedError(ErrorNumber::deviceUnavailable, "no default printer");
      case SpoolerState::notAccepting:
        throw NumberedError(ErrorNumber::deviceFault, "the default printer refuses jobs");
      case SpoolerState::timedOut:
        throw NumberedError(ErrorNumber::deviceTimeout, "the print spooler did not answer");
    }
    checked_ = true;
  }
  open_ = true;
}

void LinePrinter::printLine(std::string_view text) {
  if (!open_) throw NumberedError(ErrorNumber::badFileNameOrNumber, "printer not open");
  job_.append(text);
  job_.append("\r\n");
}

void LinePrinter::close() { open_ = false; }

void LinePrinter::submit() {
  open_ = false;
  const std::string text = cp437TextToUtf8(job_);
  job_.clear();
  checked_ = false;
  // Fixed arguments: silent, the job title; the report itself goes on standard input.
  const CommandResult lp = runCommand({"lp", "-s", "-t", settings_.title}, text, settings_.submitTimeout);
  if (!lp.started) throw NumberedError(ErrorNumber::deviceUnavailable, "lp could not be started");
  if (lp.timedOut) throw NumberedError(ErrorNumber::deviceTimeout, "lp did not finish");
  if (!lp.succeeded()) throw NumberedError(ErrorNumber::deviceIoError, lp.errors);
}

void LinePrinter::abandon() {
  open_ = false;
  job_.clear();
  checked_ = false;
}

}  // namespace zorval
