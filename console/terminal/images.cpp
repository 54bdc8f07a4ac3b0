/*
 * Settles by question and answer whether a terminal can show images, then writes the graphics
 * screen as an escape string for it. imageQuestions builds the questions; decoded answers go
 * through ImageDetection::take until the device attributes close the exchange, and protocol and
 * cell then give the choice and the cell size. Both encoders share one path: pictureSize turns
 * text cells into pixels, scaledPixels fills them with colour values, and modeColour supplies the
 * colours. The only state kept between calls is what an ImageDetection has collected.
 */
#include "console/terminal/images.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#include <sixel.h>
#include <zlib.h>

namespace zorval {
namespace {

// The PC's sixteen colours as the 640 x 480 mode shows them.
constexpr std::array<Rgb, 16> kPcPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// Base64 of bytes, without line breaks.
std::string base64(const unsigned char* data, std::size_t length) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  // Each round packs three bytes into 24 bits and writes them as four digits of 6 bits. Missing
  // bytes count as zero and their digits become '=': the single byte 0x4D gives the value 0x4D0000
  // and the text "TQ==".
  for (std::size_t i = 0; i < length; i += 3) {
    const unsigned value = (unsigned{data[i]} << 16) | (i + 1 < length ? unsigned{data[i + 1]} << 8 : 0u) |
                           (i + 2 < length ? unsigned{data[i + 2]} : 0u);
    out += kDigits[(value >> 18) & 63];
    out += kDigits[(value >> 12) & 63];
    out += i + 1 < length ? kDigits[(value >> 6) & 63] : '=';
    out += i + 2 < length ? kDigits[value & 63] : '=';
  }
  return out;
}

// The first framebuffer pixel and the one past the last that picture pixel `index` of
// `pictureLength` stands for, along an axis of `sourceLength` framebuffer pixels.
std::pair<int, int> sourceSpan(int index, int pictureLength, int sourceLength) {
  // One span ends where the next begins, so shrinking skips no source pixel: with 640 pixels shown
  // as 400, index 1 gives 1 and 3. When 640 are enlarged to 1280, index 0 would give the empty
  // span 0 to 0, and the max below widens it to one pixel.
  const long long first = static_cast<long long>(index) * sourceLength / pictureLength;
  const long long next = static_cast<long long>(index + 1) * sourceLength / pictureLength;
  return {static_cast<int>(first), static_cast<int>(std::max(first + 1, next))};
}

// libsixel delivers its output in pieces through this C callback; text is the std::string given to
// sixel_output_new, which must outlive the encoding.
extern "C" int appendSixel(char* data, int size, void* text) {
  static_cast<std::string*>(text)->append(data, static_cast<std::size_t>(size));
  return 0;
}

}  // namespace

// The limits are inclusive, and an unknown cell of 0 x 0 fails too.
bool plausibleCell(CellPixels cell) {
  return cell.width >= 2 && cell.width <= 64 && cell.height >= 4 && cell.height <= 128;
}

// An empty TMUX or STY counts as unset, while an empty or unset TERM rules the questions out.
bool mayAskForImages(const char* term, const char* tmux, const char* sty) {
  if (term == nullptr || *term == '\0' || std::strcmp(term, "dumb") == 0) return false;
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  return !set(tmux) && !set(sty);
}

// The device attributes request must stay last, because take drops whatever arrives after its
// answer.
std::string imageQuestions() {
  // A 1 x 1 RGB image sent directly and only checked (a=q): a kitty terminal answers with
  // the image number and OK, others ignore the string.
  return "\x1b_Gi=" + std::to_string(kKittyQueryImage) + ",s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\" + cellSizeQuestions() +
         "\x1b[c";
}

std::string cellSizeQuestions() { return "\x1b[16t\x1b[14t"; }

// The rows and columns matter only to a text area answer, which has to be divided into cells.
CellPixels cellFromReply(const TerminalReply& reply, int rows, int columns) {
  if (reply.kind == TerminalReply::Kind::cellPixels) {
    const CellPixels cell{reply.width, reply.height};
    return plausibleCell(cell) ? cell : CellPixels{};
  }
  if (reply.kind == TerminalReply::Kind::textAreaPixels) return cellFromWindow(reply.width, reply.height, rows, columns);
  return {};
}

CellPixels cellFromWindow(int width, int height, int rows, int columns) {
  if (rows <= 0 || columns <= 0 || width <= 0 || height <= 0) return {};
  // Integer division drops the border: 1284 x 805 pixels with 80 columns and 25 rows give a 16 x
  // 32 cell.
  const CellPixels cell{width / columns, height / rows};
  return plausibleCell(cell) ? cell : CellPixels{};
}



// Until the device attributes arrive, the other answers may come in any order. One malformed
// answer or implausible size sets malformed_ for good, and protocol then stays at none even if the
// other answers were fine.
void ImageDetection::take(const TerminalReply& reply, int rows, int columns) {
  if (finished_) return;  // late answers decide nothing
  switch (reply.kind) {
    case TerminalReply::Kind::none:
      return;
    case TerminalReply::Kind::malformed:
      malformed_ = true;
      return;
    case TerminalReply::Kind::deviceAttributes:
      sixel_ = reply.sixel;
      finished_ = true;
      return;
    case TerminalReply::Kind::kittyGraphics:
      kitty_ = reply.ok;
      return;
    case TerminalReply::Kind::cellPixels:
    case TerminalReply::Kind::textAreaPixels: {
      const CellPixels cell = cellFromReply(reply, rows, columns);
      if (!cell.known()) {
        malformed_ = true;
      } else if (reply.kind == TerminalReply::Kind::cellPixels) {
        // The two sizes are kept apart so that cell can prefer this one whichever came first.
        cell_ = cell;
      } else {
        fromArea_ = cell;
      }
      return;
    }
  }
}

CellPixels ImageDetection::cell() const {
  if (cell_.known()) return cell_;
  return fromArea_.known() ? fromArea_ : fromWindow_;
}

ImageProtocol ImageDetection::protocol() const {
  if (!finished_ || malformed_ || !cell().known()) return ImageProtocol::none;
  if (kitty_) return ImageProtocol::kitty;
  if (sixel_) return ImageProtocol::sixel;
  return ImageProtocol::none;
}

Rgb modeColour(ScreenMode mode, std::uint8_t value) {
  if (mode == ScreenMode::graphicsLow) return value == 0 ? Rgb{} : Rgb{0xFF, 0xFF, 0xFF};
  // The mask keeps the index inside the table: 17 picks entry 1.
  return kPcPalette[value & 15];
}

// For example, 80 x 30 text cells of 10 x 20 pixels make a picture of 800 x 600.
PictureSize pictureSize(const GraphicsScreen& screen, CellPixels cell) {
  return {screen.cellColumns * cell.width, screen.cellRows * cell.height};
}

std::vector<std::uint8_t> scaledPixels(const GraphicsScreen& screen, int width, int height) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  if (screen.width <= 0 || screen.height <= 0) return out;
  // The column spans are the same for every picture row, so they are worked out once.
  std::vector<std::pair<int, int>> columns(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) columns[static_cast<std::size_t>(x)] = sourceSpan(x, width, screen.width);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    const auto [top, bottom] = sourceSpan(y, height, screen.height);
    for (int x = 0; x < width; ++x) {
      const auto [left, right] = columns[static_cast<std::size_t>(x)];
      std::uint8_t value = 0;
      for (int sy = top; sy < bottom; ++sy) {
        for (int sx = left; sx < right; ++sx) value = std::max(value, screen.pixel(sx, sy));
      }
      out[at++] = value;
    }
  }
  return out;
}

std::string sixelPicture(const GraphicsScreen& screen, CellPixels cell) {
  const PictureSize size = pictureSize(screen, cell);
  std::vector<std::uint8_t> pixels = scaledPixels(screen, size.width, size.height);
  const int colours = screen.mode == ScreenMode::graphicsLow ? 2 : 16;
  std::vector<unsigned char> palette;
  for (int value = 0; value < colours; ++value) {
    const Rgb colour = modeColour(screen.mode, static_cast<std::uint8_t>(value));
    palette.insert(palette.end(), {colour.red, colour.green, colour.blue});
  }
  // The encoder reads these bytes as palette indexes, so each must be below colours. In the
  // two-colour mode a 15 becomes 1, the white entry, which agrees with modeColour showing every
  // nonzero value as white.
  for (std::uint8_t& pixel : pixels) pixel = static_cast<std::uint8_t>(std::min<int>(pixel, colours - 1));

  std::string text;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  SIXELSTATUS status = sixel_output_new(&output, appendSixel, &text, nullptr);
  // After a failure the remaining steps are passed over, and status keeps the error for the test
  // after the clean-up.
  if (SIXEL_SUCCEEDED(status)) status = sixel_dither_new(&dither, colours, nullptr);
  if (SIXEL_SUCCEEDED(status)) {
    sixel_output_set_8bit_availability(output, 0);  // 7-bit controls: ESC P to ST
    sixel_output_set_palette_type(output, SIXEL_PALETTETYPE_RGB);
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    status = sixel_encode(pixels.data(), size.width, size.height, 8, dither, output);
  }
  if (dither != nullptr) sixel_dither_unref(dither);
  if (output != nullptr) sixel_output_unref(output);
  if (!SIXEL_SUCCEEDED(status)) throw std::runtime_error("libsixel could not encode the graphics screen");
  return text;
}

std::string kittyPicture(const GraphicsScreen& screen, CellPixels cell, int image) {
  const PictureSize size = pictureSize(screen, cell);
  const std::vector<std::uint8_t> pixels = scaledPixels(screen, size.width, size.height);
  std::vector<unsigned char> rgb;
  rgb.reserve(pixels.size() * 3);
  for (const std::uint8_t pixel : pixels) {
    const Rgb colour = modeColour(screen.mode, pixel);
    rgb.insert(rgb.end(), {colour.red, colour.green, colour.blue});
  }
  // compress reads packedLength as the room available and overwrites it with the length used, so
  // base64 takes packedLength and not packed.size(), which is the worst case.
  uLongf packedLength = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> packed(packedLength);
  if (compress(packed.data(), &packedLength, rgb.data(), static_cast<uLong>(rgb.size())) != Z_OK) {
    throw std::runtime_error("zlib could not compress the graphics screen");
  }
  const std::string data = base64(packed.data(), packedLength);

  // The first chunk carries the image's description; a chunk holds at most 4096 bytes.
  constexpr std::size_t kChunk = 4096;
  std::string out;
  // 10000 characters go out as 4096, 4096 and 1808, marked m=1, m=1 and m=0. Since 4096 is a
  // multiple of four, no base64 group is split between chunks.
  for (std::size_t start = 0; start < data.size() || start == 0; start += kChunk) {
    const bool last = start + kChunk >= data.size();
    out += "\x1b_G";
    if (start == 0) {
      // q=2 keeps the terminal from replying, as its replies would come in through the keyboard.
      out += "a=T,f=24,o=z,s=" + std::to_string(size.width) + ",v=" + std::to_string(size.height) +
             ",i=" + std::to_string(image) + ",q=2,C=1,z=-1,";
    }
    out += last ? "m=0;" : "m=1;";
    out += data.substr(start, kChunk);
    out += "\x1b\\";
  }
  return out;
}

std::string kittyRemoval(int image) { return "\x1b_Ga=d,d=I,i=" + std::to_string(image) + ",q=2\x1b\\"; }

}  // namespace zorval
