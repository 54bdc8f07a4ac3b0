// A temporary directory that a test works in: the program reads its data files from the
// current directory, so a test changes into a fresh one and is back where it was afterwards.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace zorval::testing {

class WorkDirectory {
 public:
  WorkDirectory();
  ~WorkDirectory();
  WorkDirectory(const WorkDirectory&) = delete;
  WorkDirectory& operator=(const WorkDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file below the directory (folders made as needed).
  void write(std::string_view relative, std::string_view content) const;
  // The whole content of a file below the directory.
  std::string read(std::string_view relative) const;
  // Makes a FIFO below the directory (folders made as needed); nothing ever writes to it.
  void makeFifo(std::string_view relative) const;
  // Makes a sparse file of `bytes` bytes of zeros below the directory: large, but it takes
  // next to no disk.
  void makeSparseFile(std::string_view relative, long long bytes) const;
  // Copies a folder's content (for example a fixture catalogue) into the directory.
  void copyFrom(const std::filesystem::path& folder) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace zorval::testing
