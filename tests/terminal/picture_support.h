// Reading back the pictures the front end sends (sixel through libsixel's own decoder, the
// kitty protocol through zlib) and the framebuffer they must show, scaled by plain nearest
// neighbours.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "console/graphics.h"

namespace zorval::testing {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // 0xRRGGBB, row by row
  std::uint32_t at(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// A sixel DCS string decoded by libsixel; nothing when it does not decode.
std::optional<Picture> decodeSixel(const std::string& controlString);
// The kitty graphics commands of one picture (the APC strings from its first chunk to its
// last), decoded; nothing when they do not form a transmitted RGB picture.
std::optional<Picture> decodeKitty(const std::vector<std::string>& chunks);

// The framebuffer enlarged to width x height (at least its own size): each picture pixel
// shows the framebuffer pixel under its top-left corner, in the mode's colours (the PC
// palette at 640 x 480, white on black at 640 x 200).
Picture enlargedFramebuffer(const GraphicsScreen& screen, int width, int height);

// Picture pixels whose colours differ by more than `tolerance` in a channel (sixel colours
// are given in whole percent).
int differingPixels(const Picture& a, const Picture& b, int tolerance = 3);

}  // namespace zorval::testing
