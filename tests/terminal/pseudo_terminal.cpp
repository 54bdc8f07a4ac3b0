#include "pseudo_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <vterm.h>

#include "console/terminal/glyphs.h"

namespace zorval::testing {

struct EmulatorCallbacks {
  static int settermprop(VTermProp property, VTermValue* value, void* user) {
    auto* terminal = static_cast<PseudoTerminal*>(user);
    if (property == VTERM_PROP_CURSORVISIBLE) terminal->cursorVisible_ = value->boolean != 0;
    if (property == VTERM_PROP_ALTSCREEN) terminal->alternateScreen_ = value->boolean != 0;
    return 1;
  }
  static int bell(void* user) {
    ++static_cast<PseudoTerminal*>(user)->bells_;
    return 1;
  }
  // Answers of the emulator (to a device attributes query, say) go back to the program.
  static void output(const char* bytes, std::size_t length, void* user) {
    auto* terminal = static_cast<PseudoTerminal*>(user);
    if (terminal->master_ < 0 || ::write(terminal->master_, bytes, length) < 0) {
      // The program has gone; nothing waits for the answer.
    }
  }
};

namespace {

const VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, EmulatorCallbacks::settermprop, EmulatorCallbacks::bell, nullptr, nullptr, nullptr,
};

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error(what + ": " + std::strerror(errno));
}

}  // namespace

PseudoTerminal::PseudoTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) fail("openpty");
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_output_set_callback(vterm_, EmulatorCallbacks::output, this);
  screen_ = vterm_obtain_screen(vterm_);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
  vterm_screen_reset(screen_, 1);
}

PseudoTerminal::~PseudoTerminal() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

termios PseudoTerminal::settings() const {
  termios result{};
  if (::tcgetattr(slave_, &result) != 0) fail("tcgetattr");
  return result;
}

void PseudoTerminal::setSettings(const termios& settings) {
  if (::tcsetattr(slave_, TCSANOW, &settings) != 0) fail("tcsetattr");
}

void PseudoTerminal::start(const std::string& program, const std::string& directory,
                           const std::vector<std::string>& environment, const std::vector<int>& ignoredSignals) {
  std::vector<std::string> entries = environment;
  entries.push_back("PATH=/usr/local/bin:/usr/bin:/bin");
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) entries.push_back(std::string(name) + "=" + value);
  }
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};

  pid_ = ::fork();
  if (pid_ < 0) fail("fork");
  if (pid_ == 0) {
    // The child: a session of its own with the terminal as its controlling terminal.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGWINCH}) ::signal(signalNumber, SIG_DFL);
    for (const int signalNumber : ignoredSignals) ::signal(signalNumber, SIG_IGN);
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    ::dup2(slave_, STDERR_FILENO);
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(path.c_str(), argv, envp.data());
    ::_exit(127);
  }
  exited_ = false;
}

void PseudoTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(master_, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && errno != EAGAIN && errno != EINTR) {
      fail("write to the terminal");
    } else {
      pump(10ms);
    }
  }
}

void PseudoTerminal::resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  if (::ioctl(master_, TIOCSWINSZ, &size) != 0) fail("TIOCSWINSZ");
}

void PseudoTerminal::signal(int signalNumber) const {
  if (::kill(pid_, signalNumber) != 0) fail("kill");
}

void PseudoTerminal::hangUp() {
  if (master_ >= 0) ::close(master_);
  master_ = -1;
}

bool PseudoTerminal::pump(std::chrono::milliseconds timeout) {
  if (master_ < 0) {
    std::this_thread::sleep_for(timeout);
    return false;
  }
  pollfd terminal{master_, POLLIN, 0};
  if (::poll(&terminal, 1, static_cast<int>(timeout.count())) <= 0) return false;
  bool any = false;
  char buffer[4096];
  for (;;) {
    const ssize_t length = ::read(master_, buffer, sizeof buffer);
    if (length <= 0) break;
    take(buffer, static_cast<std::size_t>(length));
    any = true;
  }
  vterm_screen_flush_damage(screen_);
  return any;
}

void PseudoTerminal::answerWith(Answers answers) { answers_ = std::move(answers); }

void PseudoTerminal::reply(const std::string& answer) {
  if (!answer.empty()) send(answer);
}

void PseudoTerminal::take(const char* bytes, std::size_t length) {
  std::string plain;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = bytes[i];
    switch (parse_) {
      case Parse::text:
        if (c == '\x1b') {
          parse_ = Parse::escape;
          sequence_ = c;
        } else {
          plain += c;
        }
        break;
      case Parse::escape:
        sequence_ += c;
        if (c == '[') {
          parse_ = Parse::csi;
        } else if (c == 'P' || c == '_') {
          parse_ = Parse::controlString;
        } else {
          plain += sequence_;
          parse_ = Parse::text;
        }
        break;
      case Parse::csi:
        sequence_ += c;
        if (static_cast<unsigned char>(c) >= 0x40 && static_cast<unsigned char>(c) <= 0x7E) {
          parse_ = Parse::text;
          if (sequence_ == "\x1b[2J") ++screenClears_;
          if (answers_ && (sequence_ == "\x1b[c" || sequence_ == "\x1b[0c")) {
            reply(answers_->deviceAttributes);
          } else if (answers_ && sequence_ == "\x1b[16t") {
            reply(answers_->cellPixels);
          } else if (answers_ && sequence_ == "\x1b[14t") {
            reply(answers_->textAreaPixels);
          } else {
            plain += sequence_;
          }
        }
        break;
      case Parse::controlString:
        sequence_ += c;
        if (c == '\\' && sequence_[sequence_.size() - 2] == '\x1b') {
          parse_ = Parse::text;
          if (answers_ && sequence_.rfind("\x1b_G", 0) == 0 && sequence_.find("a=q") != std::string::npos) {
            reply(answers_->kittyGraphics);
          }
          controlStrings_.push_back(std::move(sequence_));
          sequence_.clear();
        }
        break;
    }
  }
  vterm_input_write(vterm_, plain.data(), plain.size());
}

bool PseudoTerminal::waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= 0ms) return false;
    pump(std::min(left, std::chrono::milliseconds(50)));
  }
}

bool PseudoTerminal::waitForText(int row, int column, std::u32string_view wanted, std::chrono::milliseconds timeout) {
  return waitUntil([&] { return text(row, column, static_cast<int>(wanted.size())) == wanted; }, timeout);
}

void PseudoTerminal::settle(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < deadline) pump(20ms);
}

std::optional<int> PseudoTerminal::waitForExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      exited_ = true;
      while (pump(20ms)) {
      }
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    pump(20ms);
  }
}

std::u32string PseudoTerminal::text(int row, int column, int length) const {
  std::u32string result;
  for (int k = 0; k < length; ++k) {
    VTermScreenCell cell{};
    const VTermPos position{row - 1, column - 1 + k};
    if (row < 1 || row > rows_ || column + k < 1 || column + k > columns_ ||
        vterm_screen_get_cell(screen_, position, &cell) == 0) {
      result += U'\0';
      continue;
    }
    result += cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  return result;
}

PseudoTerminal::Colours PseudoTerminal::colours(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  const auto index = [](const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&colour)) return static_cast<int>(colour.indexed.idx);
    return -2;
  };
  return {index(cell.fg, true), index(cell.bg, false)};
}

bool PseudoTerminal::bold(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.bold != 0;
}

bool PseudoTerminal::reverse(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return cell.attrs.reverse != 0;
}

int PseudoTerminal::cursorRow() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row + 1;
}

int PseudoTerminal::cursorColumn() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.col + 1;
}

std::string PseudoTerminal::dump() const {
  std::string result = "\n";
  for (int row = 1; row <= rows_; ++row) {
    std::string number = std::to_string(row);
    result += std::string(3 - number.size(), ' ') + number + "|" + toUtf8(text(row, 1, columns_)) + "|\n";
  }
  return result;
}

std::string describe(const termios& settings) {
  std::ostringstream out;
  out << std::hex << "iflag " << settings.c_iflag << " oflag " << settings.c_oflag << " cflag " << settings.c_cflag
      << " lflag " << settings.c_lflag << " line " << static_cast<int>(settings.c_line) << " speeds "
      << cfgetispeed(&settings) << "/" << cfgetospeed(&settings) << " cc";
  for (const cc_t c : settings.c_cc) out << ' ' << static_cast<int>(c);
  return out.str();
}

termios unusualSettings(termios settings) {
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
  settings.c_iflag |= IUTF8;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL | IEXTEN);
  settings.c_cc[VERASE] = 8;
  settings.c_cc[VKILL] = 'U' - '@';
  settings.c_cc[VEOF] = 'B' - '@';
  cfsetospeed(&settings, B19200);
  cfsetispeed(&settings, B19200);
  return settings;
}

PlainRun runWithoutTerminal(const std::string& program, const std::string& directory) {
  int output[2], errors[2];
  if (::pipe(output) != 0 || ::pipe(errors) != 0) fail("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::close(output[0]);
    ::close(errors[0]);
    ::setsid();  // no controlling terminal either
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(output[1]);
  ::close(errors[1]);
  PlainRun run;
  pollfd pipes[2] = {{output[0], POLLIN, 0}, {errors[0], POLLIN, 0}};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (::poll(pipes, 2, 100) <= 0) continue;
    for (int k = 0; k < 2; ++k) {
      if (pipes[k].fd < 0 || pipes[k].revents == 0) continue;
      char buffer[1024];
      const ssize_t length = ::read(pipes[k].fd, buffer, sizeof buffer);
      if (length <= 0) {
        ::close(pipes[k].fd);
        pipes[k].fd = -1;
        --open;
      } else {
        (k == 0 ? run.output : run.errors).append(buffer, static_cast<std::size_t>(length));
      }
    }
  }
  for (const pollfd& pipe : pipes) {
    if (pipe.fd >= 0) ::close(pipe.fd);
  }
  if (open > 0) ::kill(pid, SIGKILL);
  ::waitpid(pid, &run.status, 0);
  return run;
}

std::string toUtf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) out += utf8(c);
  return out;
}

}  // namespace zorval::testing
