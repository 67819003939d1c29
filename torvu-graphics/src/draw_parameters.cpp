/*
 * Passes draw state (culling, write masks, stencil, depth, blending, scissor) field by field
 * through a Visitor, with the same code for reading and for the other direction.
 * DrawParameters::visit is the outermost step: nested structs go on to their own visit methods,
 * enums to the functions the macro defines, and optional parts through visit_optional, which puts
 * a presence flag ahead of the data. The strings, not the C++ member names, identify fields to the
 * visitor, so a member can be renamed as long as its string stays.
 */
#include "torvu-graphics/draw_parameters.hpp"

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

// #E turns the enum's name into text for visit_enum_id. The count is written by hand in the list
// below, so it has to be kept in step when an enum gains or loses a value.
#define TORVU_GRAPHICS_DEFINE_ENUM_VISIT(E, count)                                               \
  VisitResult VisitTraits<E>::visit(std::string_view name, E& value, Visitor& visitor) {          \
    return visit_enum_id(name, value, count, #E, visitor);                       \
  }
TORVU_GRAPHICS_DEFINE_ENUM_VISIT(CullFace, 2)
TORVU_GRAPHICS_DEFINE_ENUM_VISIT(CompareFunc, 8)
TORVU_GRAPHICS_DEFINE_ENUM_VISIT(StencilAction, 8)
TORVU_GRAPHICS_DEFINE_ENUM_VISIT(BlendFactor, 19)
TORVU_GRAPHICS_DEFINE_ENUM_VISIT(BlendMode, 5)
#undef TORVU_GRAPHICS_DEFINE_ENUM_VISIT

VisitResult ColorMask::visit(std::string_view name, Visitor& visitor) {
  // The region is held in a local until the method returns, so the fields are visited while it is
  // alive. If it cannot be entered, its error is passed on and no field is touched; the other
  // visit methods here follow the same pattern.
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Red", red, visitor));
  TORVU_VISIT_TRY(torvu::visit("Green", green, visitor));
  TORVU_VISIT_TRY(torvu::visit("Blue", blue, visitor));
  return torvu::visit("Alpha", alpha, visitor);
}

VisitResult StencilFunc::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Func", func, visitor));
  TORVU_VISIT_TRY(torvu::visit("RefValue", ref_value, visitor));
  return torvu::visit("Mask", mask, visitor);
}

VisitResult StencilOp::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Fail", fail, visitor));
  TORVU_VISIT_TRY(torvu::visit("Zfail", zfail, visitor));
  TORVU_VISIT_TRY(torvu::visit("Zpass", zpass, visitor));
  return torvu::visit("WriteMask", write_mask, visitor);
}

VisitResult ScissorBox::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("X", x, visitor));
  TORVU_VISIT_TRY(torvu::visit("Y", y, visitor));
  TORVU_VISIT_TRY(torvu::visit("Width", width, visitor));
  return torvu::visit("Height", height, visitor);
}

// The alpha factors are fields of their own, visited even when they equal the first pair, so
// colour and alpha can be blended differently.
VisitResult BlendFunc::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Sfactor", sfactor, visitor));
  TORVU_VISIT_TRY(torvu::visit("Dfactor", dfactor, visitor));
  TORVU_VISIT_TRY(torvu::visit("AlphaSfactor", alpha_sfactor, visitor));
  return torvu::visit("AlphaDfactor", alpha_dfactor, visitor);
}

VisitResult BlendEquation::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Rgb", rgb, visitor));
  return torvu::visit("Alpha", alpha, visitor);
}

VisitResult BlendParameters::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Func", func, visitor));
  return torvu::visit("Equation", equation, visitor);
}

namespace draw_parameters_cpp {

// Present values start from the type's own default before "Data" is read.
template <class T>
VisitResult visit_optional(std::string_view name, std::optional<T>& value, const T& default_value,
                           Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The flag starts from the current state, which is what gets stored when not reading. When
  // reading, 0 means absent and any other value means present.
  u8 is_some = value.has_value() ? 1 : 0;
  TORVU_VISIT_TRY(torvu::visit("IsSome", is_some, visitor));
  if (visitor.is_reading()) {
    if (is_some == 0) {
      // An absent value clears whatever the object held before, so reading into a used object
      // leaves no stale state.
      value.reset();
      return {};
    }
    // Reading goes into a local copy, and the optional is assigned only after "Data" succeeded; a
    // failure there leaves the old value in place.
    T read = default_value;
    TORVU_VISIT_TRY(torvu::visit("Data", read, visitor));
    value = read;
    return {};
  }
  // An empty optional stores just its flag of 0, matching the reading branch, which does not ask
  // for "Data" in that case.
  if (!value) return {};
  return torvu::visit("Data", *value, visitor);
}

}  // namespace draw_parameters_cpp

VisitResult DrawParameters::visit(std::string_view name, Visitor& visitor) {
  using draw_parameters_cpp::visit_optional;
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The third argument is only the starting point for a present value being read. It does not fill
  // in an absent one: a flag of 0 gives no culling state, not CullFace::Back.
  TORVU_VISIT_TRY(visit_optional("CullFace", cull_face, CullFace::Back, visitor));
  TORVU_VISIT_TRY(torvu::visit("ColorWrite", color_write, visitor));
  TORVU_VISIT_TRY(torvu::visit("DepthWrite", depth_write, visitor));
  TORVU_VISIT_TRY(visit_optional("StencilTest", stencil_test, StencilFunc{}, visitor));
  TORVU_VISIT_TRY(visit_optional("DepthTest", depth_test, CompareFunc::LessOrEqual, visitor));
  TORVU_VISIT_TRY(visit_optional("Blend", blend, BlendParameters{}, visitor));
  TORVU_VISIT_TRY(torvu::visit("StencilOp", stencil_op, visitor));
  return visit_optional("ScissorBox", scissor_box, ScissorBox{}, visitor);
}

}  // namespace torvu
