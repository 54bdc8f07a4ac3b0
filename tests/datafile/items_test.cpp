#include "datafile/items.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "datafile/errors.h"

namespace zorval {
namespace {

ErrorNumber errorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const NumberedError& error) {
    return error.number();
  }
  ADD_FAILURE() << "no error";
  return ErrorNumber::subscriptOutOfRange;
}

TEST(ItemReader, TextsAndNumbersAcrossLines) {
  ItemReader reader(
      "  \"Seattle, WA\" junk , plain text  ,-3.5,2449717.5\r\n"
      "7.5,6.5 12\r\n"
      "\"\",,last\r\n");
  EXPECT_EQ(reader.readText(), "Seattle, WA");
  EXPECT_EQ(reader.readText(), "plain text");
  EXPECT_FLOAT_EQ(reader.readSingle(), -3.5f);
  EXPECT_DOUBLE_EQ(reader.readDouble(), 2449717.5);
  EXPECT_EQ(reader.readInteger(), 8);
  EXPECT_EQ(reader.readInteger(), 6);  // a number item ends at a blank
  EXPECT_EQ(reader.readInteger(), 12);
  EXPECT_FALSE(reader.atEnd());
  EXPECT_EQ(reader.readText(), "");
  EXPECT_EQ(reader.readInteger(), 0);  // an empty number item is 0
  EXPECT_EQ(reader.readText(), "last");
  // The line end after the last item is taken with it: the end shows at once.
  EXPECT_TRUE(reader.atEnd());
}

TEST(ItemReader, ReadingPastTheEndAndOverflow) {
  {
    ItemReader reader("1,2\r\n");
    reader.readInteger();
    reader.readInteger();
    EXPECT_EQ(errorOf([&] { reader.readInteger(); }), ErrorNumber::inputPastEndOfFile);
    EXPECT_EQ(errorOf([&] { reader.readText(); }), ErrorNumber::inputPastEndOfFile);
  }
  EXPECT_EQ(errorOf([] { ItemReader("").readText(); }), ErrorNumber::inputPastEndOfFile);
  EXPECT_EQ(errorOf([] { ItemReader(" \r\n\r\n").readSingle(); }), ErrorNumber::inputPastEndOfFile);
  EXPECT_EQ(errorOf([] { ItemReader("32768").readInteger(); }), ErrorNumber::overflow);
  EXPECT_EQ(errorOf([] { ItemReader("-32769").readInteger(); }), ErrorNumber::overflow);
  EXPECT_EQ(errorOf([] { ItemReader("1e40").readSingle(); }), ErrorNumber::overflow);
  EXPECT_EQ(ItemReader("32767.4").readInteger(), 32767);
  EXPECT_EQ(ItemReader("-32768").readInteger(), -32768);
  // A DOS end-of-file mark ends the file.
  ItemReader marked("5\r\n\x1a");
  EXPECT_EQ(marked.readInteger(), 5);
  EXPECT_TRUE(marked.atEnd());
}

TEST(ItemReader, NumberItemTextEndsAtABlank) {
  ItemReader reader(" 4 ,\"5\" tail, 12a,1 junk\r\n-3\r\n");
  EXPECT_EQ(reader.readNumberText(), "4");
  EXPECT_EQ(reader.readNumberText(), "5") << "a quoted item reads as a text";
  EXPECT_EQ(reader.readNumberText(), "12a") << "letters joined to the digits stay in the item";
  EXPECT_EQ(reader.readNumberText(), "1");
  EXPECT_EQ(reader.readNumberText(), "junk") << "the word after the blank is the next item";
  EXPECT_EQ(reader.readNumberText(), "-3");
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(errorOf([&] { reader.readNumberText(); }), ErrorNumber::inputPastEndOfFile);
}

TEST(ItemWriter, RecordsOfQuotedTextsAndBareNumbers) {
  ItemWriter writer;
  writer.integer(5);
  writer.integer(-3);
  writer.single(0.5f);
  writer.single(-0.2f);
  writer.single(10.4f);
  writer.integer(1111);
  writer.real(2449717.5);
  writer.endRecord();
  writer.text("Port \"A\", north");
  writer.endRecord();
  EXPECT_EQ(writer.content(), "5,-3,.5,-.2,10.4,1111,2449717.5\r\n\"Port A, north\"\r\n");
}

TEST(ItemWriter, WhatIsWrittenReadsBack) {
  ItemWriter writer;
  writer.integer(3);
  writer.text("2");
  writer.text("Boston, outer harbor");
  writer.integer(117);
  writer.endRecord();
  writer.real(2451544.5);
  writer.single(-12.3f);
  writer.endRecord();
  ItemReader reader(writer.content());
  EXPECT_EQ(reader.readInteger(), 3);
  EXPECT_EQ(reader.readText(), "2");
  EXPECT_EQ(reader.readText(), "Boston, outer harbor");
  EXPECT_EQ(reader.readInteger(), 117);
  EXPECT_DOUBLE_EQ(reader.readDouble(), 2451544.5);
  EXPECT_FLOAT_EQ(reader.readSingle(), -12.3f);
  EXPECT_TRUE(reader.atEnd());
}

}  // namespace
}  // namespace zorval
