// A stored prediction file shown as the stored-file path shows it: whatever a file that reads
// holds (hours and minutes out of their ranges, huge heights, any Julian day, 300 events of
// one day each), the table pages, the moon marks and the tide curve are drawn, every key is
// taken, and X leaves the table on the text screen.
#include <string>
#include <vector>

#include "console/console.h"
#include "tests/support/scripted.h"
#include "files/prediction_file.h"
#include "engine/moon_phases.h"
#include "presentation/moon_marks.h"
#include "presentation/run.h"
#include "presentation/table.h"
#include "tests/fuzz/checks.h"

namespace zorval::fuzz {

void checkStoredDisplay(std::string_view data) {
  const PredictionFileParse parsed = parsePredictionFile(data);
  if (!parsed.ok) return;
  const StoredPrediction& stored = parsed.prediction;

  PredictionRun run;
  run.prediction = stored;
  run.fromStoredFile = true;
  run.moonMarks = makeMoonMarks();
  computeMoonPhases(run.prediction.baseJulianDay, 0.0f, run.moonPhases);

  // Keys for the table and the curve, taken from the input; then the ways out of the curve
  // ("R"), of its refusal (ENTER) and of the table (X). No P: printing starts the spooler.
  const std::vector<std::string> choices = {extendedKey(keycode::pageDown), extendedKey(keycode::pageUp),
                                            "G", extendedKey(keycode::right), extendedKey(keycode::left),
                                            "R", "\r", "q"};
  ScriptedFrontEnd front;
  ByteSource source(data.substr(data.size() / 2));
  for (int k = 0; k < 24 && !source.empty(); ++k) front.key(choices[source.byte() % choices.size()]);
  for (int k = 0; k < 4; ++k) front.keys("R\rX");
  Console console(front);
  try {
    showPredictionTable(console, run);
  } catch (const ScriptExhausted&) {
    failCheck("the table did not leave on X", __FILE__, __LINE__);
  }
  ZORVAL_REQUIRE(console.mode() == ScreenMode::text, "the table was left in a graphics mode");
  ZORVAL_REQUIRE(console.cursorVisible(), "the table was left with the cursor hidden");
}

}  // namespace zorval::fuzz
