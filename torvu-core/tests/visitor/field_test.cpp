#include "torvu-core/visitor/field.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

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

// Field names are numbers in the process's table of names: every byte comes back, whatever the
// name holds, and copies, moves and assignments (a name's own bytes included) keep them. Equal
// names have one number, and no name owns heap storage, so lists of fields need not be destroyed
// field by field.
TEST(FieldTest, FieldNamesKeepEveryByte) {
  using namespace std::string_literals;
  const std::string cases[] = {
      "",
      "a",
      "Visible",
      "Position",
      "Position1",
      std::string(15, 'n'),
      "h\xC3\xA9llo!",
      "\0"s,  // a zero byte at the end, which a word's padding would hide
      "nul\0"s,
      "a\0b"s,
      "abcdefg\xFF",
      "abcdef\xFF",
      "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF",
      std::string(40, 'x'),
  };
  for (const std::string& text : cases) {
    const FieldName name(text);
    EXPECT_EQ(name.view(), text) << text;
    EXPECT_EQ(name.size(), text.size()) << text;
    EXPECT_EQ(name.empty(), text.empty()) << text;
    EXPECT_FALSE(name.owns_heap()) << text;
    EXPECT_EQ(FieldName(std::string(text)).id(), name.id()) << text;
    FieldName copy = name;
    EXPECT_EQ(copy.view(), text);
    FieldName moved = std::move(copy);
    EXPECT_EQ(moved.view(), text);
    EXPECT_TRUE(copy.empty());
    for (const std::string& other : cases) {
      FieldName target(other);
      EXPECT_EQ(target.id() == name.id(), other == text) << other << " vs " << text;
      target = name;
      EXPECT_EQ(target.view(), text) << other << " <- " << text;
      target.assign(other);
      EXPECT_EQ(target.view(), other) << text << " <- " << other;
    }
    // From its own bytes: the tail of itself, and itself whole.
    for (usize cut = 0; cut <= text.size(); ++cut) {
      FieldName own(text);
      own.assign(own.view().substr(cut));
      EXPECT_EQ(own.view(), text.substr(cut)) << text << " from " << cut;
    }
    FieldName self(text);
    self = self;
    EXPECT_EQ(self.view(), text);
    EXPECT_FALSE(Field(text, FieldKind(u8{1})).owns_heap()) << text;
  }
}

// A reader's one-load name: taken only for ASCII of up to 8 bytes not ending in a zero byte.
TEST(FieldTest, FieldNamesFromAWordTakeOnlyShortAscii) {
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
    for (const std::string& before : {"old"s, std::string(20, 'h')}) {
      FieldName name(before);
      const bool taken = name.assign_ascii_word(c.bytes.data(), c.count);
      EXPECT_EQ(taken, c.taken) << c.bytes << " " << c.count;
      const std::string_view expected = c.taken ? std::string_view(c.bytes).substr(0, c.count) : before;
      EXPECT_EQ(name.view(), expected);
      EXPECT_EQ(name.id(), FieldName(expected).id());
    }
  }
}

// A field's name is kept in the tail of its kind's storage: no change of the kind (in place,
// on the heap, text, moved, copied or swapped in) may reach it.
TEST(FieldTest, ChangingAKindKeepsItsFieldsName) {
  using Change = void (*)(Field&);
  const Change changes[] = {
      [](Field& f) { f.kind = FieldKind(glm::quat(0.5f, 0.5f, 0.5f, 0.5f)); },
      [](Field& f) { f.kind = FieldKind(FieldVec<4, u32>(~u32{0})); },
      [](Field& f) { f.kind = FieldKind(glm::mat4(2.0f)); },
      [](Field& f) { f.kind = FieldKind(std::string(16, '\xFF')); },
      [](Field& f) { f.kind = FieldKind(std::string(40, 't')); },
      [](Field& f) {
        const FieldKind kind(FieldVec<2, u64>(~u64{0}));
        f.kind = kind;
      },
      [](Field& f) { f.kind.emplace<FieldVec<2, i64>>(-1, -1); },
      [](Field& f) { f.kind.emplace_text(std::string(16, '\x7F')); },
      [](Field& f) {
        FieldKind other(FieldVec<4, f32>(-1.0f));
        std::swap(f.kind, other);
      },
      [](Field& f) {
        Field other("Other", FieldKind(FieldVec<4, i32>(-1)));
        f.kind = std::move(other.kind);
        EXPECT_EQ(other.name.view(), "Other");
      },
  };
  for (const Change change : changes) {
    Field field(std::string(12, 'n'), FieldKind(u8{1}));
    Field beside("Beside", FieldKind(u8{2}));
    change(field);
    EXPECT_EQ(field.name.view(), std::string(12, 'n'));
    EXPECT_EQ(beside.name.view(), "Beside");
    Field copy = field;
    EXPECT_EQ(copy.name.view(), field.name.view());
    EXPECT_EQ(copy.kind, field.kind);
  }
}

// Threads entering the same new names at once all get one number per name.
TEST(FieldTest, NamesEnteredOnManyThreadsShareTheirNumbers) {
  constexpr usize kThreads = 4;
  constexpr usize kNames = 3000;
  std::vector<std::vector<u32>> ids(kThreads, std::vector<u32>(kNames));
  std::vector<std::thread> threads;
  for (usize t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (usize i = 0; i < kNames; ++i) {
        // Short names (by their word) and long ones (by their text), each thread in its own order.
        const usize n = (i * 7919 + t * 1237) % kNames;
        const std::string text = (n % 2 == 0 ? "t" : "threaded_field_name_") + std::to_string(n);
        ids[t][n] = FieldName(text).id();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (usize n = 0; n < kNames; ++n) {
    const std::string text = (n % 2 == 0 ? "t" : "threaded_field_name_") + std::to_string(n);
    for (usize t = 0; t < kThreads; ++t) EXPECT_EQ(ids[t][n], ids[0][n]) << text;
    EXPECT_EQ(FieldName(text).view(), text);
  }
}

}  // namespace visitor_field_test
}  // namespace torvu
