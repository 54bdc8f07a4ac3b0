#include "tests/fuzz/scratch.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zorval::fuzz {
namespace {

struct ScratchFolder {
  std::filesystem::path path;
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorval-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

const std::filesystem::path& scratchFolder() {
  static const ScratchFolder folder;
  return folder.path;
}

}  // namespace

InScratchDirectory::InScratchDirectory() : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(scratchFolder());
}

InScratchDirectory::~InScratchDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

void InScratchDirectory::write(const std::filesystem::path& relative, std::string_view content) const {
  const std::filesystem::path file = scratchFolder() / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string InScratchDirectory::read(const std::filesystem::path& relative) const {
  std::ifstream in(scratchFolder() / relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zorval::fuzz
