// What must hold for every input of each reader of outside input. The fuzz targets and the
// replay test run the same checks: a check throws CheckFailed when a property is broken, and
// returns normally for an input that is handled as it should be (read, or refused with an
// error). A crash or a sanitizer report is a failure of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zorval::fuzz {

// A broken property, with the reason and the place in the check.
class CheckFailed : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] void failCheck(std::string_view what, const char* file, int line);

#define ZORVAL_REQUIRE(condition, what)                                   \
  do {                                                                    \
    if (!(condition)) ::zorval::fuzz::failCheck((what), __FILE__, __LINE__); \
  } while (false)

// Takes values from the bytes of an input, for checks that build their own data from it.
// An exhausted source gives zeros, so every input, however short, is a valid one.
class ByteSource {
 public:
  explicit ByteSource(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t byte();
  std::uint16_t word();
  std::uint32_t dword();
  // A value in [low, high].
  int inRange(int low, int high);
  // A text of up to maxLength bytes, none of them in `excluded`.
  std::string text(std::size_t maxLength, std::string_view excluded = {});
  bool empty() const { return next_ >= bytes_.size(); }

 private:
  std::string_view bytes_;
  std::size_t next_ = 0;
};

// The text as the item writer writes it back: a text item cannot hold a double quote.
std::string withoutQuotes(std::string_view text);

// One check per reader; `data` is one input of its corpus.
void checkItemReader(std::string_view data);
void checkHistory(std::string_view data);
void checkSubstationList(std::string_view data);
void checkNotes(std::string_view data);
void checkHarmonicConstants(std::string_view data);
void checkPredictionFile(std::string_view data);
void checkInputLine(std::string_view data);
void checkFormat(std::string_view data);
void checkStoredDisplay(std::string_view data);
void checkTidesConstants(std::string_view data);
void checkTidesTable(std::string_view data);
void checkStationFile(std::string_view data);  // the model's JSON station reader
void checkObservations(std::string_view data);  // the harmonic analysis' observation readers
void checkRoutes(std::string_view data);  // the server's routes, when zorval-tides is built

struct Target {
  const char* name;  // also the folder name of its corpus and regressions
  void (*check)(std::string_view data);
};

// Every target, in a fixed order.
std::span<const Target> targets();
// The target of a name, or nothing.
const Target* findTarget(std::string_view name);

}  // namespace zorval::fuzz
