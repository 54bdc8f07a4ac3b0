// The comma-separated item form of every data file.
//
// Reading: items are separated by commas or line ends, blanks before an item are skipped, a
// quoted text runs to the next quote, numbers take the numeric value of their text. Reading
// past the last item throws NumberedError(inputPastEndOfFile); a number too large for a 16-bit
// item throws NumberedError(overflow).
// Writing: items joined by one comma, texts in double quotes, numbers in the bare plain
// number form, each record ended by CR LF.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "datafile/numbertext.h"

namespace zorval {

class ItemReader {
 public:
  // Reads from the whole content of a file.
  explicit ItemReader(std::string content);

  std::int16_t readInteger();  // whole number, rounded half to even; 16-bit range
  float readSingle();
  double readDouble();
  std::string readText();
  // The text of the next item where a number is expected, for readers that refuse a
  // non-number: a number item runs from the first character after blanks and line ends to a
  // comma, a blank, a line end or the end-of-file mark (so "1 junk" gives "1"); an item that
  // begins with a double quote is read as a text item.
  std::string readNumberText();
  // True when no character remains to be read. The terminator after an item (a comma or
  // one line end) is read with it, so the test is true right after the file's last item; a
  // DOS end-of-file mark (Ctrl-Z) counts as the end.
  bool atEnd() const;
  // True when only blanks and line ends stand between the next character and the end of the
  // file (its last character, or a DOS end-of-file mark whatever follows the mark).
  bool onlyBlanksLeft() const;
  // Offset of the next character to be read.
  std::size_t position() const { return next_; }

 private:
  std::string numberText();  // the text of the next number item
  void skipBlanks();

  std::string content_;
  std::size_t next_ = 0;
};

class ItemWriter {
 public:
  void integer(std::int32_t value);
  void single(float value);
  void real(double value);
  void text(std::string_view value);  // a text cannot hold a double quote; one would be dropped
  void endRecord();                   // CR LF
  const std::string& content() const { return content_; }

 private:
  void separate();
  std::string content_;
  bool recordStarted_ = false;
};

}  // namespace zorval
