// The list and notes readers and the values formed from the list's fields.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "catalogue/notes.h"
#include "stations/screens.h"
#include "stations/selection.h"
#include "stations/subregions.h"
#include "catalogue/substation_list.h"

namespace zorval {
namespace {

// One station of 17 items in the usual four lines.
std::string station(int number, const std::string& name, const std::string& rest = "\"REF\",1,2,3,4,5\r\n6,7,8,9,10\r\n11,12,13,14\r\n") {
  // The first line carries items 1 and 2, and the default rest supplies the other fifteen (6 + 5 +
  // 4), so a replacement for rest must again bring fifteen items to make a complete station.
  // Quoting the name keeps a comma inside it from splitting the item.
  return std::to_string(number) + ",\"" + name + "\"\r\n" + rest;
}

TEST(SubstationList, ReadsAllSeventeenFieldsInOrder) {
  // The blanks around REF1 and -44 must be dropped from unquoted items, while the comma in the
  // quoted name must stay. The last line is a closing entry with an empty name.
  const ListReading reading = parseSubstationList(
      "7,\"SMITH COVE, EAST\"\r\nREF1 , -44 ,-30,-68,10,-1\r\n20,0,-20,95,3\r\n100,1111,500,2\r\n0,\"\"\r\n");
  ASSERT_EQ(reading.problem, ListProblem::none);
  EXPECT_EQ(reading.stationCount, 1);
  const SubstationEntry& e = reading.table[1];
  // The number in the file is only kept as data. Station 7 stands at table position 1 because
  // positions follow the order of reading.
  EXPECT_EQ(e.sourceNumber, 7);
  EXPECT_EQ(e.name, "SMITH COVE, EAST");
  EXPECT_EQ(e.referenceName, "REF1");
  EXPECT_EQ(e.latitudeDegrees, -44);
  EXPECT_EQ(e.latitudeMinutes, -30);
  EXPECT_EQ(e.longitudeDegrees, -68);
  EXPECT_EQ(e.longitudeMinutes, 10);
  EXPECT_EQ(e.highWaterHours, -1);
  EXPECT_EQ(e.highWaterMinutes, 20);
  EXPECT_EQ(e.lowWaterHours, 0);
  EXPECT_EQ(e.lowWaterMinutes, -20);
  EXPECT_EQ(e.highWaterRatio, 95);
  EXPECT_EQ(e.highWaterOffset, 3);
  EXPECT_EQ(e.lowWaterRatio, 100);
  EXPECT_EQ(e.lowWaterOffset, 1111);
  EXPECT_EQ(e.timeZone, 500);
  EXPECT_EQ(e.noteNumber, 2);
  EXPECT_TRUE(reading.table[2].name.empty());
  EXPECT_TRUE(reading.table[0].name.empty()) << "position 0 is never filled";
}

TEST(SubstationList, ItemsAreReadByItemNotByLine) {
  // Station 2 begins on the line where station 1 ends, and its own items break across lines in
  // unusual places. A reader that took one group per line would go wrong here.
  const ListReading reading = parseSubstationList("1,\"A\",\"R\",1,2,3,4,5,6,7,8,9,10,11,12,13,14,2,\"B\"\r\n\"R\",1\r\n2,3\r\n4,5,6,7,8,9,10,11,12,13,14,0,\"\"");
  ASSERT_EQ(reading.problem, ListProblem::none);
  EXPECT_EQ(reading.stationCount, 2);
  EXPECT_EQ(reading.table[2].name, "B");
  EXPECT_EQ(reading.table[2].noteNumber, 14);
  // The values 1 to 14 fill items 4 to 17, so the low water ratio, item 14, holds 11 and the note
  // number, item 17, holds 14.
  EXPECT_EQ(reading.table[2].lowWaterRatio, 11);
}

TEST(SubstationList, ClosingEntriesAndEndings) {
  struct Case {
    const char* what;
    std::string content;
    int stations;
    std::string closingName;  // name stored after the last station
  };
  // An entry is a closing one when the content ends after its number and name, whatever the
  // number: 9 with LAST WORD is accepted just as 0 with an empty name is. Leaving it out is no
  // problem either, provided the last station is complete.
  const Case cases[] = {
      {"only a closing entry", "0,\"\"\r\n", 0, ""},
      {"closing entry without a line end", station(1, "A") + "0,\"\"", 1, ""},
      {"closing entry with a name is stored", station(1, "A") + "9,\"LAST WORD\"\r\n", 1, "LAST WORD"},
      {"no closing entry after a complete station", station(1, "A") + station(2, "B"), 2, ""},
      {"blank lines after the closing entry", station(1, "A") + "0,\"\"\r\n\r\n  \r\n", 1, ""},
      {"an empty file", "", 0, ""},
      // The end-of-file mark ends the file whatever follows it, as for the notes.
      {"end mark after a complete station", station(1, "A") + "\x1a" + "2,\"B\"\r\n\"R\",1\r\n", 1, ""},
      {"end mark after a closing entry", station(1, "A") + "0,\"\"\r\n\x1a\x1a junk", 1, ""},
  };
  for (const auto& c : cases) {
    const ListReading reading = parseSubstationList(c.content);
    EXPECT_EQ(reading.problem, ListProblem::none) << c.what;
    EXPECT_EQ(reading.stationCount, c.stations) << c.what;
    // The slot after the last station receives the closing name, so with no stations it is
    // position 1. The next two checks show that the other fields keep their empty or zero values.
    EXPECT_EQ(reading.table[c.stations + 1].name, c.closingName) << c.what;
    EXPECT_EQ(reading.table[c.stations + 1].referenceName, "") << c.what;
    EXPECT_EQ(reading.table[c.stations + 1].latitudeDegrees, 0) << c.what;
  }
}

TEST(SubstationList, StopsAfterTheTwoHundredNinetyNinthStation) {
  std::string content;
  // Two stations more than the reader takes are written, followed by text that would be reported
  // as a bad number if reading went on. The result none therefore proves that reading stopped, not
  // merely that the surplus was dropped.
  for (int i = 1; i <= 301; ++i) content += station(i, "S" + std::to_string(i));
  content += "garbage that is never read";
  const ListReading reading = parseSubstationList(content);
  EXPECT_EQ(reading.problem, ListProblem::none);
  EXPECT_EQ(reading.stationCount, 299);
  EXPECT_EQ(reading.table[299].name, "S299");
  EXPECT_TRUE(reading.table[300].name.empty()) << "position 300 is never filled";
}

TEST(SubstationList, TroubleNamesTheStationAndItem) {
  struct Case {
    const char* what;
    std::string content;
    ListProblem problem;
    int position;
    // Items count from 1 to 17 through the whole station, not from the start of each line.
    int item;
  };
  // In the first case the reference is item 3, 1 and 2 are items 4 and 5, and so x3 is item 6. For
  // an early end the item named is the first one that could not be read: 6,7 are items 9 and 10,
  // which gives 11. The value 32767.5 is rounded to 32768 before the range check, one more than 16
  // bits hold.
  const Case cases[] = {
      {"word for a number", station(1, "A") + station(2, "B", "\"R\",1,2,x3,4,5\r\n6,7,8,9,10\r\n11,12,13,14\r\n"),
       ListProblem::notANumber, 2, 6},
      {"empty number item", station(1, "A", "\"R\",1,,3,4,5\r\n6,7,8,9,10\r\n11,12,13,14\r\n"), ListProblem::notANumber, 1, 5},
      {"number with trailing letters", "12a,\"A\"\r\n", ListProblem::notANumber, 1, 1},
      {"beyond 16 bits", station(1, "A", "\"R\",1,2,3,4,5\r\n6,7,8,9,40000\r\n11,12,13,14\r\n"), ListProblem::outOfRange, 1, 13},
      {"half rounds to even beyond 16 bits", station(1, "A", "\"R\",1,2,3,4,5\r\n6,7,8,9,10\r\n11,12,32767.5,14\r\n"),
       ListProblem::outOfRange, 1, 16},
      {"file ends inside group 3", station(1, "A") + "2,\"B\"\r\n\"R\",1,2,3,4,5\r\n6,7\r\n", ListProblem::endInsideStation, 2, 11},
      {"file ends inside group 1", station(1, "A") + "2\r\n", ListProblem::endInsideStation, 2, 2},
  };
  for (const auto& c : cases) {
    const ListReading reading = parseSubstationList(c.content);
    EXPECT_EQ(reading.problem, c.problem) << c.what;
    EXPECT_EQ(reading.position, c.position) << c.what;
    EXPECT_EQ(reading.item, c.item) << c.what;
    // The text for the user must give the same station position as the reading does.
    EXPECT_NE(describeListProblem(reading).find("Station " + std::to_string(c.position)), std::string::npos) << c.what;
  }
}

TEST(SubstationList, NumbersRoundHalfToEven) {
  // A half goes to the even neighbour: 7.5 becomes 8, but 6.5 becomes 6 and -2.5 becomes -2.
  // Exponents and a leading plus sign are also accepted, so 1E2 reads as 100.
  const ListReading reading = parseSubstationList(station(1, "A", "\"R\",7.5,6.5,-2.5,1E2,+5\r\n6,7,8,9,10\r\n11,12,13,14\r\n"));
  ASSERT_EQ(reading.problem, ListProblem::none);
  EXPECT_EQ(reading.table[1].latitudeDegrees, 8);
  EXPECT_EQ(reading.table[1].latitudeMinutes, 6);
  EXPECT_EQ(reading.table[1].longitudeDegrees, -2);
  EXPECT_EQ(reading.table[1].longitudeMinutes, 100);
  EXPECT_EQ(reading.table[1].highWaterHours, 5);
}

TEST(SubstationList, FileNameAndUnsafeAnswers) {
  EXPECT_EQ(listFileName(1, "3"), "SUBSTA\\SUBREG.13");
  EXPECT_EQ(listFileName(2, "5"), "SUBSTA\\SUBREG.25");
  EXPECT_EQ(listFileSuffix(5, "9"), "59");
  EXPECT_EQ(listFileSuffix(2, "abc"), "2abc") << "the answer is taken as typed";
  struct Case { std::string answer; bool safe; };
  // Two adjacent dots, either kind of slash and the control characters tried here are refused. A
  // single dot, a blank and an empty answer pass, so the check is not limited to digits.
  const Case cases[] = {{"5", true}, {"", true}, {"12", true}, {"a b", true}, {"5.", true},
                        {"../x", false}, {"..", false}, {"5/x", false}, {"5\\x", false},
                        {"x..y", false}, {std::string("5\n"), false}, {std::string("\x7f"), false}};
  for (const auto& c : cases) EXPECT_EQ(isSafeSubregionAnswer(c.answer), c.safe) << c.answer;
}

TEST(StationValues, PairDegreesAndTimeDifferences) {
  struct Pair { std::int16_t larger, smaller; float degrees; };
  // The sign of the degrees covers the minutes too, so -44 and 30 give -44.5 and not -43.5. With
  // zero degrees the minutes bring their own sign.
  const Pair positions[] = {{44, 30, 44.5f}, {-44, 30, -44.5f}, {0, -20, -20.0f / 60.0f}, {0, 30, 0.5f}, {0, 0, 0.0f}};
  for (const auto& p : positions)
    EXPECT_FLOAT_EQ(pairDegrees(p.larger, p.smaller), p.degrees) << p.larger << " " << p.smaller;

  struct Time { std::int16_t hours, minutes, difference; };
  // Hours and minutes combine under the sign of the hours: -1 and 20 give -(60 + 20) = -80.
  // Minutes of 1111 override the hours and come back unchanged. 600 hours would be 36000 minutes,
  // above the 16-bit limit of 32767.
  const Time times[] = {{-1, 20, -80}, {0, -20, -20}, {2, 5, 125}, {0, 0, 0}, {2, 1111, 1111}, {0, 1111, 1111},
                        {600, 0, 1111} /* beyond 16 bits: not available rather than wrapped */};
  for (const auto& t : times)
    EXPECT_EQ(timeDifferenceMinutes(t.hours, t.minutes), t.difference) << t.hours << " " << t.minutes;
}

TEST(StationValues, CorrectionsHandedOn) {
  SubstationEntry entry;
  entry.highWaterHours = -1;
  entry.highWaterMinutes = 20;
  entry.lowWaterHours = 2;
  entry.lowWaterMinutes = 1111;
  entry.highWaterRatio = 95;
  entry.highWaterOffset = 3;
  entry.lowWaterRatio = 110;
  entry.lowWaterOffset = 1111;
  entry.timeZone = -1275;
  // Only the times and the zone are converted. Ratios and offsets pass through as they are,
  // including 1111, and the zone is divided by 100, so -1275 becomes -12.75 hours.
  const StationCorrections c = formCorrections(entry);
  EXPECT_EQ(c.highWaterTimeDifference, -80);
  EXPECT_EQ(c.lowWaterTimeDifference, 1111);
  EXPECT_EQ(c.highWaterRatio, 95);
  EXPECT_EQ(c.lowWaterRatio, 110);
  EXPECT_EQ(c.highWaterOffset, 3);
  EXPECT_EQ(c.lowWaterOffset, 1111);
  EXPECT_FLOAT_EQ(c.timeZoneHours, -12.75f);
}

TEST(Notes, ReadsUpToFortyTwoItems) {
  std::string content = "\"First, with a comma\"\r\nSecond\r\n";
  // Fifty notes are offered so that the limit of 42 shows. Notes are numbered from 1, as their
  // index in the table is.
  for (int k = 3; k <= 50; ++k) content += "Note " + std::to_string(k) + "\r\n";
  const NotesReading reading = parseNotes(content);
  ASSERT_FALSE(reading.failed);
  EXPECT_EQ(reading.noteCount, 42);
  EXPECT_EQ(reading.notes[1], "First, with a comma");
  EXPECT_EQ(reading.notes[2], "Second");
  // This has to be an ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(findNote(reading, 42), nullptr);
  EXPECT_EQ(*findNote(reading, 42), "Note 42");
  EXPECT_EQ(findNote(reading, 43), nullptr) << "beyond the table";
  EXPECT_EQ(findNote(reading, 0), nullptr);
  EXPECT_EQ(findNote(reading, -3), nullptr);
}

TEST(Notes, ShortFilesAndEmptyFiles) {
  // A comma outside quotes separates notes just as a line end does, so two lines give three notes.
  const NotesReading three = parseNotes("One,Two\r\nThree\r\n");
  ASSERT_FALSE(three.failed);
  EXPECT_EQ(three.noteCount, 3);
  EXPECT_EQ(*findNote(three, 3), "Three");
  EXPECT_EQ(findNote(three, 4), nullptr) << "a note beyond the file's items shows nothing";
  EXPECT_TRUE(three.notes[4].empty());

  // Unlike the station list, where empty content is a valid list of no stations, notes without a
  // first item count as a failure. Blank lines do not supply one.
  EXPECT_TRUE(parseNotes("").failed) << "the first item of an empty file is past its end";
  EXPECT_TRUE(parseNotes("\r\n  \r\n").failed);
  EXPECT_TRUE(parseNotes("\x1aText after the end mark\r\n").failed) << "the end mark ends the file";
  const NotesReading marked = parseNotes("One\r\n\x1aTwo\r\n");
  ASSERT_FALSE(marked.failed);
  EXPECT_EQ(marked.noteCount, 1);
  EXPECT_EQ(notesFileName(3), "NOTES.3");
}

TEST(Subregions, NamesByRegionAndAnswer) {
  // Fills the table that the lookups below read, so it comes before them.
  setUpSubregionNames();
  const SubregionNameTable& table = subregionNames();
  int filled = 0;
  for (const auto& text : table) filled += !text.empty();
  EXPECT_EQ(filled, 39);
  // A name's slot is 10 times the region plus the subregion, which leaves the slots for subregion
  // 0 empty. That is why the answer x, taken as 0, finds an empty name below.
  for (int region = 0; region <= 6; ++region) EXPECT_TRUE(subregionNameAt(10 * region).empty()) << region;
  EXPECT_EQ(subregionName(2, "3"), "(3) Maine - New Hampshire");
  EXPECT_EQ(subregionName(2, "4"), "(4) Massachussets-Connecticut");
  EXPECT_EQ(subregionName(5, "2"), "(2) Japan (Inland Sea) ");
  EXPECT_EQ(subregionName(1, "7"), "(7) USSR (Barents Sea)");
  EXPECT_EQ(subregionName(5, "9"), "(9) Burma-South Africa; Indian Ocean Islands");
  EXPECT_TRUE(subregionName(1, "8").empty());
  EXPECT_TRUE(subregionName(3, "6").empty());
  EXPECT_TRUE(subregionName(7, "3").empty()) << "outside the table";
  EXPECT_TRUE(subregionName(-2, "1").empty()) << "outside the table";
  EXPECT_TRUE(subregionName(2, "1e9").empty()) << "outside the table";
  EXPECT_EQ(subregionName(2, "x"), "") << "a word counts as subregion 0";
}

TEST(Listing, LatitudeAndLongitudePieces) {
  struct Case { std::int16_t degrees, minutes; const char* latitude; const char* longitude; };
  // The sign comes first, then the degrees padded to two places for latitude and three for
  // longitude. With zero degrees the minutes decide the sign, and a pair of zeros gives blanks of
  // the same width. Degrees too long for the padding widen the text, as -122 does for latitude.
  const Case cases[] = {
      {40, 5, "+40:05", "+ 40:05"}, {-73, 59, "-73:59", "- 73:59"}, {0, -30, "- 0:30", "-  0:30"},
      {0, 0, "      ", "       "},  {5, 0, "+ 5:00", "+  5:00"},  {-122, 20, "-122:20", "-122:20"},
      {0, 30, "+ 0:30", "+  0:30"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(latitudePieces(c.degrees, c.minutes), c.latitude) << c.degrees << " " << c.minutes;
    EXPECT_EQ(longitudePieces(c.degrees, c.minutes), c.longitude) << c.degrees << " " << c.minutes;
  }
}

TEST(Vicinity, EntriesAreDegreesMinutesSeconds) {
  struct Case { float entry; double degrees; };
  // The digits after the point are minutes and then seconds: 40.2830 is 40 degrees 28 minutes 30
  // seconds, and 75 minutes carry over to 41.25. As a float, 40.28 lies slightly below its decimal
  // value, so plain truncation would read 27 minutes and miss by about 0.011 degrees, far beyond
  // the tolerance.
  const Case cases[] = {
      {40.3f, 40.5}, {40.28f, 40.0 + 28.0 / 60.0}, {40.5f, 40.0 + 50.0 / 60.0}, {40.75f, 41.25},
      {-70.15f, -70.25}, {40.2830f, 40.0 + 28.0 / 60.0 + 30.0 / 3600.0}, {0.0f, 0.0}, {-0.3f, -0.5}, {179.48f, 179.8},
  };
  for (const auto& c : cases) EXPECT_NEAR(entryDegrees(c.entry), c.degrees, 1e-5) << c.entry;
}

TEST(Vicinity, BoxBoundsAreStrict) {
  struct Case { const char* what; float userLat, userLon, lat, lon; double w; bool inside; };
  // Longitude is allowed w divided by the cosine of the latitude. At 40 degrees that is 0.5 /
  // 0.766, about 0.653; at 60 degrees the limit doubles to 1.0, hence 0.9 is inside and 1.1
  // outside.
  const double c40 = std::cos(40.0 * 0.0174532925199433);
  // A difference equal to w is already outside. Across the date line the shorter way counts: 179.8
  // to -179.9 is 0.3 degrees, not 359.7.
  const Case cases[] = {
      {"on the station", 40.0f, -70.0f, 40.0f, -70.0f, 0.5, true},
      {"0.5 of latitude away", 40.0f, -70.0f, 40.5f, -70.0f, 0.5, false},
      {"0.6 away, narrow", 40.0f, -70.0f, 40.6f, -70.0f, 0.5, false},
      {"0.6 away, wide", 40.0f, -70.0f, 40.6f, -70.0f, 1.0, true},
      {"just inside w/c of longitude", 40.0f, -70.0f, 40.0f, static_cast<float>(-70.0 + 0.5 / c40 - 1e-4), 0.5, true},
      {"just beyond w/c of longitude", 40.0f, -70.0f, 40.0f, static_cast<float>(-70.0 + 0.5 / c40 + 1e-4), 0.5, false},
      {"60 degrees, 0.9 of longitude", 60.0f, 10.0f, 60.0f, 10.9f, 0.5, true},
      {"60 degrees, 1.1 of longitude", 60.0f, 10.0f, 60.0f, 11.1f, 0.5, false},
      {"60 degrees, 1.9 of longitude, wide", 60.0f, 10.0f, 60.0f, 11.9f, 1.0, true},
      {"date line, user east", 10.0f, 179.8f, 10.0f, -179.9f, 0.5, true},
      {"date line, user west", -10.0f, -179.8f, -10.0f, 179.9f, 0.5, true},
      {"far from the date line", 10.0f, 100.0f, 10.0f, -100.0f, 1.0, false},
  };
  for (const auto& k : cases) EXPECT_EQ(inSearchBox(k.userLat, k.userLon, k.lat, k.lon, k.w), k.inside) << k.what;
}

}  // namespace
}  // namespace zorval
