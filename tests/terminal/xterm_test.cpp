// The curve in a real terminal: xterm as a VT340 (sixel graphics) on a virtual X display
// shows the curve demo, and a screenshot of its window is compared with the framebuffer.
// Skipped, saying why, where Xvfb, xterm or xwd are missing or the display does not start.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/graphics.h"
#include "console/terminal/images.h"
#include "curve_fixture.h"
#include "presentation/curve.h"
#include "tests/support/workdir.h"

namespace zorval::testing {
namespace {

using namespace std::chrono_literals;

const std::string kCurveDemo = ZORVAL_CURVE_DEMO;

std::optional<std::string> findProgram(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    const std::string path = std::string(folder) + name;
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return std::nullopt;
}

// A child process in a process group of its own, killed with its group when it goes.
class Child {
 public:
  Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int keepFd = -1) {
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = environment;
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int nothing = ::open("/dev/null", O_RDWR);
      ::dup2(nothing, STDIN_FILENO);
      ::dup2(nothing, STDOUT_FILENO);
      ::dup2(nothing, STDERR_FILENO);
      for (int fd = 3; fd < 256; ++fd) {
        if (fd != keepFd) ::close(fd);
      }
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pid_ > 0) ::setpgid(pid_, pid_);
  }
  ~Child() { stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    for (int k = 0; k < 50 && running(); ++k) std::this_thread::sleep_for(20ms);
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
};

// A virtual X display; empty display name when it did not start within the time.
struct VirtualDisplay {
  VirtualDisplay(const std::string& server) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    server_ = std::make_unique<Child>(
        std::vector<std::string>{server, "-displayfd", std::to_string(ready[1]), "-screen", "0", "800x600x24",
                                 "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{"PATH=/usr/bin:/bin"}, ready[1]);
    ::close(ready[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd pipe{ready[0], POLLIN, 0};
      if (::poll(&pipe, 1, 100) <= 0) continue;
      char c;
      if (::read(ready[0], &c, 1) != 1) break;
      if (c == '\n') {
        name = ":" + number;
        break;
      }
      number += c;
    }
    ::close(ready[0]);
  }
  std::string name;
  std::unique_ptr<Child> server_;
};

// A screenshot of the display's root window, read from xwd's dump (24-bit ZPixmap).
struct Screenshot {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  bool lit(int x, int y) const {
    const std::uint32_t c = rgb[static_cast<std::size_t>(y) * width + x];
    return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 3 * 128;
  }
};

std::optional<Screenshot> takeScreenshot(const std::string& xwd, const std::string& display,
                                         const std::filesystem::path& file) {
  {
    Child dump({xwd, "-root", "-silent", "-display", display, "-out", file.string()}, {"PATH=/usr/bin:/bin"});
    for (int k = 0; k < 1500 && dump.running(); ++k) std::this_thread::sleep_for(20ms);
  }
  std::ifstream in(file, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto card = [&](std::size_t index) {
    const std::size_t at = index * 4;
    if (at + 4 > data.size()) return std::uint32_t{0};
    return (std::uint32_t{static_cast<unsigned char>(data[at])} << 24) |
           (std::uint32_t{static_cast<unsigned char>(data[at + 1])} << 16) |
           (std::uint32_t{static_cast<unsigned char>(data[at + 2])} << 8) | static_cast<unsigned char>(data[at + 3]);
  };
  const std::uint32_t headerSize = card(0), format = card(2), width = card(4), height = card(5);
  const std::uint32_t byteOrder = card(7), bitsPerPixel = card(11), bytesPerLine = card(12);
  const std::uint32_t redMask = card(14), greenMask = card(15), blueMask = card(16), colours = card(19);
  if (format != 2 || bitsPerPixel != 32 || redMask != 0xFF0000 || greenMask != 0xFF00 || blueMask != 0xFF) {
    return std::nullopt;
  }
  const std::size_t start = headerSize + std::size_t{colours} * 12;
  if (start + std::size_t{bytesPerLine} * height > data.size()) return std::nullopt;
  Screenshot shot{static_cast<int>(width), static_cast<int>(height), {}};
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(data.data() + start + y * bytesPerLine + x * 4);
      const std::uint32_t value = byteOrder == 0 ? (p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24))
                                                 : ((std::uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
      shot.rgb.push_back(value & 0xFFFFFF);
    }
  }
  return shot;
}

// How the screenshot agrees with the picture of the framebuffer, away from the text cells.
struct Agreement {
  int compared = 0;      // picture pixels compared
  int differing = 0;     // of those, lit in one and dark in the other
  int curvePixels = 0;   // lit framebuffer pixels away from the text
  int curveShown = 0;    // of those, lit on the screen where they are drawn
};

Agreement compare(const GraphicsScreen& screen, CellPixels cell, const Screenshot& shot) {
  const PictureSize size = pictureSize(screen, cell);
  const std::vector<std::uint8_t> picture = scaledPixels(screen, size.width, size.height);
  const auto underText = [&](int x, int y) {
    return screen.textAt(y / cell.height + 1, x / cell.width + 1) != 0;
  };
  Agreement agreement;
  for (int y = 0; y < size.height && y < shot.height; ++y) {
    for (int x = 0; x < size.width && x < shot.width; ++x) {
      if (underText(x, y)) continue;
      ++agreement.compared;
      if ((picture[static_cast<std::size_t>(y) * size.width + x] != 0) != shot.lit(x, y)) ++agreement.differing;
    }
  }
  // Every lit framebuffer pixel, at the first screen pixel that shows it (the picture is at
  // least as large as the framebuffer here).
  for (int sy = 0; sy < screen.height; ++sy) {
    for (int sx = 0; sx < screen.width; ++sx) {
      if (screen.pixel(sx, sy) == 0) continue;
      const int x = (sx * size.width + screen.width - 1) / screen.width;
      const int y = (sy * size.height + screen.height - 1) / screen.height;
      if (underText(x, y) || x >= shot.width || y >= shot.height) continue;
      ++agreement.curvePixels;
      if (shot.lit(x, y)) ++agreement.curveShown;
    }
  }
  return agreement;
}

TEST(RealTerminal, XtermAsVt340ShowsTheCurveAsTheFramebuffer) {
  const auto server = findProgram("Xvfb");
  const auto xterm = findProgram("xterm");
  const auto xwd = findProgram("xwd");
  if (!server || !xterm || !xwd) GTEST_SKIP() << "needs Xvfb, xterm and xwd (Debian xvfb, xterm, x11-apps)";
  VirtualDisplay display(*server);
  if (display.name.empty()) GTEST_SKIP() << "the virtual X display (Xvfb) did not start";

  WorkDirectory directory;
  const std::filesystem::path report = directory.path() / "report";
  // No border inside or around the window, so that the top-left cell is the screen's corner.
  Child terminal({*xterm, "-ti", "vt340", "-geometry", "80x30+0+0", "-b", "0", "-bw", "0", "-fa", "DejaVu Sans Mono",
                  "-fs", "10", "-e", kCurveDemo, "curve", report.string()},
                 {"DISPLAY=" + display.name, "PATH=/usr/bin:/bin", "LANG=C.UTF-8", "HOME=" + directory.path().string()});

  std::string protocol;
  CellPixels cell;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline && protocol.empty()) {
    std::this_thread::sleep_for(50ms);
    std::ifstream in(report);
    in >> protocol >> cell.width >> cell.height;
  }
  ASSERT_EQ(protocol, "sixel") << "xterm as a VT340 should get sixel pictures (cell " << cell.width << " x "
                               << cell.height << ")";
  // With cells smaller than the mode's own (another font) the picture is smaller than the
  // framebuffer, and only the picture itself is compared.
  const bool enlarged = cell.width >= 8 && cell.height >= 16;

  const PredictionRun run = curveFixture();
  GraphicsScreen screen;
  screen.setMode(ScreenMode::graphicsHigh);
  drawCurve(screen, CurveVariant::high, run, startWindow(run.prediction));

  // The picture may take a moment to appear (longer on a loaded machine): screenshots until it
  // agrees, for up to 30 s.
  Agreement agreement;
  const auto shotDeadline = std::chrono::steady_clock::now() + 30s;
  do {
    std::this_thread::sleep_for(100ms);
    const auto shot = takeScreenshot(*xwd, display.name, directory.path() / "screen.xwd");
    ASSERT_TRUE(shot.has_value()) << "xwd gave no 24-bit screenshot";
    agreement = compare(screen, cell, *shot);
  } while (agreement.differing != 0 && std::chrono::steady_clock::now() < shotDeadline);

  std::cout << "cell " << cell.width << " x " << cell.height << ": " << agreement.compared
            << " picture pixels compared, " << agreement.differing << " differ; " << agreement.curveShown << " of "
            << agreement.curvePixels << " lit framebuffer pixels shown\n";
  EXPECT_GT(agreement.compared, 100000);
  EXPECT_EQ(agreement.differing, 0);
  if (enlarged) {
    EXPECT_GT(agreement.curvePixels, 5000);
    EXPECT_EQ(agreement.curveShown, agreement.curvePixels);
  }
}

}  // namespace
}  // namespace zorval::testing
