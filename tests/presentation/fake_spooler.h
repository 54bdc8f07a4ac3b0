// A stand-in print spooler for tests: `lp` and `lpstat` scripts in a temporary folder that
// becomes the whole PATH while the object lives. The stand-in `lp` keeps each job's standard
// input and arguments in numbered files, so a test reads back exactly what was printed.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace zorval::testing {

class FakeSpooler {
 public:
  struct Behaviour {
    bool haveLp = true;
    bool haveLpstat = true;
    // What `lpstat -r -d -a` prints.
    std::string lpstatOutput =
        "scheduler is running\n"
        "system default destination: TestQueue\n"
        "TestQueue accepting requests since Mon 01 Jan 2024 00:00:00\n";
    int lpstatSleepSeconds = 0;
    int lpExitStatus = 0;
    int lpSleepSeconds = 0;
    bool lpReadsInput = true;  // false: exits without reading its standard input
  };

  FakeSpooler();
  explicit FakeSpooler(const Behaviour& behaviour) {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorval-spool-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary directory");
    dir_ = pattern;
    if (behaviour.haveLpstat) {
      write("lpstat.out", behaviour.lpstatOutput);
      script("lpstat", "#!/bin/sh\n" + sleep(behaviour.lpstatSleepSeconds) + "/bin/cat '" + (dir_ / "lpstat.out").string() + "'\n");
    }
    if (behaviour.haveLp) {
      const std::string d = dir_.string();
      std::string body = "#!/bin/sh\n";
      body += "n=$(( $(/bin/cat '" + d + "/count' 2>/dev/null || echo 0) + 1 ))\n";
      body += "echo $n > '" + d + "/count'\n";
      body += "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + d + "/args-'$n\n";
      body += sleep(behaviour.lpSleepSeconds);
      if (behaviour.lpReadsInput) body += "/bin/cat > '" + d + "/job-'$n\n";
      body += "exit " + std::to_string(behaviour.lpExitStatus) + "\n";
      script("lp", body);
    }
    if (const char* path = std::getenv("PATH")) savedPath_ = path;
    ::setenv("PATH", dir_.c_str(), 1);
  }

  ~FakeSpooler() {
    ::setenv("PATH", savedPath_.c_str(), 1);
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  FakeSpooler(const FakeSpooler&) = delete;
  FakeSpooler& operator=(const FakeSpooler&) = delete;

  // The jobs `lp` received, in order (their standard input).
  std::vector<std::string> jobs() const { return numbered("job-"); }
  // The argument lists `lp` was started with, one argument a line.
  std::vector<std::string> arguments() const { return numbered("args-"); }
  // Removes the stand-in `lp` (as if the spooler went away between two openings).
  void removeLp() const { std::filesystem::remove(dir_ / "lp"); }
  const std::filesystem::path& folder() const { return dir_; }

 private:
  static std::string sleep(int seconds) {
    return seconds > 0 ? "/bin/sleep " + std::to_string(seconds) + "\n" : std::string{};
  }
  void write(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
  }
  void script(const std::string& name, const std::string& body) const {
    write(name, body);
    ::chmod((dir_ / name).c_str(), 0755);
  }
  std::string read(const std::filesystem::path& file) const {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::vector<std::string> numbered(const std::string& prefix) const {
    std::vector<std::string> out;
    for (int n = 1; std::filesystem::exists(dir_ / (prefix + std::to_string(n))); ++n) {
      out.push_back(read(dir_ / (prefix + std::to_string(n))));
    }
    return out;
  }

  std::filesystem::path dir_;
  std::string savedPath_;
};

inline FakeSpooler::FakeSpooler() : FakeSpooler(Behaviour{}) {}

}  // namespace zorval::testing
