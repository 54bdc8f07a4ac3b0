#include "datafile/hostfile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/workdir.h"

namespace zorval {
namespace {

namespace fs = std::filesystem;
using testing::WorkDirectory;

ErrorNumber errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const NumberedError& error) {
    return error.number();
  }
  ADD_FAILURE() << "no error";
  return ErrorNumber::subscriptOutOfRange;
}

// Names of the entries of the current directory.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(HostPath, BackslashesAndLetterCase) {
  WorkDirectory dir;
  dir.write("substa/SubReg.1", "x");
  dir.write("HISTORY.DAT", "h");
  dir.write("history.dat", "other");
  struct Case {
    std::string dos, host;
  };
  for (const Case& c : {
           Case{"SUBSTA\\SUBREG.1", "substa/SubReg.1"},
           Case{"substa\\subreg.1", "substa/SubReg.1"},
           Case{"HISTORY.DAT", "HISTORY.DAT"},           // the exact name wins
           Case{"SUBSTA\\SUBREG.2", "substa/SUBREG.2"},  // a new file in a matched folder
           Case{"NONE\\SUBREG.1", "NONE/SUBREG.1"},
       }) {
    EXPECT_EQ(hostPath(c.dos).string(), c.host) << c.dos;
  }
  EXPECT_EQ(readWholeFile("Substa\\subreg.1"), "x");
}

TEST(HostFiles, ReadingReportsHostErrorsByNumber) {
  WorkDirectory dir;
  dir.write("REFSTA/A.xhc", "1,2\r\n");
  EXPECT_EQ(readWholeFile("REFSTA\\A.XHC"), "1,2\r\n");
  EXPECT_EQ(errorOf([] { readWholeFile("NOTES.9"); }), ErrorNumber::fileNotFound);
  EXPECT_EQ(errorOf([] { readWholeFile("NOWHERE\\NOTES.9"); }), ErrorNumber::pathNotFound);
  EXPECT_EQ(errorOf([] { readWholeFile("REFSTA"); }), ErrorNumber::pathFileAccessError);
}

TEST(HostFiles, EndlessHugeAndSpecialFilesAreRefusedAtOnce) {
  WorkDirectory dir;
  dir.makeFifo("PIPE.PRD");
  dir.makeSparseFile("HUGE.PRD", 300LL << 20);
  dir.makeSparseFile("BIG.PRD", static_cast<long long>(kLargestDataFile) + 1);
  dir.makeSparseFile("LARGEST.PRD", static_cast<long long>(kLargestDataFile));
  struct rusage before {};
  getrusage(RUSAGE_SELF, &before);
  for (const char* name : {"/dev/zero", "/dev/null", "PIPE.PRD", "HUGE.PRD", "BIG.PRD"}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf([name] { readWholeFile(name); }), ErrorNumber::pathFileAccessError) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
  }
  EXPECT_EQ(readWholeFile("LARGEST.PRD").size(), kLargestDataFile);
  struct rusage after {};
  getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 16 * 1024) << "kilobytes";
}

TEST(HostFiles, WritingReplacesTheWholeFileOrNothing) {
  WorkDirectory dir;
  writeWholeFile("HISTORY.DAT", "first\r\n");
  writeWholeFile("HISTORY.DAT", "second\r\n");
  EXPECT_EQ(dir.read("HISTORY.DAT"), "second\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"HISTORY.DAT"});

  EXPECT_EQ(errorOf([] { writeWholeFile("MISSING\\FILE.DAT", "x"); }), ErrorNumber::pathNotFound);
  fs::create_directory("FOLDER");
  EXPECT_EQ(errorOf([] { writeWholeFile("FOLDER", "x"); }), ErrorNumber::pathFileAccessError);
  dir.makeFifo("PIPE");
  EXPECT_EQ(errorOf([] { writeWholeFile("PIPE", "x"); }), ErrorNumber::pathFileAccessError);
  EXPECT_TRUE(fs::is_fifo("PIPE")) << "left in its place";

  // A write that fails half-way (the file size limit stands in for a full disk) leaves the
  // old file as it was and no temporary file behind.
  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string detail;
  const ErrorNumber number = errorOf([&] {
    try {
      writeWholeFile("HISTORY.DAT", "a much longer third content\r\n");
    } catch (const NumberedError& error) {
      detail = error.detail();
      throw;
    }
  });
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_EQ(number, ErrorNumber::diskFull);
  EXPECT_FALSE(detail.empty());
  EXPECT_EQ(dir.read("HISTORY.DAT"), "second\r\n");
  EXPECT_EQ(entries(), (std::vector<std::string>{"FOLDER", "HISTORY.DAT", "PIPE"}));
}

TEST(HostFiles, PlainNameParts) {
  for (const char* good : {"SEATTLE", "A.XHC", "Port Townsend", "x-1_2"}) EXPECT_TRUE(isPlainNamePart(good)) << good;
  for (const char* bad : {"", ".", "..", "A/B", "A\\B", "A\nB", "\x7f"}) EXPECT_FALSE(isPlainNamePart(bad)) << bad;
}

}  // namespace
}  // namespace zorval
