// The graphics screen as a picture, for terminals that show images: the question the front
// end asks the terminal at start-up, how the answers decide between sixel, the kitty
// graphics protocol and braille, and the picture itself (the framebuffer scaled to the
// screen's text cells in pixels, in the mode's colours). Pure functions and data, so they
// are tested without a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/graphics.h"
#include "console/terminal/keys.h"

namespace zorval {

enum class ImageProtocol {
  none,   // braille
  sixel,  // DEC sixel graphics, encoded by libsixel
  kitty,  // the kitty graphics protocol
};

// One text cell of the terminal in pixels; zero when not known.
struct CellPixels {
  int width = 0;
  int height = 0;
  bool known() const { return width > 0 && height > 0; }
  bool operator==(const CellPixels&) const = default;
};

// Cells of 2 x 4 to 64 x 128 pixels are believed; other sizes are taken as wrong answers.
bool plausibleCell(CellPixels cell);

// Whether the terminal may be asked at all: not a dumb terminal, and not inside a terminal
// multiplexer (tmux, GNU screen), which keeps images from the terminal. The values of TERM,
// TMUX and STY, null when unset.
bool mayAskForImages(const char* term, const char* tmux, const char* sty);

// The bytes that ask the terminal: the kitty graphics question, the cell size, the text
// area size (terminals may refuse to tell the sizes; the kernel's window size in pixels then
// stands in), and last the primary device attributes, which every terminal answers, so that
// their answer closes the others.
std::string imageQuestions();
// The cell and text area questions alone (after a resize).
std::string cellSizeQuestions();

// The answers collected during the start-up question.
class ImageDetection {
 public:
  // Takes one decoded answer; rows and columns are the terminal's size in cells now.
  void take(const TerminalReply& reply, int rows, int columns);
  // The cell size from the kernel's window size in pixels (cellFromWindow), where the
  // terminal sets it; used when neither size question was answered.
  void takeWindowCell(CellPixels cell) { fromWindow_ = plausibleCell(cell) ? cell : CellPixels{}; }
  // The device attributes came: every earlier answer is in.
  bool finished() const { return finished_; }
  // What the answers allow: a protocol only with a known plausible cell size and no
  // malformed answer; kitty before sixel.
  ImageProtocol protocol() const;
  CellPixels cell() const;

 private:
  bool finished_ = false;
  bool malformed_ = false;
  bool sixel_ = false;
  bool kitty_ = false;
  CellPixels cell_;      // from the cell question
  CellPixels fromArea_;  // from the text area question and the size in cells
  CellPixels fromWindow_;  // from the kernel's window size
};

// The cell size a later answer gives (after a resize), or an unknown one.
CellPixels cellFromReply(const TerminalReply& reply, int rows, int columns);
// The cell size of a window of width x height pixels and rows x columns cells (a border
// of a few pixels is left out by the division), or an unknown one.
CellPixels cellFromWindow(int width, int height, int rows, int columns);

// The colour of a pixel value in a graphics mode: the sixteen colours of the PC palette in
// the 640 x 480 mode, black and white in the two-colour 640 x 200 mode.
struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};
Rgb modeColour(ScreenMode mode, std::uint8_t value);

// The size of the picture of a graphics screen: its text cells times the cell size.
struct PictureSize {
  int width = 0;
  int height = 0;
};
PictureSize pictureSize(const GraphicsScreen& screen, CellPixels cell);

// The framebuffer scaled to width x height pixels, row by row. Each picture pixel stands for
// the framebuffer pixels whose scaled position falls in it (at least the one under its
// top-left corner) and takes the highest value among them, so that lines one pixel wide
// stay visible when the picture is smaller than the framebuffer.
std::vector<std::uint8_t> scaledPixels(const GraphicsScreen& screen, int width, int height);

// The picture as one sixel image (a DCS string encoded by libsixel), without positioning.
// Throws std::runtime_error when libsixel fails.
std::string sixelPicture(const GraphicsScreen& screen, CellPixels cell);

// The picture as a kitty graphics command that places image `image` at the cursor, under
// the text, without moving the cursor; the RGB pixels go zlib-compressed in chunks.
std::string kittyPicture(const GraphicsScreen& screen, CellPixels cell, int image);
// The kitty command that removes image `image` and its placements.
std::string kittyRemoval(int image);

}  // namespace zorval
