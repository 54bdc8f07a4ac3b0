// The tide curve of a known prediction on the terminal front end, for the tests that read
// the graphics screen back from a terminal. Its text screen says how the front end shows
// pictures; G shows the curve (arrows move it, R returns), Q ends the program. Started with
// the argument "curve" it shows the curve at once; a second argument names a file that then
// gets one line: how pictures are shown and the cell size ("sixel 8 17").
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>

#include "console/console.h"
#include "console/terminal/terminal.h"
#include "curve_fixture.h"
#include "presentation/curve.h"

namespace {

std::string protocolName(zorval::ImageProtocol protocol) {
  switch (protocol) {
    case zorval::ImageProtocol::sixel: return "sixel";
    case zorval::ImageProtocol::kitty: return "kitty";
    case zorval::ImageProtocol::none: break;
  }
  return "braille";
}

int run(bool curveFirst, const std::string& reportFile) {
  zorval::TerminalSession session;
  zorval::TerminalFrontEnd frontEnd;
  zorval::Console console(frontEnd);
  zorval::PredictionRun prediction = zorval::testing::curveFixture();
  int curves = 0;
  if (!reportFile.empty()) {
    std::ofstream report(reportFile);
    report << protocolName(frontEnd.imageProtocol()) << ' ' << frontEnd.cellPixels().width << ' '
           << frontEnd.cellPixels().height << '\n';
  }
  if (curveFirst) {
    zorval::showTideCurve(console, prediction);
    ++curves;
  }
  for (;;) {
    console.setTextMode();
    console.setColour(15, 0);
    console.clearScreen();
    console.moveCursor(1, 1);
    console.print("Curve check");
    console.moveCursor(2, 1);
    console.print("Pictures: " + protocolName(frontEnd.imageProtocol()));
    console.moveCursor(3, 1);
    console.print("Curves shown: " + std::to_string(curves));
    console.moveCursor(4, 1);
    const std::string key = console.waitKey();
    if (key == "q" || key == "Q") return 0;
    if (key == "g" || key == "G") {
      zorval::showTideCurve(console, prediction);
      ++curves;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!zorval::terminalAvailable()) {
    std::cerr << "curve_demo: " << zorval::terminalProblem() << '\n';
    return 2;
  }
  try {
    return run(argc > 1 && std::string(argv[1]) == "curve", argc > 2 ? argv[2] : "");
  } catch (const std::exception& error) {
    std::cerr << "curve_demo: " << error.what() << '\n';
    return 3;
  }
}
