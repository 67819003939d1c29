#pragma once

// Custom named values that game code attaches to a node.
#include <string>
#include <variant>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

class Node;

// The value of a custom property. The case index is what files store. A case made on its own
// leaves its number unset; the variant value-initialises it (zero).
class PropertyValue {
 public:
#define TORVU_PROPERTY_CASE(Case, Type)                                               \
  struct Case {                                                                       \
    Type value;                                                                       \
    friend bool operator==(const Case&, const Case&) = default;                       \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD_NAMED("0", value))                    \
  }
  TORVU_PROPERTY_CASE(NodeHandle, Handle<Node>);
  TORVU_PROPERTY_CASE(Handle, ErasedHandle);
  TORVU_PROPERTY_CASE(String, std::string);
  TORVU_PROPERTY_CASE(I64, i64);
  TORVU_PROPERTY_CASE(U64, u64);
  TORVU_PROPERTY_CASE(I32, i32);
  TORVU_PROPERTY_CASE(U32, u32);
  TORVU_PROPERTY_CASE(I16, i16);
  TORVU_PROPERTY_CASE(U16, u16);
  TORVU_PROPERTY_CASE(I8, i8);
  TORVU_PROPERTY_CASE(U8, u8);
  TORVU_PROPERTY_CASE(F32, f32);
  TORVU_PROPERTY_CASE(F64, f64);
#undef TORVU_PROPERTY_CASE

  using Value = std::variant<NodeHandle, Handle, String, I64, U64, I32, U32, I16, U16, I8, U8, F32, F64>;
  static constexpr u32 kCaseCount = std::variant_size_v<Value>;

  Value value;

  PropertyValue() = default;
  template <class Case>
    requires std::is_constructible_v<Value, Case>
  PropertyValue(Case c) : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  u32 index() const { return static_cast<u32>(value.index()); }
  // The zero value of the case with that index (empty text, zero number, empty handle); none
  // for an index past the last case.
  static std::optional<PropertyValue> zero_of(u32 index);

  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

  // Region with u32 "Id" (the case index) and the payload under "0".
  VisitResult visit(std::string_view name, Visitor& visitor);
  // The case name with its payload: F32(1.5).
  std::string debug(bool alternate = false) const;

  TORVU_REFLECT_VARIANT(PropertyValue, "torvu_impl::scene::base::PropertyValue", "torvu-impl", value,
                        reflect_doc(" A property value."))
};

struct Property {
  std::string name;
  PropertyValue value;

  friend bool operator==(const Property&, const Property&) = default;

  // Region with "Name" and region "Value".
  VisitResult visit(std::string_view region_name, Visitor& visitor);

  TORVU_REFLECT(Property, "torvu_impl::scene::base::Property", "torvu-impl", reflect_doc(" A custom property."),
                TORVU_FIELD(name).doc(" Name of the property."), TORVU_FIELD(value).doc(" A value of the property."))
};

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Property)
TORVU_REFLECT_TABLE_ELSEWHERE(PropertyValue)

}  // namespace torvu
