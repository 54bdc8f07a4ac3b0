// Reading harmonic constants files and building the active constituent list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/harmonic_constants.h"
#include "engine/prediction.h"
#include "tests/support/workdir.h"

namespace zorval {
namespace {

// A constants text: the header, then one "amplitude,epoch" line per pair given.
std::string constantsText(std::string header, const std::vector<std::pair<int, int>>& pairs) {
  std::string text = header + "\r\n";
  for (auto [a, e] : pairs) text += std::to_string(a) + "," + std::to_string(e) + "\r\n";
  return text;
}

std::vector<std::pair<int, int>> zeros(int count) { return std::vector<std::pair<int, int>>(static_cast<std::size_t>(count), {0, 0}); }

TEST(HarmonicConstantsFile, HeaderThatCannotBeRead) {
  const std::vector<std::string> texts = {"", "\r\n", "5000", "5000,", "40000,0\r\n", "5000,99999\r\n"};
  for (const std::string& text : texts) {
    EXPECT_FALSE(parseHarmonicConstants(text).has_value()) << '"' << text << '"';
  }
}

TEST(HarmonicConstantsFile, ReadsSlotsInLineOrder) {
  auto pairs = zeros(110);
  pairs[0] = {58, 2007};      // slot 1
  pairs[33] = {4512, 1093};   // slot 34
  pairs[109] = {-12, -3600};  // slot 110
  std::optional<HarmonicConstants> c = parseHarmonicConstants(constantsText("5123,-50", pairs) + "7,7\r\n");
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->meanLevel, 5123);
  EXPECT_EQ(c->secondHeaderValue, -50);
  EXPECT_EQ(c->amplitude[1], 58);
  EXPECT_EQ(c->epoch[1], 2007);
  EXPECT_EQ(c->amplitude[34], 4512);
  EXPECT_EQ(c->epoch[34], 1093);
  EXPECT_EQ(c->amplitude[110], -12);
  EXPECT_EQ(c->epoch[110], -3600);
  EXPECT_EQ(c->amplitude[0], 0);  // items after the 110th pair are not read
}

TEST(HarmonicConstantsFile, ShortAndFaultyConstituentLines) {
  auto full = zeros(110);
  full[33] = {4512, 1093};
  full[41] = {705, 1428};
  // 102 lines predict the same as the file completed with 8 zero lines.
  std::vector<std::pair<int, int>> first102(full.begin(), full.begin() + 102);
  std::optional<HarmonicConstants> shortFile = parseHarmonicConstants(constantsText("100,0", first102));
  std::optional<HarmonicConstants> fullFile = parseHarmonicConstants(constantsText("100,0", full));
  ASSERT_TRUE(shortFile && fullFile);
  EXPECT_EQ(shortFile->amplitude, fullFile->amplitude);
  EXPECT_EQ(shortFile->epoch, fullFile->epoch);

  // A file that ends after an amplitude keeps it; the slots after it stay 0.
  std::optional<HarmonicConstants> cut = parseHarmonicConstants("100,0\r\n11,22\r\n33");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->amplitude[1], 11);
  EXPECT_EQ(cut->epoch[1], 22);
  EXPECT_EQ(cut->amplitude[2], 33);
  EXPECT_EQ(cut->epoch[2], 0);
  EXPECT_EQ(cut->amplitude[3], 0);

  // A value beyond 16 bits is skipped; the slots after it keep their own lines.
  std::optional<HarmonicConstants> big = parseHarmonicConstants("100,0\r\n40000,5\r\n44,99999\r\n55,66\r\n");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->amplitude[1], 0);
  EXPECT_EQ(big->epoch[1], 0);
  EXPECT_EQ(big->amplitude[2], 44);
  EXPECT_EQ(big->epoch[2], 0);
  EXPECT_EQ(big->amplitude[3], 55);
  EXPECT_EQ(big->epoch[3], 66);
}

TEST(HarmonicConstantsFile, OpensTheReferenceFileUnderItsTraps) {
  testing::WorkDirectory dir;
  dir.write("refsta/Harbour.xhc", "2000,0\r\n10,20\r\n");
  dir.write("HIDDEN.xhc", "3,0\r\n");

  // The name is matched without regard to letter case, the folder too.
  std::optional<HarmonicConstants> c = readHarmonicConstants("HARBOUR");
  ASSERT_TRUE(c);
  EXPECT_EQ(c->meanLevel, 2000);
  EXPECT_EQ(c->amplitude[1], 10);

  // Missing files and names that would leave the folder or hold control characters.
  const std::vector<std::string> badNames = {"NOWHERE", "", "..", "../HIDDEN", "..\\HIDDEN", "A/B", "SEC\nRET"};
  for (const std::string& name : badNames) {
    EXPECT_FALSE(readHarmonicConstants(name).has_value()) << name;
  }
  // A FIFO or a file far larger than any constants file is refused without reading it.
  dir.makeFifo("REFSTA/PIPE.xhc");
  dir.makeSparseFile("REFSTA/HUGE.xhc", 300LL << 20);
  for (const char* name : {"PIPE", "HUGE"}) EXPECT_FALSE(readHarmonicConstants(name).has_value()) << name;
  EXPECT_EQ(referenceFileName("PORT A"), "REFSTA\\PORT A.xhc");
}

TEST(ActiveList, ScaledAmplitudesPhasesAndSteps) {
  EngineTables tables = makeEngineTables();
  computeEpoch(1, 1, 2000, monthLengthsForStartYear(2000), tables.constituents);
  const ConstituentTable& t = tables.constituents;

  HarmonicConstants c;
  c.amplitude[34] = 4512;   // M2
  c.epoch[34] = 1093;
  c.amplitude[33] = -483;   // a negative amplitude takes part with its sign
  c.epoch[33] = 0;
  c.epoch[42] = 1428;       // epoch without amplitude: no part
  c.amplitude[47] = 192;    // epoch 3600 is a whole turn: the same as 0
  c.epoch[47] = 3600;
  c.amplitude[13] = 381;    // a negative epoch can give a phase beyond one turn
  c.epoch[13] = -3000;
  c.amplitude[104] = 100;   // no speed
  c.amplitude[108] = 100;   // node factor 0
  ActiveConstituentList list = buildActiveList(c, t);
  ASSERT_EQ(list.count, 6);

  auto entry = [&](int j) { return list.entries[static_cast<std::size_t>(j)]; };
  // Slot order: 13, 33, 34, 47, 104, 108.
  EXPECT_FLOAT_EQ(entry(3).scaledAmplitude, 4.512f * t[34].nodeFactor);
  double phi = t[34].equilibriumArgument - 109.3;
  if (phi < 0) phi += 360.0;
  EXPECT_NEAR(entry(3).startPhase, phi * 22.755555556, 0.01);
  EXPECT_DOUBLE_EQ(entry(3).hourStep, 28.9841042 * 22.755555556);
  EXPECT_DOUBLE_EQ(entry(3).tenthStep, entry(3).hourStep / 10.0);
  EXPECT_DOUBLE_EQ(entry(3).minuteStep, entry(3).hourStep / 60.0);

  EXPECT_LT(entry(2).scaledAmplitude, 0.0f);
  EXPECT_NEAR(entry(4).startPhase, t[47].equilibriumArgument * 22.755555556, 0.01);
  EXPECT_GT(entry(1).startPhase, 8192.0f);
  EXPECT_EQ(entry(5).hourStep, 0.0);
  EXPECT_NE(entry(5).scaledAmplitude, 0.0f);
  EXPECT_EQ(entry(6).scaledAmplitude, 0.0f);
}

}  // namespace
}  // namespace zorval
