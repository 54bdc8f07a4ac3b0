/*
 * Maps a catalogue file read-only and gives the mapping a single owner. The constructor opens,
 * checks and maps, turning each failure into a Failure that names the path; the destructor unmaps.
 */
#include "catalogue/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "catalogue/failure.h"

namespace zorval::tides {

MappedFile::MappedFile(const std::filesystem::path& path, std::size_t limit) {
  const auto refuse = [&](const std::string& why) { return Failure("cannot read " + path.string() + ": " + why); };
  // Without blocking: a FIFO without a writer must not hold the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw refuse(std::strerror(errno));
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    // Saved first, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    throw refuse(std::strerror(error));
  }
  std::string problem;
  if (S_ISDIR(info.st_mode)) {
    problem = "it is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    problem = "not a regular file";
  } else if (static_cast<std::size_t>(info.st_size) > limit) {
    problem = "larger than any catalogue file";
  }
  // mmap refuses a length of 0, so an empty file is accepted unmapped: the address stays null, the
  // text is empty and the destructor has nothing to release.
  if (!problem.empty() || info.st_size == 0) {
    ::close(fd);
    if (!problem.empty()) throw refuse(problem);
    return;
  }
  void* address = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping outlives the descriptor, which can be closed at once whether or not mmap
  // succeeded.
  const int error = errno;
  ::close(fd);
  if (address == MAP_FAILED) throw refuse(std::strerror(error));
  address_ = address;
  size_ = static_cast<std::size_t>(info.st_size);
}

// The source is emptied so that its destructor does not unmap the same pages again.
MappedFile::MappedFile(MappedFile&& other) noexcept : address_(other.address_), size_(other.size_) {
  other.address_ = nullptr;
  other.size_ = 0;
}

MappedFile::~MappedFile() {
  if (address_ != nullptr) ::munmap(address_, size_);
}

}  // namespace zorval::tides
