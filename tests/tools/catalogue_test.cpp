// The delivered catalogue under data/: every file the program reads is there, in the form its
// readers accept, and the values stay inside the ranges the screens and the engine expect.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/items.h"
#include "engine/harmonic_constants.h"
#include "catalogue/notes.h"
#include "stations/selection.h"
#include "stations/subregions.h"
#include "catalogue/substation_list.h"
#include "datafile/errors.h"

namespace zorval {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameColumns = 34;  // the listing's name column
constexpr std::size_t kNoteColumns = 76;  // a note printed from column 4
constexpr int kSlots = 110;

const fs::path& dataDir() {
  static const fs::path dir = fs::path(ZORVAL_SOURCE_DIR) / "data";
  return dir;
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One list as the program reads it, with its file name.
struct List {
  std::string file;
  ListReading reading;
  bool closingEntry = false;  // the file ends with group 1 of an entry after the last station
  std::string closingName;
};

// Every list file that the subregion menus can name.
std::vector<List> readAllLists() {
  setUpSubregionNames();
  std::vector<List> lists;
  for (int index = 0; index < kSubregionNameEntries; ++index) {
    if (subregionNameAt(index).empty()) continue;
    List list;
    list.file = "SUBREG." + std::to_string(index);
    const std::string content = readFile(dataDir() / "SUBSTA" / list.file);
    list.reading = parseSubstationList(content);
    // The same file read item by item as the list reader does: group 1, then the end test.
    ItemReader items(content);
    try {
      for (int station = 0; station <= kMaxStations && !items.atEnd(); ++station) {
        items.readInteger();
        const std::string name = items.readText();
        if (items.atEnd()) {
          list.closingEntry = true;
          list.closingName = name;
          break;
        }
        items.readText();
        for (int item = 4; item <= 17; ++item) items.readInteger();
      }
    } catch (const NumberedError&) {
      list.closingEntry = false;
    }
    lists.push_back(std::move(list));
  }
  return lists;
}

const std::vector<List>& allLists() {
  static const std::vector<List> lists = readAllLists();
  return lists;
}

bool isDosStem(const std::string& name) {
  if (name.empty() || name.size() > 8) return false;
  for (const char c : name)
    if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)))) return false;
  return true;
}

TEST(Catalogue, EverySubregionHasAListThatReadsToItsClosingEntry) {
  ASSERT_EQ(allLists().size(), 39u);  // 7 + 9 + 5 + 9 + 9 subregions
  int populated = 0;
  for (const List& list : allLists()) {
    SCOPED_TRACE(list.file);
    EXPECT_EQ(list.reading.problem, ListProblem::none) << describeListProblem(list.reading);
    EXPECT_TRUE(list.closingEntry);
    EXPECT_EQ(list.closingName, "");
    EXPECT_LE(list.reading.stationCount, kMaxStations);
    EXPECT_TRUE(list.reading.table[list.reading.stationCount + 1].name.empty());
    if (list.reading.stationCount > 0) ++populated;
  }
  EXPECT_GE(populated, 35);
}

TEST(Catalogue, NamesFitTheirColumnsAndAreUniqueAndSorted) {
  for (const List& list : allLists()) {
    SCOPED_TRACE(list.file);
    std::set<std::string> seen;
    std::string previous;
    for (int p = 1; p <= list.reading.stationCount; ++p) {
      const SubstationEntry& e = list.reading.table[p];
      SCOPED_TRACE(e.name);
      EXPECT_FALSE(e.name.empty());
      EXPECT_LE(e.name.size(), kNameColumns);
      EXPECT_EQ(e.name.find('"'), std::string::npos);
      EXPECT_NE(e.name.front(), ' ');
      std::string upper = e.name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      EXPECT_TRUE(seen.insert(upper).second) << "name twice in one list";
      EXPECT_LE(previous, upper) << "list out of alphabetical order";
      previous = upper;
      EXPECT_TRUE(isDosStem(e.referenceName)) << e.referenceName;
    }
  }
}

TEST(Catalogue, EntriesKeepTheirValuesInRange) {
  for (const List& list : allLists()) {
    SCOPED_TRACE(list.file);
    for (int p = 1; p <= list.reading.stationCount; ++p) {
      const SubstationEntry& e = list.reading.table[p];
      SCOPED_TRACE(e.name);
      // Pairs: the smaller unit carries a sign only when the larger one is 0.
      const auto pairOk = [](int large, int small, int limit) {
        return large != 0 ? small >= 0 && small < 60 && std::abs(large) <= limit : std::abs(small) < 60;
      };
      EXPECT_TRUE(pairOk(e.latitudeDegrees, e.latitudeMinutes, 90));
      EXPECT_TRUE(pairOk(e.longitudeDegrees, e.longitudeMinutes, 180));
      EXPECT_LE(std::abs(pairDegrees(e.latitudeDegrees, e.latitudeMinutes)), 90.0f);
      EXPECT_TRUE(pairOk(e.highWaterHours, e.highWaterMinutes, 24));
      EXPECT_TRUE(pairOk(e.lowWaterHours, e.lowWaterMinutes, 24));
      EXPECT_GT(e.highWaterRatio, 0);
      EXPECT_GT(e.lowWaterRatio, 0);
      EXPECT_LE(std::abs(e.highWaterOffset), 100);  // tenths of a foot
      EXPECT_LE(std::abs(e.lowWaterOffset), 100);
      EXPECT_GE(e.timeZone, -1400);  // UTC+14
      EXPECT_LE(e.timeZone, 1200);   // UTC-12
      EXPECT_GE(e.noteNumber, 1);
      EXPECT_LE(e.noteNumber, kMaxNotes);
    }
  }
}

// The constants file of a reference as read item by item: header, then 110 pairs.
struct Constants {
  bool complete = false;
  bool endsAfterPairs = false;
  std::int16_t meanLevel = 0;
  std::vector<std::int16_t> amplitude, epoch;
};

Constants readConstants(const fs::path& file) {
  Constants c;
  ItemReader items(readFile(file));
  try {
    c.meanLevel = items.readInteger();
    items.readInteger();
    for (int k = 1; k <= kSlots; ++k) {
      c.amplitude.push_back(items.readInteger());
      c.epoch.push_back(items.readInteger());
    }
    c.complete = true;
    c.endsAfterPairs = items.atEnd();
  } catch (const NumberedError&) {
  }
  return c;
}

TEST(Catalogue, EveryReferenceHasAConstantsFileOfTheHeaderAnd110Pairs) {
  std::set<std::string> references;
  for (const List& list : allLists())
    for (int p = 1; p <= list.reading.stationCount; ++p) references.insert(list.reading.table[p].referenceName);
  ASSERT_FALSE(references.empty());
  for (const std::string& name : references) {
    SCOPED_TRACE(name);
    const fs::path file = dataDir() / "REFSTA" / (name + ".xhc");
    ASSERT_TRUE(fs::exists(file));
    const Constants c = readConstants(file);
    ASSERT_TRUE(c.complete);
    EXPECT_TRUE(c.endsAfterPairs);
    // The engine's own reader takes the same values.
    const std::optional<HarmonicConstants> engine = parseHarmonicConstants(readFile(file));
    ASSERT_TRUE(engine.has_value());
    EXPECT_EQ(engine->meanLevel, c.meanLevel);
    for (int k = 1; k <= kSlots; ++k) {
      EXPECT_EQ(engine->amplitude[k], c.amplitude[k - 1]);
      EXPECT_EQ(engine->epoch[k], c.epoch[k - 1]);
    }
    int active = 0;
    for (int k = 0; k < kSlots; ++k) {
      EXPECT_GE(c.amplitude[k], 0);
      EXPECT_GE(c.epoch[k], 0);
      EXPECT_LT(c.epoch[k], 3600);
      if (c.amplitude[k] != 0) ++active;
      // Slots 103 to 110 have no speed: a value there would add a constant, not a tide.
      if (k >= 102) {
        EXPECT_EQ(c.amplitude[k], 0);
      }
    }
    EXPECT_GT(c.amplitude[33] + c.amplitude[32], 0) << "no M2 and no K1";
    EXPECT_GE(active, 4);
    // Mean sea level lies at most a little below chart datum (Great Lakes) and within the
    // largest tidal ranges above it.
    EXPECT_GE(c.meanLevel, -1000);
    EXPECT_LE(c.meanLevel, 30000);
  }
  // And no constants file that no list uses.
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dataDir() / "REFSTA")) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".xhc");
    EXPECT_TRUE(references.count(entry.path().stem().string()) == 1) << entry.path();
  }
  EXPECT_EQ(files, references.size());
}

TEST(Catalogue, NotesFilesHoldTheNoteOfEveryStation) {
  std::map<int, int> highestNote;
  for (const List& list : allLists()) {
    const int region = std::stoi(list.file.substr(7, 1));
    for (int p = 1; p <= list.reading.stationCount; ++p)
      highestNote[region] = std::max(highestNote[region], int{list.reading.table[p].noteNumber});
  }
  for (int region = 1; region <= kRegions; ++region) {
    SCOPED_TRACE(region);
    const fs::path file = dataDir() / ("NOTES." + std::to_string(region));
    ASSERT_TRUE(fs::exists(file));
    const NotesReading notes = parseNotes(readFile(file));
    ASSERT_FALSE(notes.failed);
    EXPECT_LE(highestNote[region], notes.noteCount);
    for (int k = 1; k <= notes.noteCount; ++k) {
      EXPECT_FALSE(notes.notes[k].empty());
      EXPECT_LE(notes.notes[k].size(), kNoteColumns);
    }
  }
}

TEST(Catalogue, HistoryNamesAStationAtItsPosition) {
  ItemReader items(readFile(dataDir() / "HISTORY.DAT"));
  const std::int16_t region = items.readInteger();
  const std::string answer = items.readText();
  const std::string name = items.readText();
  const std::int16_t position = items.readInteger();
  EXPECT_TRUE(items.atEnd());
  const std::string file = "SUBREG." + std::to_string(region) + answer;
  const List* list = nullptr;
  for (const List& l : allLists())
    if (l.file == file) list = &l;
  ASSERT_NE(list, nullptr) << file;
  ASSERT_GE(position, 1);
  ASSERT_LE(position, list->reading.stationCount);
  EXPECT_EQ(list->reading.table[position].name, name);
}

}  // namespace
}  // namespace zorval
