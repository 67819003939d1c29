/*
 * Stores what tiles hold per property layer as tagged values, with a set of types that describe
 * those layers. A layer's `prop_type` and a stored value's active case share one numbering, which
 * is how a value is matched to its layer. Presets use a narrower variant with a numbering of its
 * own. The values carry no layer UUID themselves, so whatever holds them has to keep that
 * association. The types are plain data compared member by member, and each has a `visit` that
 * handles it as a named region.
 */
#pragma once

// The layers a tile set adds to its tiles: property layers (a name, a value type and labelled
// presets) and collider layers (a name and a colour), each told apart by its UUID, and the
// values tiles hold for them.
#include <array>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/immutable_string.hpp"
#include "torvu-core/reflect/array.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/uuid.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/uuid.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu::tilemap {

// Visits a variant of one-member cases as region `name` holding "Id" and the member under "0".
template <class Variant>
VisitResult visit_case_variant(std::string_view name, Variant& value, std::string_view type_name,
                               Visitor& visitor) {
  // Held in a local until the function returns, so the id and the member are both visited while
  // the region is still held.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Has to come before the `std::visit` below, which dispatches on whichever case is active once
  // this call has returned. In the other order the member's type would be picked before the id was
  // dealt with.
  TORVU_VISIT_TRY(visit_variant_id(value, type_name, visitor));
  // The lambda takes the case by reference, so the visitor works on the stored member itself. Each
  // case must therefore call its member `value`.
  return std::visit([&](auto& c) { return torvu::visit("0", c.value, visitor); }, value);
}

// Wraps a type in a struct of its own, so a variant's cases are distinct types named after the
// case. `value()` value-initializes, so a numeric case starts at 0 and not at an indeterminate
// number. The macro ends without a semicolon; each use supplies it.
#define TORVU_TILE_VALUE_CASE(Case, Type)                          \
  struct Case {                                                    \
    Type value;                                                    \
    Case() : value() {}                                            \
    Case(Type v) : value(std::move(v)) {} /* NOLINT */             \
    friend bool operator==(const Case&, const Case&) = default;    \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD_NAMED("0", value)) \
  }

// These numbers must stay in step with the order of the cases in `TileSetPropertyValue::Value`,
// because `type()` casts one to the other. Add a new type at the same position in both.
enum class TileSetPropertyType : u8 { I32 = 0, F32 = 1, String = 2, NineSlice = 3 };
// The names are matched to the enumerators by order alone, so keep both lists in the same
// sequence.
TORVU_REFLECT_ENUM(TileSetPropertyType, "torvu_impl::scene::tilemap::property::TileSetPropertyType",
                   "torvu-impl", "I32", "F32", "String", "NineSlice")

// Nine values per tile, for automatic tiling rules about a tile's edges, corners and centre.
struct NineI8 {
  // The braces zero all nine entries. Each entry is an i8, so it ranges from -128 to 127.
  std::array<i8, 9> values{};

  friend bool operator==(const NineI8&, const NineI8&) = default;

  // "NineI8[1 2 3/4 5 6/7 8 9]".
  std::string debug(bool alternate = false) const;
  // A fixed array: "Length" and "Item{i}" each holding "ItemData".
  VisitResult visit(std::string_view name, Visitor& visitor);

  // The array is reflected under the name "0", not "values", like the member of a variant case.
  TORVU_REFLECT(
      NineI8, "torvu_impl::scene::tilemap::property::NineI8", "torvu-impl",
      reflect_doc(" Nine values, for automatic tiling algorithms that need to know what a tile shows at each "
                  "of its edges, corners and centre. Wang tiles are an example: each edge of a tile has a "
                  "colour, and tiles are placed so that adjacent tiles show the same colour on touching "
                  "edges."),
      TORVU_FIELD_NAMED("0", values))
};

// Holds one of four cases. The first is the default, so a new value is `I32` holding 0 and
// `type()` gives `TileSetPropertyType::I32`. One built from `F32(2.5f)` has index 1, so `type()`
// gives `F32`.
class TileSetPropertyValue {
 public:
  TORVU_TILE_VALUE_CASE(I32, i32);
  TORVU_TILE_VALUE_CASE(F32, f32);
  TORVU_TILE_VALUE_CASE(String, ImmutableString);
  TORVU_TILE_VALUE_CASE(NineSlice, NineI8);
  // The case index is the saved "Id" and equals the matching `TileSetPropertyType`.
  using Value = std::variant<I32, F32, String, NineSlice>;

  Value value;

  TileSetPropertyValue() = default;
  // Implicit, so a case can be passed where a property value is expected; the constraint rejects
  // arguments the variant cannot be built from.
  template <class Case>
  requires std::is_constructible_v<Value, Case> TileSetPropertyValue(Case c)
      : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  TileSetPropertyType type() const { return static_cast<TileSetPropertyType>(value.index()); }
  // Compares the case first and then the member, so `I32(1)` and `F32(1.0f)` differ. A NaN in
  // `F32` is unequal even to itself.
  friend bool operator==(const TileSetPropertyValue&, const TileSetPropertyValue&) = default;

  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(TileSetPropertyValue, "torvu_impl::scene::tilemap::property::TileSetPropertyValue",
                        "torvu-impl", value, reflect_doc(" The data stored in a tile property."))
};

// Its indices do not line up with `TileSetPropertyType`: `I32` is 1 here but 0 there, and `F32` is
// 2 here but 1 there. Convert case by case, never by casting the index. `I8` has the element type
// of `NineI8`.
class NamableValue {
 public:
  TORVU_TILE_VALUE_CASE(I8, i8);
  TORVU_TILE_VALUE_CASE(I32, i32);
  TORVU_TILE_VALUE_CASE(F32, f32);
  using Value = std::variant<I8, I32, F32>;

  Value value;

  NamableValue();
  template <class Case>
  requires std::is_constructible_v<Value, Case> NamableValue(Case c)
      : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  friend bool operator==(const NamableValue&, const NamableValue&) = default;

  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(
      NamableValue, "torvu_impl::scene::tilemap::property::NamableValue", "torvu-impl", value,
      reflect_doc(" Named values can be either an integer or a float. It would make little sense "
                  "to name a string or a nine slice."))
};

#undef TORVU_TILE_VALUE_CASE

// A labelled preset value of a property layer.
struct NamedValue {
  std::string name;
  // The case is independent of the layer's `prop_type`; the types allow an `F32` preset in an
  // `I32` layer, so check the case before using it.
  NamableValue value;
  // Starts as opaque white.
  Color color{255, 255, 255, 255};

  friend bool operator==(const NamedValue&, const NamedValue&) = default;

  // "Name", region "Value", region "Color".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(
      NamedValue, "torvu_impl::scene::tilemap::property::NamedValue", "torvu-impl",
      reflect_doc(" A value with an associated name. Often certain property values will have special "
                  "meanings for the game that is using the values, so it is useful to be able to label "
                  "those values so their special meaning can be visible in the editor."),
      TORVU_FIELD(name).doc(" The label associated with the value."),
      TORVU_FIELD(value).doc(" The special value that is being named."),
      TORVU_FIELD(color).doc(" The color to represent this value in the editor"))
};

struct TileSetPropertyLayer {
  Uuid uuid;
  ImmutableString name;
  // Matches the case of a default `TileSetPropertyValue`. This is a plain field: assigning it
  // converts neither the presets nor any value tiles already hold.
  TileSetPropertyType prop_type = TileSetPropertyType::I32;
  // Order counts when layers are compared, and the vector itself accepts duplicate names and
  // values.
  std::vector<NamedValue> named_values;

  // Covers every member, so a renamed layer no longer equals its earlier copy. To ask whether two
  // are the same layer, compare `uuid` alone.
  friend bool operator==(const TileSetPropertyLayer&, const TileSetPropertyLayer&) = default;

  // "Uuid", "Name", region "PropType" with "Id", list "NamedValues".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(
      TileSetPropertyLayer, "torvu_impl::scene::tilemap::property::TileSetPropertyLayer", "torvu-impl",
      reflect_doc(" In order to allow tile properties to be easily edited, properties need to have "
                  "consistent names and data types across all tiles in a tile set. A tile property layer "
                  "represents the association between a property name and its data type, along with "
                  "other information."),
      TORVU_FIELD(uuid).doc(" The id number that identifies this property"),
      TORVU_FIELD(name).doc(
          " The name of the property that will be shown in the editor and can be used access the value."),
      TORVU_FIELD(prop_type).doc(" The data type"),
      TORVU_FIELD(named_values).doc(" Pre-defined named values."))
};

// Has no value type or presets, unlike a property layer; the shape a tile has in a collider layer
// is described by `TileCollider`.
struct TileSetColliderLayer {
  Uuid uuid;
  ImmutableString name;
  Color color{255, 255, 255, 255};

  friend bool operator==(const TileSetColliderLayer&, const TileSetColliderLayer&) = default;

  // "Uuid", "Name", region "Color".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(
      TileSetColliderLayer, "torvu_impl::scene::tilemap::property::TileSetColliderLayer", "torvu-impl",
      reflect_doc(" Since a tile map may require multiple colliders to represent the diverse ways that "
                  "physics objects may interact with the tiles, tile set data must allow each tile to "
                  "include multiple values for its collider information. These multiple collider values "
                  "are associated with their collider objects by a UUID and a name."),
      TORVU_FIELD(uuid).doc(" The id number that identifies the collider"),
      TORVU_FIELD(name).doc(" The name of the collider"),
      TORVU_FIELD(color).doc(" The color that will be used to represent the collider in the editor."))
};

}  // namespace torvu::tilemap

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::NamableValue)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::NamedValue)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::NineI8)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSetColliderLayer)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSetPropertyLayer)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSetPropertyType)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileSetPropertyValue)

}  // namespace torvu
