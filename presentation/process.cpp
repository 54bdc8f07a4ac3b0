// Running a command in four steps: set up its pipes, spawn it, pump its input and outputs,
// reap it. See process.h.
#include "presentation/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace zorval {
namespace {

// Closes a descriptor once and marks it closed.
void closeFd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    fd = -1;
  }
}

// The three pipes of a child: [0] the read end, [1] the write end of each.
struct ChildPipes {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};

  ChildPipes() = default;
  ChildPipes(const ChildPipes&) = delete;
  ChildPipes& operator=(const ChildPipes&) = delete;
  ~ChildPipes() {
    for (int* p : {input, output, errors}) {
      closeFd(p[0]);
      closeFd(p[1]);
    }
  }
  // The ends the child uses, closed in this process once the child has them.
  void closeChildEnds() {
    closeFd(input[0]);
    closeFd(output[1]);
    closeFd(errors[1]);
  }
};

// The time allowed, from now.
class Deadline {
 public:
  explicit Deadline(std::chrono::milliseconds timeout) : end_(std::chrono::steady_clock::now() + timeout) {}
  std::chrono::milliseconds remaining() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? left : std::chrono::milliseconds{0};
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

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

// Set-up: the three pipes, closed on exec in this process. Returns 0 or the errno.
int setUpPipes(ChildPipes& pipes) {
  if (::pipe2(pipes.input, O_CLOEXEC) != 0 || ::pipe2(pipes.output, O_CLOEXEC) != 0 ||
      ::pipe2(pipes.errors, O_CLOEXEC) != 0) {
    return errno;
  }
  return 0;
}

// Spawn: argv[0] searched on PATH. The child gets the pipe ends as descriptors 0, 1 and 2
// and the default action for SIGPIPE with nothing blocked, whatever this process has set.
// Returns 0 or the error of the start; the child's ends are closed here either way.
int spawn(const std::vector<std::string>& argv, bool cLocale, ChildPipes& pipes, pid_t& pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipes.input[0], 0);
  posix_spawn_file_actions_adddup2(&actions, pipes.output[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipes.errors[1], 2);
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

  const int spawnError = ::posix_spawnp(&pid, args[0].c_str(), &actions, &attributes, argPointers.data(),
                                        envPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  pipes.closeChildEnds();
  return spawnError;
}

// Pump: feeds the input and drains both outputs until the outputs are closed or time runs
// out. Leaves every pipe closed.
void pump(ChildPipes& pipes, std::string_view input, const Deadline& deadline, CommandResult& result) {
  int& inPipe = pipes.input[1];
  int& outPipe = pipes.output[0];
  int& errPipe = pipes.errors[0];
  ::fcntl(inPipe, F_SETFL, ::fcntl(inPipe, F_GETFL) | O_NONBLOCK);
  std::size_t written = 0;
  if (input.empty()) closeFd(inPipe);

  char buffer[4096];
  while (outPipe >= 0 || errPipe >= 0) {
    const auto left = deadline.remaining();
    if (left.count() == 0) {
      result.timedOut = true;
      break;
    }
    std::array<pollfd, 3> fds{};
    nfds_t count = 0;
    int* owners[3] = {nullptr, nullptr, nullptr};
    for (int* fd : {&inPipe, &outPipe, &errPipe}) {
      if (*fd < 0) continue;
      fds[count] = {*fd, static_cast<short>(fd == &inPipe ? POLLOUT : POLLIN), 0};
      owners[count++] = fd;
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
      if (owners[i] == &inPipe) {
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
          (owners[i] == &outPipe ? result.output : result.errors).append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(fd);
        }
      }
    }
  }
  if (inPipe >= 0 && written < input.size() && !result.timedOut) result.inputBroken = true;
  closeFd(inPipe);
  closeFd(outPipe);
  closeFd(errPipe);
}

// Reap: collects the child. Its outputs are closed, so it is ending; wait in short sleeps so
// that one which lingers still meets the deadline. A child out of time is killed.
void reap(pid_t pid, const Deadline& deadline, CommandResult& result) {
  int status = 0;
  for (;;) {
    if (result.timedOut) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return;
    if (deadline.remaining().count() == 0) {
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
}

}  // namespace

CommandResult runCommand(const std::vector<std::string>& argv, std::string_view input,
                         std::chrono::milliseconds timeout, bool cLocale) {
  CommandResult result;
  if (argv.empty()) {
    result.startErrno = EINVAL;
    return result;
  }
  ChildPipes pipes;
  if (const int error = setUpPipes(pipes); error != 0) {
    result.startErrno = error;
    return result;
  }
  pid_t pid = -1;
  if (const int error = spawn(argv, cLocale, pipes, pid); error != 0) {
    result.startErrno = error;
    return result;
  }
  result.started = true;

  IgnoreBrokenPipe ignoreBrokenPipe;
  const Deadline deadline(timeout);
  pump(pipes, input, deadline, result);
  reap(pid, deadline, result);
  return result;
}

}  // namespace zorval
