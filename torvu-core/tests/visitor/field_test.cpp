#include "torvu-core/visitor/field.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>

namespace torvu {
namespace visitor_field_test {

TEST(FieldTest, OrdinalsFollowTheDeclarationOrder) {
  EXPECT_EQ(static_cast<int>(FieldType::Bool), 0);
  EXPECT_EQ(static_cast<int>(FieldType::UnitQuaternion), 11);
  EXPECT_EQ(static_cast<int>(FieldType::PodArray), 17);
  EXPECT_EQ(static_cast<int>(FieldType::Vector2F32), 19);
  EXPECT_EQ(static_cast<int>(FieldType::Vector2F64), 22);
  EXPECT_EQ(static_cast<int>(FieldType::Vector2I64), 46);
  EXPECT_EQ(static_cast<int>(FieldType::Vector4I64), 48);
  EXPECT_EQ(static_cast<int>(FieldType::String), 49);
  EXPECT_EQ(FieldKind(FieldVec<3, i8>(1, 2, 3)).type(), FieldType::Vector3I8);
  EXPECT_EQ(FieldKind(std::vector<u8>{}).type(), FieldType::BinaryBlob);
}

TEST(FieldTest, DiagnosticTextsOfValues) {
  const std::pair<FieldKind, std::string> cases[] = {
      {FieldKind(1.5f), "F32(1.5)"},
      {FieldKind(u32{7}), "U32(7)"},
      {FieldKind(1.0), "F64(1.0)"},
      {FieldKind(1e20f), "F32(1e20)"},
      {FieldKind(std::numeric_limits<f32>::quiet_NaN()), "F32(NaN)"},
      {FieldKind(i8{-3}), "I8(-3)"},
      {FieldKind(true), "Bool(true)"},
      {FieldKind(glm::vec2(1, 2)), "Vector2F32([[1.0, 2.0]])"},
      {FieldKind(glm::mat2(glm::vec2(1, 2), glm::vec2(3, 4))), "Matrix2([[1.0, 2.0], [3.0, 4.0]])"},
      {FieldKind(glm::quat(1, 0, 0, 0)), "UnitQuaternion([0.0, 0.0, 0.0, 1.0])"},
      {FieldKind(UnitComplex{1, 0}), "UnitComplex(Complex { re: 1.0, im: 0.0 })"},
      {FieldKind(Uuid()), "Uuid(00000000-0000-0000-0000-000000000000)"},
      {FieldKind(std::vector<u8>{1, 255}), "BinaryBlob([1, 255])"},
      {FieldKind(std::vector<u8>{}), "BinaryBlob([])"},
      {FieldKind(std::string("a\n\"b\"\\")), "String(\"a\\n\\\"b\\\"\\\\\")"},
      {FieldKind(PodArray{0, 1, {1, 2}}), "PodArray(PodArray { type_id: 0, element_size: 1, bytes: [1, 2] })"},
  };
  for (const auto& [kind, text] : cases) EXPECT_EQ(kind.debug(), text);
}

// Values in place and out of line, names in place and on the heap: each form copies, moves and
// compares as a value, and a moved-from one is Bool(false).
TEST(FieldTest, EveryStorageFormIsAValue) {
  const std::string long_text(40, 'x');
  const std::vector<FieldKind> kinds = {
      FieldKind(u8{200}),
      FieldKind(glm::quat(0.5f, 0.5f, 0.5f, 0.5f)),
      FieldKind(glm::mat2(1.0f)),
      FieldKind(glm::mat4(2.0f)),
      FieldKind(FieldVec<4, u64>(1, 2, 3, 4)),
      FieldKind(FieldVec<3, f64>(0.5, 1.5, 2.5)),
      FieldKind(std::vector<u8>(100, 7)),
      FieldKind(PodArray{3, 2, {1, 2, 3, 4}}),
      FieldKind(Uuid::parse("02C23A44-55FA-411A-BC39-EB7A5EADF15C").value()),
      FieldKind(std::string()),
      FieldKind(std::string(16, 'y')),
      FieldKind(std::string(17, 'z')),
      FieldKind(long_text),
  };
  for (const FieldKind& kind : kinds) {
    FieldKind copy = kind;
    EXPECT_EQ(copy, kind) << kind.debug();
    EXPECT_EQ(copy.debug(), kind.debug());
    FieldKind moved = std::move(copy);
    EXPECT_EQ(moved, kind) << kind.debug();
    EXPECT_EQ(copy, FieldKind(false)) << kind.debug();
    copy = moved;
    moved = FieldKind(i32{-1});
    EXPECT_EQ(copy, kind) << kind.debug();
  }
  for (usize i = 0; i < kinds.size(); ++i) {
    for (usize j = 0; j < kinds.size(); ++j) EXPECT_EQ(kinds[i] == kinds[j], i == j) << i << " " << j;
  }
  EXPECT_EQ(FieldKind(long_text).text(), long_text);
  EXPECT_EQ(FieldKind(std::string(16, 'y')).text(), std::string(16, 'y'));
  EXPECT_EQ(FieldKind(1.0f).text(), std::nullopt);
  EXPECT_EQ(FieldKind(std::string("a")).get_if<f32>(), nullptr);
  EXPECT_NE(FieldKind(std::numeric_limits<f32>::quiet_NaN()), FieldKind(std::numeric_limits<f32>::quiet_NaN()));

  for (const std::string& name : {std::string(), std::string(15, 'n'), std::string(16, 'm'), long_text}) {
    Field field(name, FieldKind(glm::mat3(1.0f)));
    Field copy = field;
    EXPECT_EQ(copy.name, name);
    Field moved = std::move(field);
    EXPECT_EQ(moved.name, name);
    EXPECT_TRUE(field.name.empty());
    if (!name.empty()) {
      moved.name.assign(moved.name.view().substr(1));
      EXPECT_EQ(moved.name, name.substr(1));
    }
    copy = moved;
    EXPECT_EQ(copy.name, moved.name.view());
    EXPECT_EQ(*copy.kind.get_if<glm::mat3>(), glm::mat3(1.0f));
  }
}

// Field names live in one word when they fit and can be told from its zero padding, else on the
// heap; either way every byte comes back, and copies, moves and assignments between the forms
// (a name's own bytes included) keep them.
TEST(FieldTest, FieldNamesKeepEveryByteInPlaceOrOnTheHeap) {
  using namespace std::string_literals;
  struct Case {
    std::string text;
    bool in_place;
  };
  const Case cases[] = {
      {"", true},
      {"a", true},
      {"Visible", true},
      {"Position", true},           // 8 bytes, the most kept in place
      {"Position1", false},         // 9
      {std::string(15, 'n'), false},
      {"h\xC3\xA9llo!", true},    // UTF-8 in place
      {"\0"s, false},              // a zero byte at the end cannot be told from padding
      {"nul\0"s, false},
      {"a\0b"s, true},             // a zero byte inside can
      {"abcdefg\xFF", false},      // an 8-byte name ending in 0xFF would read as a heap name
      {"abcdef\xFF", true},        // shorter, it cannot
      {"\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", false},
      {std::string(40, 'x'), false},
  };
  for (const Case& c : cases) {
    const FieldName name(c.text);
    EXPECT_EQ(name.view(), c.text) << c.text;
    EXPECT_EQ(name.size(), c.text.size()) << c.text;
    EXPECT_EQ(name.empty(), c.text.empty()) << c.text;
    EXPECT_EQ(name.owns_heap(), !c.in_place) << c.text;
    FieldName copy = name;
    EXPECT_EQ(copy.view(), c.text);
    FieldName moved = std::move(copy);
    EXPECT_EQ(moved.view(), c.text);
    EXPECT_TRUE(copy.empty());
    EXPECT_FALSE(copy.owns_heap());
    for (const Case& other : cases) {
      FieldName target(other.text);
      target = name;
      EXPECT_EQ(target.view(), c.text) << other.text << " <- " << c.text;
      target.assign(other.text);
      EXPECT_EQ(target.view(), other.text) << c.text << " <- " << other.text;
      EXPECT_EQ(target.owns_heap(), !other.in_place) << other.text;
    }
    // From its own bytes: the tail of itself, and itself whole.
    for (usize cut = 0; cut <= c.text.size(); ++cut) {
      FieldName own(c.text);
      own.assign(own.view().substr(cut));
      EXPECT_EQ(own.view(), c.text.substr(cut)) << c.text << " from " << cut;
    }
    FieldName self(c.text);
    self = self;
    EXPECT_EQ(self.view(), c.text);
    EXPECT_EQ(Field(c.text, FieldKind(u8{1})).owns_heap(), !c.in_place) << c.text;
  }
}

// A reader's one-load name: taken only for ASCII that fits in place, whatever follows in the word.
TEST(FieldTest, FieldNamesFromAWordTakeOnlyWhatFitsInPlace) {
  using namespace std::string_literals;
  struct Case {
    std::string bytes;  // at least 8
    usize count;
    bool taken;
  };
  const Case cases[] = {
      {"Position", 8, true},
      {"Position", 3, true},
      {"Position", 0, true},
      {"PositionX", 9, false},
      {"ab\0\0\0\0\0\0"s, 3, false},  // ends in a zero byte
      {"a\0bcdefg"s, 3, true},
      {"h\xC3\xA9llo!!", 7, false},    // not ASCII: the full check decides
      {"Name\xC3\xA9xx", 4, true},     // what lies past the count is never looked at
  };
  for (const Case& c : cases) {
    FieldName name("old");
    const bool taken = name.assign_ascii_word(c.bytes.data(), c.count);
    EXPECT_EQ(taken, c.taken) << c.bytes << " " << c.count;
    EXPECT_EQ(name.view(), c.taken ? std::string_view(c.bytes).substr(0, c.count) : std::string_view("old"));
  }
  FieldName on_heap(std::string(20, 'h'));
  EXPECT_FALSE(on_heap.assign_ascii_word("Position", 8));
  EXPECT_EQ(on_heap.view(), std::string(20, 'h'));
}

}  // namespace visitor_field_test
}  // namespace torvu
