#include "picture_support.h"

#include <array>
#include <cstdlib>
#include <map>

#include <sixel.h>
#include <zlib.h>

namespace zorval::testing {
namespace {

constexpr std::array<std::uint32_t, 16> kPcColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

std::optional<std::string> fromBase64(const std::string& text) {
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (const char c : text) {
    int digit;
    if (c >= 'A' && c <= 'Z') digit = c - 'A';
    else if (c >= 'a' && c <= 'z') digit = c - 'a' + 26;
    else if (c >= '0' && c <= '9') digit = c - '0' + 52;
    else if (c == '+') digit = 62;
    else if (c == '/') digit = 63;
    else if (c == '=') break;
    else return std::nullopt;
    value = (value << 6) | static_cast<unsigned>(digit);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((value >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

std::optional<Picture> decodeSixel(const std::string& controlString) {
  std::string bytes = controlString;
  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int width = 0, height = 0, colours = 0;
  sixel_allocator_t* allocator = nullptr;
  if (!SIXEL_SUCCEEDED(sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr))) return std::nullopt;
  const SIXELSTATUS status =
      sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), &pixels, &width,
                       &height, &palette, &colours, allocator);
  std::optional<Picture> picture;
  if (SIXEL_SUCCEEDED(status) && pixels != nullptr && palette != nullptr) {
    picture = Picture{width, height, {}};
    picture->rgb.reserve(static_cast<std::size_t>(width) * height);
    for (int k = 0; k < width * height; ++k) {
      const int index = pixels[k];
      picture->rgb.push_back(index >= colours ? 0xFFFFFFFFu
                                              : (std::uint32_t{palette[index * 3]} << 16) |
                                                    (std::uint32_t{palette[index * 3 + 1]} << 8) |
                                                    palette[index * 3 + 2]);
    }
  }
  sixel_allocator_free(allocator, pixels);
  sixel_allocator_free(allocator, palette);
  sixel_allocator_unref(allocator);
  return picture;
}

std::optional<Picture> decodeKitty(const std::vector<std::string>& chunks) {
  std::map<std::string, std::string> keys;
  std::string payload;
  for (std::size_t k = 0; k < chunks.size(); ++k) {
    const std::string& chunk = chunks[k];
    if (chunk.rfind("\x1b_G", 0) != 0 || chunk.size() < 5) return std::nullopt;
    const std::string body = chunk.substr(3, chunk.size() - 5);
    const std::size_t separator = body.find(';');
    if (separator == std::string::npos) return std::nullopt;
    const std::string control = body.substr(0, separator);
    for (std::size_t start = 0; start < control.size();) {
      const std::size_t end = std::min(control.find(',', start), control.size());
      const std::string pair = control.substr(start, end - start);
      const std::size_t equals = pair.find('=');
      if (equals != std::string::npos && k == 0) keys[pair.substr(0, equals)] = pair.substr(equals + 1);
      start = end + 1;
    }
    payload += body.substr(separator + 1);
  }
  if (keys["a"] != "T" || keys["f"] != "24" || keys["o"] != "z") return std::nullopt;
  const auto packed = fromBase64(payload);
  if (!packed) return std::nullopt;
  Picture picture{std::atoi(keys["s"].c_str()), std::atoi(keys["v"].c_str()), {}};
  std::vector<unsigned char> rgb(static_cast<std::size_t>(picture.width) * picture.height * 3);
  uLongf length = static_cast<uLongf>(rgb.size());
  if (uncompress(rgb.data(), &length, reinterpret_cast<const Bytef*>(packed->data()),
                 static_cast<uLong>(packed->size())) != Z_OK ||
      length != rgb.size()) {
    return std::nullopt;
  }
  for (std::size_t k = 0; k < rgb.size(); k += 3) {
    picture.rgb.push_back((std::uint32_t{rgb[k]} << 16) | (std::uint32_t{rgb[k + 1]} << 8) | rgb[k + 2]);
  }
  return picture;
}

Picture enlargedFramebuffer(const GraphicsScreen& screen, int width, int height) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t value = screen.pixel(x * screen.width / width, y * screen.height / height);
      picture.rgb.push_back(screen.mode == ScreenMode::graphicsLow ? (value != 0 ? 0xFFFFFFu : 0u)
                                                                  : kPcColours[value & 15]);
    }
  }
  return picture;
}

int differingPixels(const Picture& a, const Picture& b, int tolerance) {
  if (a.width != b.width || a.height != b.height) return a.width * a.height + b.width * b.height;
  int count = 0;
  for (std::size_t k = 0; k < a.rgb.size(); ++k) {
    for (const int shift : {16, 8, 0}) {
      const int left = static_cast<int>((a.rgb[k] >> shift) & 0xFF);
      const int right = static_cast<int>((b.rgb[k] >> shift) & 0xFF);
      if (std::abs(left - right) > tolerance) {
        ++count;
        break;
      }
    }
  }
  return count;
}

}  // namespace zorval::testing
