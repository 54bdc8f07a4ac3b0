// Replays every seed and every kept crash input of the fuzz targets through their checks, so
// that the normal suite catches a reader that breaks again on an input it once failed on.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/checks.h"

namespace zorval::fuzz {

// Names the target in test output.
void PrintTo(const Target& target, std::ostream* out);
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZORVAL_SOURCE_DIR;

std::string contentOf(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether a file name matches a pattern whose "*" stands for any run of characters.
bool matches(std::string_view name, std::string_view pattern) {
  const std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return name == pattern;
  const std::string_view head = pattern.substr(0, star);
  if (!name.starts_with(head)) return false;
  name.remove_prefix(head.size());
  pattern.remove_prefix(star + 1);
  for (std::size_t k = 0; k <= name.size(); ++k)
    if (matches(name.substr(k), pattern)) return true;
  return false;
}

std::vector<fs::path> filesIn(const fs::path& folder, std::string_view pattern = "*") {
  std::vector<fs::path> files;
  std::error_code error;
  if (!fs::is_directory(folder, error)) return files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file() && matches(entry.path().filename().string(), pattern)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The seeds of a target: its own corpus folder and the sources named in seeds.txt.
std::vector<fs::path> seedsOf(std::string_view target) {
  std::vector<fs::path> files = filesIn(kSource / "tests/fuzz/corpus" / target);
  std::ifstream list(kSource / "tests/fuzz/seeds.txt");
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream fields(line);
    std::string name, path;
    std::size_t most = SIZE_MAX;
    if (!(fields >> name >> path) || name.starts_with("#") || name != target) continue;
    fields >> most;
    const fs::path full = kSource / path;
    std::vector<fs::path> found = filesIn(full.parent_path(), full.filename().string());
    if (found.size() > most) found.resize(most);
    files.insert(files.end(), found.begin(), found.end());
  }
  return files;
}

void replay(const Target& target, const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    try {
      target.check(contentOf(file));
    } catch (const CheckFailed& failure) {
      ADD_FAILURE() << failure.what();
    } catch (const std::exception& error) {
      ADD_FAILURE() << "exception escaped: " << error.what();
    } catch (...) {
      ADD_FAILURE() << "a non-standard exception escaped";
    }
  }
}

class FuzzReplay : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzReplay, SeedsHoldEveryProperty) {
  const std::vector<fs::path> seeds = seedsOf(GetParam().name);
  ASSERT_FALSE(seeds.empty()) << "no seeds for " << GetParam().name;
  replay(GetParam(), seeds);
}

TEST_P(FuzzReplay, KeptCrashInputsHoldEveryProperty) {
  replay(GetParam(), filesIn(kSource / "tests/fuzz/regressions" / GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(targets().begin(), targets().end()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

// The checks are not blind: a reader that broke its promise would be caught.
TEST(FuzzChecks, CatchABrokenProperty) {
  EXPECT_THROW(failCheck("on purpose", __FILE__, __LINE__), CheckFailed);
  // Bytes that run out give zeros rather than reading on.
  ByteSource source("\x01");
  EXPECT_EQ(source.word(), 1);
  EXPECT_EQ(source.dword(), 0u);
  EXPECT_TRUE(source.empty());
}

}  // namespace
}  // namespace zorval::fuzz
