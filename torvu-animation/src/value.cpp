#include "torvu-animation/value.hpp"

#include <array>

#include <fmt/format.h>

namespace torvu {

namespace {

constexpr std::array<std::string_view, kValueTypeCount> kValueTypeNames{
    "Bool",        "F32",         "F64",         "U64",         "I64",         "U32",         "I32",
    "U16",         "I16",         "U8",          "I8",          "Vector2Bool", "Vector2F32",  "Vector2F64",
    "Vector2U64",  "Vector2I64",  "Vector2U32",  "Vector2I32",  "Vector2U16",  "Vector2I16",  "Vector2U8",
    "Vector2I8",   "Vector3Bool", "Vector3F32",  "Vector3F64",  "Vector3U64",  "Vector3I64",  "Vector3U32",
    "Vector3I32",  "Vector3U16",  "Vector3I16",  "Vector3U8",   "Vector3I8",   "Vector4Bool", "Vector4F32",
    "Vector4F64",  "Vector4U64",  "Vector4I64",  "Vector4U32",  "Vector4I32",  "Vector4U16",  "Vector4I16",
    "Vector4U8",   "Vector4I8",   "UnitQuaternionF32", "UnitQuaternionF64"};

}  // namespace

std::string_view value_type_name(ValueType type) {
  const auto index = static_cast<usize>(type);
  return index < kValueTypeNames.size() ? kValueTypeNames[index] : std::string_view("?");
}

VisitResult visit_value_type(std::string_view name, ValueType& type, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(type);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    if (id >= kValueTypeCount) {
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `ValueType`: `{}`", id)));
    }
    type = static_cast<ValueType>(id);
  }
  return {};
}

VisitResult ValueBinding::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id_value = id();
  TORVU_VISIT_TRY(torvu::visit("Id", id_value, visitor));
  if (visitor.is_reading()) {
    switch (id_value) {
      case 0:
        cases_.emplace<Position>();
        break;
      case 1:
        cases_.emplace<Scale>();
        break;
      case 2:
        cases_.emplace<Rotation>();
        break;
      case 3:
        cases_.emplace<Property>();
        break;
      default:
        return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `ValueBinding`: `{}`", id_value)));
    }
  }
  if (Property* property = std::get_if<Property>(&cases_)) {
    TORVU_VISIT_TRY(torvu::visit("Name", property->name, visitor));
    TORVU_VISIT_TRY(visit_value_type("ValueType", property->value_type, visitor));
  }
  return {};
}

std::string ValueBinding::debug(bool alternate) const {
  switch (cases_.index()) {
    case 0:
      return "Position";
    case 1:
      return "Scale";
    case 2:
      return "Rotation";
    default:
      break;
  }
  const Property& p = std::get<Property>(cases_);
  if (alternate) {
    return fmt::format("Property {{\n    name: {},\n    value_type: {},\n}}", p.name.debug(), value_type_name(p.value_type));
  }
  return fmt::format("Property {{ name: {}, value_type: {} }}", p.name.debug(), value_type_name(p.value_type));
}

}  // namespace torvu
