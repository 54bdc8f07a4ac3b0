#include "datafile/items.h"

#include <cmath>
#include <limits>

#include "datafile/errors.h"

namespace zorval {
namespace {

constexpr char kEndOfFileMark = 0x1A;  // Ctrl-Z, the end of a DOS text file

bool isLineEnd(char c) { return c == '\r' || c == '\n'; }
bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

ItemReader::ItemReader(std::string content) : content_(std::move(content)) {}

bool ItemReader::atEnd() const { return next_ >= content_.size() || content_[next_] == kEndOfFileMark; }

bool ItemReader::onlyBlanksLeft() const {
  for (std::size_t i = next_; i < content_.size(); ++i) {
    const char c = content_[i];
    if (c == kEndOfFileMark) return true;
    if (!isBlank(c) && !isLineEnd(c)) return false;
  }
  return true;
}

// Blanks and line ends before an item.
void ItemReader::skipBlanks() {
  while (!atEnd() && (isBlank(content_[next_]) || isLineEnd(content_[next_]))) ++next_;
}

namespace {

// After an item: its terminator (a comma, or one line end of CR, LF or CR LF) is taken too,
// so that the end of the file shows as soon as its last item has been read.
void takeTerminator(const std::string& content, std::size_t& next) {
  if (next >= content.size()) return;
  if (content[next] == ',') {
    ++next;
  } else if (content[next] == '\r') {
    ++next;
    if (next < content.size() && content[next] == '\n') ++next;
  } else if (content[next] == '\n') {
    ++next;
  }
}

}  // namespace

std::string ItemReader::numberText() {
  skipBlanks();
  if (atEnd()) throw NumberedError(ErrorNumber::inputPastEndOfFile);
  const std::size_t start = next_;
  while (next_ < content_.size() && content_[next_] != ',' && !isBlank(content_[next_]) &&
         !isLineEnd(content_[next_]) && content_[next_] != kEndOfFileMark) {
    ++next_;
  }
  std::string text = content_.substr(start, next_ - start);
  while (next_ < content_.size() && isBlank(content_[next_])) ++next_;
  takeTerminator(content_, next_);
  return text;
}

std::int16_t ItemReader::readInteger() {
  const double whole = roundHalfEven(numericValue(numberText()));
  if (!(whole >= std::numeric_limits<std::int16_t>::min() && whole <= std::numeric_limits<std::int16_t>::max())) {
    throw NumberedError(ErrorNumber::overflow);
  }
  return static_cast<std::int16_t>(whole);
}

float ItemReader::readSingle() {
  const double value = numericValue(numberText());
  if (!(std::fabs(value) <= std::numeric_limits<float>::max())) throw NumberedError(ErrorNumber::overflow);
  return static_cast<float>(value);
}

double ItemReader::readDouble() {
  const double value = numericValue(numberText());
  if (!std::isfinite(value)) throw NumberedError(ErrorNumber::overflow);
  return value;
}

std::string ItemReader::readNumberText() {
  skipBlanks();
  if (!atEnd() && content_[next_] == '"') return readText();
  return numberText();
}

std::string ItemReader::readText() {
  skipBlanks();
  if (atEnd()) throw NumberedError(ErrorNumber::inputPastEndOfFile);
  std::string text;
  if (content_[next_] == '"') {
    // A quoted text runs to the next quote; what follows it up to the terminator is dropped.
    const std::size_t close = content_.find('"', next_ + 1);
    const std::size_t end = close == std::string::npos ? content_.size() : close;
    text = content_.substr(next_ + 1, end - next_ - 1);
    next_ = end;
    while (next_ < content_.size() && content_[next_] != ',' && !isLineEnd(content_[next_])) ++next_;
  } else {
    const std::size_t start = next_;
    while (next_ < content_.size() && content_[next_] != ',' && !isLineEnd(content_[next_]) &&
           content_[next_] != kEndOfFileMark) {
      ++next_;
    }
    std::size_t end = next_;
    while (end > start && isBlank(content_[end - 1])) --end;
    text = content_.substr(start, end - start);
  }
  takeTerminator(content_, next_);
  return text;
}

void ItemWriter::separate() {
  if (recordStarted_) content_ += ',';
  recordStarted_ = true;
}

void ItemWriter::integer(std::int32_t value) {
  separate();
  content_ += plainNumberBare(Number{value});
}

void ItemWriter::single(float value) {
  separate();
  content_ += plainNumberBare(Number{value});
}

void ItemWriter::real(double value) {
  separate();
  content_ += plainNumberBare(Number{value});
}

void ItemWriter::text(std::string_view value) {
  separate();
  content_ += '"';
  for (const char c : value) {
    if (c != '"') content_ += c;
  }
  content_ += '"';
}

void ItemWriter::endRecord() {
  content_ += "\r\n";
  recordStarted_ = false;
}

}  // namespace zorval
