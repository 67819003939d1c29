/*
 * Checks that an interned string is saved in a notation record like ordinary quoted text, and that
 * reading it back gives the same interned string or leaves the target alone on a type mismatch.
 */
#include "torvu-core/immutable_string_notation.hpp"

#include <gtest/gtest.h>

#include "torvu-core/notation/reader.hpp"
#include "torvu-core/notation/record.hpp"
#include "torvu-core/notation/writer.hpp"

namespace torvu {
namespace {

TEST(ImmutableStringNotation, RecordFieldIsAPlainQuotedString) {
  const ImmutableString name("Door \"A\"");
  NotationRecordWriter writer("Marker");
  writer.field("name", name);
  auto record = std::move(writer).finish();
  ASSERT_TRUE(record);
  const auto text = write_notation_value(*record, PrettyConfig::compact_form());
  ASSERT_TRUE(text);
  // The inner quotes are escaped, and the compact form leaves out the record name "Marker".
  EXPECT_EQ(*text, R"((name:"Door \"A\""))");

  const auto read = read_notation(*text);
  ASSERT_TRUE(read);
  auto reader = NotationRecordReader::open(*read, "Marker");
  ASSERT_TRUE(reader);
  ImmutableString loaded;
  ASSERT_TRUE(reader->read("name", loaded));
  EXPECT_EQ(loaded, name);
  // Equal pointers, not just equal text: the loaded string shares the storage of the one already
  // interned.
  EXPECT_EQ(loaded.as_str().data(), name.as_str().data());

  // Read back as a std::string, the same text.
  std::string plain;
  ASSERT_TRUE(reader->read("name", plain));
  EXPECT_EQ(plain, name.as_str());
}

TEST(ImmutableStringNotation, NonStringIsRejected) {
  const auto read = read_notation("(name: 5)");
  ASSERT_TRUE(read);
  auto reader = NotationRecordReader::open(*read, "");
  ASSERT_TRUE(reader);
  // Given a value beforehand to show that a failed read does not overwrite it.
  ImmutableString loaded("kept");
  EXPECT_FALSE(reader->read("name", loaded));
  EXPECT_EQ(loaded.as_str(), "kept");
}

}  // namespace
}  // namespace torvu
