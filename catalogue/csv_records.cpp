/*
 * Splits CSV text into fields, by copying or by viewing. nextRecord copies a record's fields out,
 * undoing their quotes, and moves the caller's offset on so that repeated calls walk the text. The
 * other functions take a single line, return views that last only as long as its text, and give up
 * where a quote could hide a comma.
 */
#include "catalogue/csv_records.h"

#include <string.h>

#include <cstring>

#include "catalogue/failure.h"

namespace zorval::tides {

bool nextRecord(std::string_view text, std::size_t& at, std::vector<std::string>& fields, std::string_view what) {
  fields.clear();
  if (at >= text.size()) return false;
  std::string field;
  while (true) {
    field.clear();
    if (at < text.size() && text[at] == '"') {
      ++at;
      while (true) {
        const std::size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) throw Failure(std::string(what) + ": a quoted field is not closed");
        field.append(text.substr(at, quote - at));
        at = quote + 1;
        // A doubled quote stands for one quote and the field goes on; a single one closes it. So
        // "a ""b""" is gathered in pieces as a "b".
        if (at < text.size() && text[at] == '"') {
          field += '"';
          ++at;
        } else {
          break;
        }
      }
    } else {
      // After a comma that ends the text, nothing is found and an empty field is added: "a," gives
      // two fields.
      const std::size_t end = text.find_first_of(",\r\n", at);
      const std::size_t stop = end == std::string_view::npos ? text.size() : end;
      field.append(text.substr(at, stop - at));
      at = stop;
    }
    fields.push_back(field);
    if (at >= text.size()) return true;
    if (text[at] == ',') {
      ++at;
      continue;
    }
    if (text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
    return true;
  }
}

std::optional<std::string_view> rawFieldFromEnd(std::string_view line, std::size_t fromEnd) {
  // Scanning backwards cannot tell whether a comma lies inside quotes, so one quote anywhere rules
  // the line out.
  if (std::memchr(line.data(), '"', line.size()) != nullptr) return std::nullopt;
  std::size_t stop = line.size();
  for (std::size_t c = 0;; ++c) {
    // For "a,b,c" and fromEnd 1, the first pass finds the comma at 3 and sets stop to 3; the
    // second finds the one at 1 and returns "b". A stop of 0 means the line begins with a comma,
    // so its first field is empty.
    const void* comma = stop == 0 ? nullptr : ::memrchr(line.data(), ',', stop);
    const std::size_t start = comma == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(comma) - line.data()) + 1;
    if (c == fromEnd) return line.substr(start, stop - start);
    if (comma == nullptr) return std::nullopt;
    stop = start - 1;
  }
}

bool splitPlainFields(std::string_view line, std::vector<std::string_view>& fields) {
  fields.clear();
  if (std::memchr(line.data(), '"', line.size()) != nullptr) return false;
  std::size_t at = 0;
  while (true) {
    const void* comma = std::memchr(line.data() + at, ',', line.size() - at);
    if (comma == nullptr) break;
    const auto stop = static_cast<std::size_t>(static_cast<const char*>(comma) - line.data());
    fields.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  fields.push_back(line.substr(at));
  return true;
}

std::optional<std::string_view> rawField(std::string_view line, std::size_t column) {
  std::size_t at = 0;
  for (std::size_t c = 0; c < column; ++c) {
    // Only fields up to the wanted one are checked: a,"b" still gives column 0, but nothing for
    // column 1.
    if (at < line.size() && line[at] == '"') return std::nullopt;
    const void* comma = std::memchr(line.data() + at, ',', line.size() - at);
    if (comma == nullptr) return std::nullopt;
    at = static_cast<std::size_t>(static_cast<const char*>(comma) - line.data()) + 1;
  }
  if (at < line.size() && line[at] == '"') return std::nullopt;
  const void* comma = std::memchr(line.data() + at, ',', line.size() - at);
  const std::size_t stop =
      comma == nullptr ? line.size() : static_cast<std::size_t>(static_cast<const char*>(comma) - line.data());
  return line.substr(at, stop - at);
}

}  // namespace zorval::tides
