/*
 * Checks the errors made by VisitError's factory functions: their kind, the display text from
 * to_string and the diagnostic text from debug. Display texts are phrases with the payload filled
 * in, while diagnostic texts give the variant's name with its payload quoted and escaped. Both are
 * compared letter for letter, so a change of wording has to be made here as well. The last test
 * takes its error from a live Visitor, whose current position supplies the path.
 */
#include "torvu-core/visitor/visit_error.hpp"

#include <gtest/gtest.h>

#include "torvu-core/base64.hpp"
#include "torvu-core/io.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {
namespace visit_error_test {

// An error type of the test's own that offers only to_string. any_from wraps it, and its text
// comes out without the prefix that other wrapped errors get, such as "io error: ".
struct DiskFull {
  std::string to_string() const { return "disk is full"; }
};

TEST(VisitErrorTest, DisplayTextsOfEveryVariant) {
  // Filled in by hand so that the offset and the byte differ: they must be printed in that order,
  // as InvalidByte(3, 33).
  base64::DecodeError bad_byte;
  bad_byte.kind = base64::DecodeError::Kind::InvalidByte;
  bad_byte.offset = 3;
  bad_byte.byte = 33;
  // A text of four characters cannot be a UUID, and the error records that length as found: 4.
  const UuidError bad_uuid = Uuid::parse("nope").error();

  // The kind is listed beside the text because a factory's name does not always give it:
  // unexpected_eof makes an error of kind Io.
  struct Case {
    VisitError error;
    VisitError::Kind kind;
    std::string text;
  };
  // In a multiple error each entry is followed by a semicolon, the last one included, and a nested
  // error follows the same rule, which gives the ";];]" ending. An empty list prints only the
  // brackets. field_does_not_exist_at takes a finished path and prints it unchanged.
  const Case cases[] = {
      {VisitError::multiple({}), VisitError::Kind::Multiple, "multiple errors:[]"},
      {VisitError::multiple({VisitError::invalid_name(), VisitError::multiple({VisitError::no_active_node()})}),
       VisitError::Kind::Multiple, "multiple errors:[invalid name;multiple errors:[no active node;];]"},
      {VisitError::unexpected_eof(), VisitError::Kind::Io, "io error: failed to fill whole buffer"},
      {VisitError::unknown_field_type(0), VisitError::Kind::UnknownFieldType, "unknown field type 0"},
      {VisitError::unknown_field_type(51), VisitError::Kind::UnknownFieldType, "unknown field type 51"},
      {VisitError::field_does_not_exist_at("__ROOT__ > Player > Health"), VisitError::Kind::FieldDoesNotExist,
       "field does not exist: __ROOT__ > Player > Health"},
      {VisitError::field_already_exists("Health"), VisitError::Kind::FieldAlreadyExists,
       "field already exists Health"},
      {VisitError::region_already_exists("A"), VisitError::Kind::RegionAlreadyExists, "region already exists A"},
      {VisitError::invalid_current_node(), VisitError::Kind::InvalidCurrentNode, "invalid current node"},
      {VisitError::field_type_does_not_match("FieldKind::U8", "U32(7)"), VisitError::Kind::FieldTypeDoesNotMatch,
       "field type does not match. expected: FieldKind::U8, actual: U32(7)"},
      {VisitError::region_does_not_exist("__ROOT__ > Scene > Foo"), VisitError::Kind::RegionDoesNotExist,
       "region does not exist: __ROOT__ > Scene > Foo"},
      {VisitError::no_active_node(), VisitError::Kind::NoActiveNode, "no active node"},
      {VisitError::not_supported_format(), VisitError::Kind::NotSupportedFormat, "not supported format"},
      {VisitError::invalid_name(), VisitError::Kind::InvalidName, "invalid name"},
      {VisitError::type_mismatch("u8", "i16"), VisitError::Kind::TypeMismatch, "type mismatch. expected: u8, actual: i16"},
      {VisitError::ref_cell_already_mutable_borrowed(), VisitError::Kind::RefCellAlreadyMutableBorrowed,
       "ref cell already mutable borrowed"},
      {VisitError::user("Not enough space in static array, got 4, needed 3!"), VisitError::Kind::User,
       "user defined error: Not enough space in static array, got 4, needed 3!"},
      {VisitError::unexpected_rc_null_index(), VisitError::Kind::UnexpectedRcNullIndex, "unexpected rc null index"},
      {VisitError::poisoned_mutex(), VisitError::Kind::PoisonedMutex, "attempt to lock poisoned mutex"},
      {VisitError::file_load(io::FileError::custom("gone")), VisitError::Kind::FileLoadError,
       "file load error: Custom(\"gone\")"},
      {VisitError::parse_int({IntErrorKind::InvalidDigit}), VisitError::Kind::ParseIntError,
       "unable to parse integer: ParseIntError { kind: InvalidDigit }"},
      {VisitError::parse_int({IntErrorKind::PosOverflow}), VisitError::Kind::ParseIntError,
       "unable to parse integer: ParseIntError { kind: PosOverflow }"},
      {VisitError::parse_float({FloatErrorKind::Empty}), VisitError::Kind::ParseFloatError,
       "unable to parse float: ParseFloatError { kind: Empty }"},
      {VisitError::decode(bad_byte), VisitError::Kind::DecodeError, "base64 decoding error: InvalidByte(3, 33)"},
      {VisitError::uuid(bad_uuid), VisitError::Kind::UuidError, "uuid error: InvalidLength { found: 4 }"},
      {VisitError::any_from(DiskFull{}), VisitError::Kind::Any, "disk is full"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.kind(), c.kind) << c.text;
    EXPECT_EQ(c.error.to_string(), c.text);
  }
}

// The form depends on the payload: none leaves the bare name, a single value goes in parentheses,
// and named values go in braces.
TEST(VisitErrorTest, DiagnosticFormsNameTheVariantAndItsPayload) {
  EXPECT_EQ(VisitError::no_active_node().debug(), "NoActiveNode");
  EXPECT_EQ(VisitError::region_does_not_exist("__ROOT__ > Foo").debug(), "RegionDoesNotExist(\"__ROOT__ > Foo\")");
  // The actual value is already a diagnostic text with quotes in it, so quoting it again puts a
  // backslash before each of them.
  EXPECT_EQ(VisitError::field_type_does_not_match("FieldKind::U8", "String(\"a\")").debug(),
            "FieldTypeDoesNotMatch { expected: \"FieldKind::U8\", actual: \"String(\\\"a\\\")\" }");
  EXPECT_EQ(VisitError::type_mismatch("u8", "i16").debug(), "TypeMismatch { expected: \"u8\", actual: \"i16\" }");
  EXPECT_EQ(VisitError::unknown_field_type(51).debug(), "UnknownFieldType(51)");
  EXPECT_EQ(VisitError::multiple({VisitError::invalid_name()}).debug(), "Multiple([InvalidName])");
  // The variant and the error it carries share a name, so the name appears twice.
  EXPECT_EQ(VisitError::parse_float({FloatErrorKind::Invalid}).debug(),
            "ParseFloatError(ParseFloatError { kind: Invalid })");
}

TEST(VisitErrorTest, FieldDoesNotExistCarriesThePathFromTheRoot) {
  Visitor visitor;
  // The result must stay in scope until the error is made: it keeps the visitor inside Player, and
  // the path is taken from the visitor's current node.
  auto player = visitor.enter_region("Player");
  ASSERT_TRUE(player);
  // The path runs from the root to the current node and ends with the given name. No field called
  // Health has to exist for this.
  const VisitError error = VisitError::field_does_not_exist("Health", visitor);
  EXPECT_EQ(error.kind(), VisitError::Kind::FieldDoesNotExist);
  EXPECT_EQ(error.to_string(), "field does not exist: __ROOT__ > Player > Health");
}

}  // namespace visit_error_test
}  // namespace torvu
