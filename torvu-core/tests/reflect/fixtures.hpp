#pragma once

// Small reflected types shared by the reflection tests.
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/hash_map.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace reflect_fixtures {

using namespace torvu;

struct Rgba {
  u8 r = 255;
  u8 g = 255;
  u8 b = 255;
  u8 a = 255;

  friend bool operator==(const Rgba&, const Rgba&) = default;

  TORVU_REFLECT(Rgba, "torvu_core::color::Color", "torvu-core", TORVU_FIELD(r), TORVU_FIELD(g),
                TORVU_FIELD(b), TORVU_FIELD(a))
};

// Attributes, private fields and every container shape in one record.
class Lamp {
 public:
  f32 hotspot_cone_angle = 0.5f;
  Rgba color;
  InheritableVariable<f32> intensity{1.0f};
  std::optional<f32> range;
  std::vector<u32> layers;
  std::array<f32, 3> position{1.0f, 2.0f, 3.0f};
  std::unordered_map<std::string, f32> tags;

  u32 serial() const { return serial_; }
  friend bool operator==(const Lamp&, const Lamp&) = default;

 private:
  u32 serial_ = 7;

 public:
  TORVU_REFLECT(Lamp, "torvu_impl::scene::light::Lamp", "torvu-impl", reflect_doc(" A light.\n Second line."),
                TORVU_FIELD(hotspot_cone_angle).min(0.0).max(3.14159).step(0.1).doc(" Cone angle."),
                TORVU_FIELD(color), TORVU_FIELD(intensity), TORVU_FIELD(range), TORVU_FIELD(layers),
                TORVU_FIELD(position), TORVU_FIELD(tags),
                TORVU_FIELD_NAMED("serial", serial_).read_only().display_name("Serial Number"))
};

// Two fields answer to the same name: the first one declared wins.
struct Twins {
  i32 first = 1;
  i32 second = 2;
  TORVU_REFLECT(Twins, "test::Twins", "game", TORVU_FIELD_NAMED("x", first), TORVU_FIELD_NAMED("x", second))
};

// No copy operation: try_clone_box gives none.
struct Unique {
  std::unique_ptr<i32> value = std::make_unique<i32>(3);
  TORVU_REFLECT(Unique, "test::Unique", "game")
};

struct Node;  // a holder type that may stand for Kind
struct Kind {
  u32 id = 0;
  TORVU_REFLECT(Kind, "test::Kind", "torvu-impl", TORVU_FIELD(id), reflect_derived<Node>())
};

// A variant: its fields are those of the active case.
struct Constant {
  TORVU_REFLECT_CASE(Constant, "Constant")
};
struct Cubic {
  f32 left_tangent = 0.0f;
  f32 right_tangent = 0.0f;
  TORVU_REFLECT_CASE(Cubic, "Cubic", TORVU_FIELD(left_tangent), TORVU_FIELD(right_tangent))
};
struct Float {
  f32 value = 0.0f;
  TORVU_REFLECT_CASE(Float, "Float", TORVU_FIELD_NAMED("0", value))
};
struct KeyKind {
  std::variant<Constant, Cubic, Float> kind;
  TORVU_REFLECT_VARIANT(KeyKind, "torvu_math::curve::CurveKeyKind", "torvu-math", kind)
};

enum class Orientation : u8 { Vertical, Horizontal };
TORVU_REFLECT_ENUM(Orientation, "torvu_ui::Orientation", "torvu-ui", "Vertical", "Horizontal")

// Names of the fields of a listing, in order.
inline std::vector<std::string> field_names(ReflectRef value) {
  std::vector<std::string> names;
  value.fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& field : fields) names.emplace_back(field.name());
  });
  return names;
}

// Whether `field(name)` gives a value, and its address.
inline const void* field_address(ReflectRef value, std::string_view name) {
  const void* address = nullptr;
  value.field(name, [&](std::optional<ReflectRef> field) {
    if (field) address = field->data();
  });
  return address;
}

// "TypeId(0x" + 32 lower-case hexadecimal digits + ")"
inline bool is_type_id_text(std::string_view text) {
  constexpr std::string_view open = "TypeId(0x";
  if (text.size() != open.size() + 33 || !text.starts_with(open) || text.back() != ')') return false;
  for (const char c : text.substr(open.size(), 32)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace reflect_fixtures
