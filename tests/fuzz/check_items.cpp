// The comma-separated item reader: every read either gives an item and moves on, or reports
// "Input past end of file" (only blanks and line ends left) or "Overflow" (a number too large
// for its item); what was read, written back and read again, gives the same text.
#include <cmath>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "datafile/items.h"
#include "tests/fuzz/checks.h"
#include "datafile/errors.h"

namespace zorval::fuzz {
namespace {

enum class Op { integer, single, real, text, endTest };

// Input: the file's content, then optionally a NUL and the reads to make, one letter each
// (i, s, d, t, e; any other byte picks one by its value). Without a NUL the reads cycle
// through a mix of all kinds.
std::vector<Op> opsOf(std::string_view data, std::string_view& content) {
  const std::size_t nul = data.find('\0');
  content = data.substr(0, nul);
  std::vector<Op> ops;
  if (nul == std::string_view::npos) {
    static constexpr Op kCycle[] = {Op::text, Op::integer, Op::integer, Op::single, Op::real, Op::text, Op::endTest};
    for (std::size_t k = 0; k < 140; ++k) ops.push_back(kCycle[k % std::size(kCycle)]);
    return ops;
  }
  for (const char c : data.substr(nul + 1)) {
    switch (c) {
      case 'i': ops.push_back(Op::integer); break;
      case 's': ops.push_back(Op::single); break;
      case 'd': ops.push_back(Op::real); break;
      case 't': ops.push_back(Op::text); break;
      case 'e': ops.push_back(Op::endTest); break;
      default: ops.push_back(static_cast<Op>(static_cast<unsigned char>(c) % 5));
    }
    if (ops.size() >= 1000) break;
  }
  return ops;
}

using Value = std::variant<std::int16_t, float, double, std::string>;

bool isItemBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True when nothing but blanks and line ends lies between `from` and the end of the content
// or its end-of-file mark.
bool onlyBlanksLeft(std::string_view content, std::size_t from) {
  for (std::size_t k = from; k < content.size(); ++k) {
    if (content[k] == '\x1a') return true;
    if (!isItemBlank(content[k])) return false;
  }
  return true;
}

struct Reading {
  std::vector<Op> kinds;      // the kind of each item read
  std::vector<Value> values;  // the items read, in order
};

// Makes the reads; checks each one against the content.
Reading readAll(std::string_view content, const std::vector<Op>& ops) {
  Reading reading;
  ItemReader reader{std::string(content)};
  for (const Op op : ops) {
    const std::size_t before = reader.position();
    const bool endBefore = reader.atEnd();
    ZORVAL_REQUIRE(endBefore == (before >= content.size() || content[before] == '\x1a'),
                   "the end test disagrees with what is left to read");
    if (op == Op::endTest) continue;
    try {
      Value value;
      switch (op) {
        case Op::integer: value = reader.readInteger(); break;
        case Op::single: value = reader.readSingle(); break;
        case Op::real: value = reader.readDouble(); break;
        default: value = reader.readText(); break;
      }
      ZORVAL_REQUIRE(!endBefore, "an item was read at the end of the file");
      ZORVAL_REQUIRE(reader.position() > before, "a read gave an item without moving on");
      ZORVAL_REQUIRE(reader.position() <= content.size(), "the reader moved past the end of the content");
      if (const auto* f = std::get_if<float>(&value)) ZORVAL_REQUIRE(std::isfinite(*f), "a single item is not finite");
      if (const auto* d = std::get_if<double>(&value)) ZORVAL_REQUIRE(std::isfinite(*d), "a double item is not finite");
      reading.kinds.push_back(op);
      reading.values.push_back(std::move(value));
    } catch (const NumberedError& error) {
      if (error.number() == ErrorNumber::inputPastEndOfFile) {
        ZORVAL_REQUIRE(onlyBlanksLeft(content, before), "Input past end of file while items remain");
        ZORVAL_REQUIRE(reader.position() <= content.size(), "the reader moved past the end of the content");
      } else if (error.number() == ErrorNumber::overflow) {
        ZORVAL_REQUIRE(op != Op::text, "a text item overflowed");
        ZORVAL_REQUIRE(reader.position() > before, "an overflowing number was not passed over");
      } else {
        failCheck("a read reported an error other than the end of the file or an overflow", __FILE__, __LINE__);
      }
    }
  }
  return reading;
}

// The items written back: texts without quotes, a record of up to five items per line.
std::string writeAll(const Reading& reading) {
  ItemWriter writer;
  for (std::size_t k = 0; k < reading.values.size(); ++k) {
    const Value& value = reading.values[k];
    if (const auto* i = std::get_if<std::int16_t>(&value)) writer.integer(*i);
    if (const auto* f = std::get_if<float>(&value)) writer.single(*f);
    if (const auto* d = std::get_if<double>(&value)) writer.real(*d);
    if (const auto* t = std::get_if<std::string>(&value)) writer.text(*t);
    if (k % 5 == 4) writer.endRecord();
  }
  writer.endRecord();
  return writer.content();
}

}  // namespace

void checkItemReader(std::string_view data) {
  std::string_view content;
  const std::vector<Op> ops = opsOf(data, content);
  const Reading first = readAll(content, ops);

  const std::string written = writeAll(first);
  const Reading second = readAll(written, first.kinds);
  ZORVAL_REQUIRE(second.values.size() == first.values.size(), "items written back do not all read again");
  for (std::size_t k = 0; k < first.values.size(); ++k) {
    const Value& a = first.values[k];
    const Value& b = second.values[k];
    if (const auto* i = std::get_if<std::int16_t>(&a)) ZORVAL_REQUIRE(std::get<std::int16_t>(b) == *i, "an integer changed when written back");
    if (const auto* t = std::get_if<std::string>(&a)) ZORVAL_REQUIRE(std::get<std::string>(b) == withoutQuotes(*t), "a text changed when written back");
  }
  // Numbers keep 7 or 16 digits when written: a second writing gives the same text.
  ZORVAL_REQUIRE(writeAll(second) == written, "writing the items read back gives another text");
}

}  // namespace zorval::fuzz
