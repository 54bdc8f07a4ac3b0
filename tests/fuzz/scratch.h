// A private folder for the readers that only read from the current directory: created once
// per process, entered for one check and left again, removed when the process ends.
#pragma once

#include <filesystem>
#include <string_view>

namespace zorval::fuzz {

class InScratchDirectory {
 public:
  InScratchDirectory();
  ~InScratchDirectory();
  InScratchDirectory(const InScratchDirectory&) = delete;
  InScratchDirectory& operator=(const InScratchDirectory&) = delete;

  // Replaces a file below the folder (folders made as needed).
  void write(const std::filesystem::path& relative, std::string_view content) const;
  // The whole content of a file below the folder.
  std::string read(const std::filesystem::path& relative) const;

 private:
  std::filesystem::path previous_;
};

}  // namespace zorval::fuzz
