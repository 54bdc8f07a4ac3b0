// A catalogue file mapped into memory for as long as its owner lives: STATIONS.CSV is
// searched where it lies, not copied.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace zorval::tides {

class MappedFile {
 public:
  // Opens without blocking and maps a regular file of at most `limit` bytes. Throws Failure
  // "cannot read PATH: why" for anything else (a folder, a FIFO, a device, a file too large).
  MappedFile(const std::filesystem::path& path, std::size_t limit);
  ~MappedFile();
  MappedFile(MappedFile&& other) noexcept;
  MappedFile& operator=(MappedFile&&) = delete;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  std::string_view text() const { return {static_cast<const char*>(address_), size_}; }

 private:
  void* address_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace zorval::tides
