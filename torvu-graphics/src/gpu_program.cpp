/*
 * Describes shader properties and resources at run time and passes them through a Visitor. A
 * resource definition holds a resource kind, which is either a texture or a property group, and a
 * group holds a list of properties, each with a name and a kind. Both kinds are variants: their id
 * is visited first, then the payload of the alternative held.
 */
#include "torvu-graphics/gpu_program.hpp"

#include <array>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

VisitResult VisitTraits<SamplerKind>::visit(std::string_view name, SamplerKind& value, Visitor& visitor) {
  return visit_enum_id(name, value, 9, "SamplerKind", visitor);
}

VisitResult VisitTraits<SamplerFallback>::visit(std::string_view name, SamplerFallback& value, Visitor& visitor) {
  return visit_enum_id(name, value, 4, "SamplerFallback", visitor);
}

namespace gpu_program_cpp {

// Indexed by the variant's index, so the order must match the alternatives: index 0 gives "Float",
// index 19 gives "Color". Surplus names fail to compile, but a missing one would leave an empty
// name at the end.
constexpr std::array<std::string_view, ShaderPropertyKind::kVariantCount> kPropertyKindNames{
    "Float",        "FloatArray", "Int",          "IntArray", "UInt",         "UIntArray",   "Bool",
    "Vector2",      "Vector2Array", "Vector3",    "Vector3Array", "Vector4",  "Vector4Array", "Matrix2",
    "Matrix2Array", "Matrix3",    "Matrix3Array", "Matrix4",  "Matrix4Array", "Color"};

// An array kind is recognised by having a max_len member, the same test push_property uses, so a
// new array kind needs no list updated here.
template <class Case>
concept ArrayCase = requires(Case c) { c.max_len; };

}  // namespace gpu_program_cpp

std::string_view ShaderPropertyKind::variant_name() const {
  return gpu_program_cpp::kPropertyKindNames[value.index()];
}

// An array kind with a limit of 0 returns 0, while a kind that is no array returns nullopt;
// callers should test for presence, not for zero.
std::optional<usize> ShaderPropertyKind::max_len() const {
  return std::visit(
      [](const auto& c) -> std::optional<usize> {
        if constexpr (gpu_program_cpp::ArrayCase<std::decay_t<decltype(c)>>) {
          return c.max_len;
        } else {
          return std::nullopt;
        }
      },
      value);
}

std::string ShaderPropertyKind::debug(bool alternate) const { return ReflectRef::of(*this).debug(alternate); }

VisitResult ShaderPropertyKind::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The id has to come before std::visit, which picks the fields to visit from the alternative the
  // variant holds at that moment.
  TORVU_VISIT_TRY(visit_variant_id(value, "ShaderPropertyKind", visitor));
  return std::visit(
      [&](auto& c) -> VisitResult {
        using C = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<C, Color>) {
          TORVU_VISIT_TRY(torvu::visit("R", c.r, visitor));
          TORVU_VISIT_TRY(torvu::visit("G", c.g, visitor));
          TORVU_VISIT_TRY(torvu::visit("B", c.b, visitor));
          return torvu::visit("A", c.a, visitor);
        } else if constexpr (gpu_program_cpp::ArrayCase<C>) {
          TORVU_VISIT_TRY(torvu::visit("Value", c.value, visitor));
          // Goes through a u64 so that the visited type does not depend on the width of usize. The
          // assignment back runs in both directions.
          u64 max_len = c.max_len;
          TORVU_VISIT_TRY(torvu::visit("MaxLen", max_len, visitor));
          c.max_len = static_cast<usize>(max_len);
          return {};
        } else {
          return torvu::visit("Value", c.value, visitor);
        }
      },
      value);
}

// The parameter is called region_name because a plain name would hide the member visited below.
VisitResult ShaderProperty::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  return torvu::visit("Kind", kind, visitor);
}

VisitResult ShaderResourceKind::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_variant_id(value, "ShaderResourceKind", visitor));
  if (auto* texture = std::get_if<Texture>(&value)) {
    TORVU_VISIT_TRY(torvu::visit("Kind", texture->kind, visitor));
    return torvu::visit("Fallback", texture->fallback, visitor);
  }
  auto& group = std::get<PropertyGroup>(value);
  // Old entries are dropped before reading, so the list starts empty. Its order matters: property
  // groups are written to the uniform block member by member in this order.
  if (visitor.is_reading()) group.properties.clear();
  return torvu::visit("0", group.properties, visitor);
}

VisitResult ShaderResourceDefinition::visit(std::string_view region_name, Visitor& visitor) {
  auto region = visitor.enter_region(region_name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Name", name, visitor));
  TORVU_VISIT_TRY(torvu::visit("Kind", kind, visitor));
  return torvu::visit("Binding", binding, visitor);
}

}  // namespace torvu
