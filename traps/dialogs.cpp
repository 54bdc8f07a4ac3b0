#include "traps/dialogs.h"

#include <cctype>

namespace zorval {
namespace {

constexpr char kDoubleHorizontal = static_cast<char>(205);
constexpr char kDoubleVertical = static_cast<char>(186);
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);

// Waits until ENTER arrives; every other key is discarded.
void waitForEnter(Console& console) {
  while (console.waitKey() != "\r") {
  }
}

// One text row inside a frame: the text from `column`, blanks around it up to the inner
// width, so that the frame's right side always stands at its column.
std::string innerRow(std::string_view text, int innerLeft, int innerWidth, int column) {
  std::string row(static_cast<std::size_t>(innerWidth), ' ');
  const int offset = column - innerLeft;
  if (offset < 0 || offset >= innerWidth) return row;
  const std::size_t room = static_cast<std::size_t>(innerWidth - offset);
  const std::string_view shown = text.substr(0, std::min(text.size(), room));
  row.replace(static_cast<std::size_t>(offset), shown.size(), shown);
  return row;
}

// A double-line frame on a cleared screen: left and right columns, top row, and one text row
// per entry between the top and bottom rules.
void drawFrame(Console& console, int top, int left, int right, const std::vector<FrameRow>& rows) {
  console.setWindow();
  console.clearScreen();
  const int innerWidth = right - left - 1;
  console.moveCursor(top, left);
  console.print(std::string(1, kTopLeft) + std::string(static_cast<std::size_t>(innerWidth), kDoubleHorizontal) +
                std::string(1, kTopRight));
  int row = top + 1;
  for (const FrameRow& line : rows) {
    console.moveCursor(row, left);
    console.print(std::string(1, kDoubleVertical) + innerRow(line.text, left + 1, innerWidth, line.column) +
                  std::string(1, kDoubleVertical));
    ++row;
  }
  console.moveCursor(row, left);
  console.print(std::string(1, kBottomLeft) + std::string(static_cast<std::size_t>(innerWidth), kDoubleHorizontal) +
                std::string(1, kBottomRight));
  console.moveCursor(row + 1, 1);
}

const char* const kReturnToSystem[] = {
    "     Please verify that the file is in",
    "     the same directory (or on the same",
    "       diskette) as the main program.",
    "      Pressing <ENTER> will return you",
    "               to the system.",
};

std::vector<std::string> returnToSystemRows(std::string firstRow) {
  std::vector<std::string> rows{std::move(firstRow)};
  for (const char* text : kReturnToSystem) rows.emplace_back(text);
  return rows;
}

std::string upperCase(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

// Cuts a text that does not fit the frame's inner width, marking the cut with "...".
std::string fitted(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  return std::string(text.substr(0, width - 3)) + "...";
}

}  // namespace

void showSixRowFrame(Console& console, const std::vector<std::string>& rows) {
  std::vector<FrameRow> lines;
  for (const std::string& text : rows) lines.push_back({text, 18});
  drawFrame(console, 8, 17, 63, lines);
  waitForEnter(console);
}

void showEightRowFrame(Console& console, const std::vector<FrameRow>& rows) {
  drawFrame(console, 8, 18, 62, rows);
  waitForEnter(console);
}

void showHistoryDialog(Console& console) {
  showSixRowFrame(console, returnToSystemRows("      Can't find the file HISTORY.DAT."));
}

void showNotesDialog(Console& console, std::int16_t regionNumber) {
  showSixRowFrame(console, returnToSystemRows("       Can't find the file NOTES." + std::to_string(regionNumber) + "."));
}

void showPredictionFileDialog(Console& console) {
  showSixRowFrame(console, {
                          "      Can't find the desired file .",
                          "     Please verify that the file exists",
                          "     and that the path is correct. ",
                          "     Please press <ENTER> to return",
                          "     to the previous menu to reenter",
                          "     a filename or for another choice.",
                      });
}

void showSubstationListDialog(Console& console, std::string_view suffix) {
  const std::string name = "SUBREG." + std::string(suffix);
  showEightRowFrame(console, {
                          {"   Can't find the Subdirectory SUBSTA or  "},
                          {"            the file " + name + "."},
                          {"   Please ascertain that the subdirectory  "},
                          {"    is in the same directory as the main   "},
                          {"        program and that the file          "},
                          {name, 35},
                          {"          is in this subdirectory.         "},
                          {"     <ENTER> returns you to the system.    "},
                      });
}

void showReferenceFileDialog(Console& console, std::string_view referenceName) {
  const std::string name = upperCase(referenceName);
  showEightRowFrame(console, {
                          {"   Can't find the Subdirectory REFSTA or  "},
                          {"   the file " + name + ".XHC."},
                          {"   Please ascertain that the subdirectory  "},
                          {"    is in the same directory as the main   "},
                          {"        program and that the file          "},
                          {name + ".XHC ", 34},
                          {"          is in this subdirectory          "},
                          {"     <ENTER> returns you to the system.    "},
                      });
}

void showPrinterDialog(Console& console, ErrorNumber number) {
  console.setTextMode();
  console.setWindow();
  console.clearScreen();
  int readyRow = 6;
  switch (number) {
    case ErrorNumber::outOfPaper:
      console.moveCursor(4, 25);
      console.print("PLEASE CHECK YOUR PRINTER");
      console.moveCursor(5, 32);
      console.print("for paper");
      readyRow = 7;
      break;
    case ErrorNumber::deviceTimeout:
    case ErrorNumber::deviceFault:
    case ErrorNumber::deviceIoError:
      console.moveCursor(4, 28);
      console.print("An ERROR occurred.");
      console.moveCursor(5, 25);
      console.print("Please check your printer");
      console.moveCursor(6, 25);
      console.print("for power and connections");
      readyRow = 8;
      break;
    default:
      console.moveCursor(4, 27);
      console.print("AN ERROR OCCURRED");
      console.printNumber(static_cast<std::int32_t>(number), true);
      readyRow = 6;
      break;
  }
  console.moveCursor(readyRow, 27);
  console.print("Press <R> when ready");
  for (;;) {
    const std::string key = console.waitKey();
    if (key == "R" || key == "r") return;
  }
}

void showFileProblemDialog(Console& console, std::string_view heading, std::string_view fileName,
                           std::string_view problem) {
  constexpr std::size_t width = 43;  // inner width of the six-row frame less a margin of one blank each side
  showSixRowFrame(console, {
                          " " + fitted(heading, width),
                          " " + fitted(fileName, width),
                          " " + fitted(problem, width),
                          "",
                          "      Press <ENTER> to continue.",
                          "",
                      });
}

void showFatalErrorDialog(Console& console, std::string_view errorText) {
  console.setTextMode();
  std::vector<FrameRow> lines{
      {""},
      {" " + fitted(errorText, 43), 18},
      {""},
      {"      Hit any key to return to system", 18},
      {""},
      {""},
  };
  drawFrame(console, 8, 17, 63, lines);
  console.waitKey();
}

}  // namespace zorval
