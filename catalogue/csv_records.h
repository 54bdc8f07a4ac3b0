// Records of a CSV text (RFC 4180: quoted fields, doubled quotes, CR LF or LF line ends).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorval::tides {

// The fields of the record that begins at `at`, and `at` moved past it. False at the end of
// the text. Throws Failure for a quoted field that is not closed; `what` names the file.
bool nextRecord(std::string_view text, std::size_t& at, std::vector<std::string>& fields, std::string_view what);

// The text of field `column` of one line (its line end left off) when no field up to it is
// quoted; nothing when one is, or when the line has fewer fields.
std::optional<std::string_view> rawField(std::string_view line, std::size_t column);

// The same, counting fields from the line's end: 0 is the last field.
std::optional<std::string_view> rawFieldFromEnd(std::string_view line, std::size_t fromEnd);

// The fields of one line that holds no quote, as views of it. False when it holds one.
bool splitPlainFields(std::string_view line, std::vector<std::string_view>& fields);

// The lines of a text from `at`: visit(offset of the line, the line without its line end),
// empty lines left out. Lines end at LF; a CR before it is left off.
template <class Visit>
void forEachLine(std::string_view text, std::size_t at, Visit visit);

}  // namespace zorval::tides

#include <cstring>

namespace zorval::tides {

template <class Visit>
void forEachLine(std::string_view text, std::size_t at, Visit visit) {
  while (at < text.size()) {
    const void* newline = std::memchr(text.data() + at, '\n', text.size() - at);
    const std::size_t end =
        newline == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(newline) - text.data());
    std::size_t stop = end;
    if (stop > at && text[stop - 1] == '\r') --stop;
    if (stop > at) visit(at, text.substr(at, stop - at));
    at = end + 1;
  }
}

}  // namespace zorval::tides
