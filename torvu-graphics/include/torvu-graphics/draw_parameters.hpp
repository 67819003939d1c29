#pragma once

// The fixed-function state of one draw call: culling, colour write mask, depth test and write,
// stencil test and operation, blending and scissor box, gathered in `DrawParameters`, plus the
// polygon fill mode the server sets globally. Plain copyable values with value equality, saved
// in object trees, reflected for the inspector and written in shader definition texts.
//
// Object-tree form: an enumeration is a region holding its number as the u32 "Id"; a record a
// region of its fields ("Red", "RefValue", "WriteMask", ...); an optional value a region with
// the u8 "IsSome" and, when present, "Data".
#include <expected>
#include <optional>
#include <string_view>

#include "torvu-core/notation/error.hpp"
#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

enum class CullFace : u8 { Back, Front };
TORVU_REFLECT_ENUM(CullFace, "torvu_graphics::CullFace", "torvu-graphics", "Back", "Front")

enum class CompareFunc : u8 { Never, Less, Equal, LessOrEqual, Greater, NotEqual, GreaterOrEqual, Always };
TORVU_REFLECT_ENUM(CompareFunc, "torvu_graphics::CompareFunc", "torvu-graphics", "Never", "Less", "Equal",
                   "LessOrEqual", "Greater", "NotEqual", "GreaterOrEqual", "Always")

enum class StencilAction : u8 { Keep, Zero, Replace, Incr, IncrWrap, Decr, DecrWrap, Invert };
TORVU_REFLECT_ENUM(StencilAction, "torvu_graphics::StencilAction", "torvu-graphics", "Keep", "Zero", "Replace",
                   "Incr", "IncrWrap", "Decr", "DecrWrap", "Invert")

enum class BlendFactor : u8 {
  Zero,
  One,
  SrcColor,
  OneMinusSrcColor,
  DstColor,
  OneMinusDstColor,
  SrcAlpha,
  OneMinusSrcAlpha,
  DstAlpha,
  OneMinusDstAlpha,
  ConstantColor,
  OneMinusConstantColor,
  ConstantAlpha,
  OneMinusConstantAlpha,
  SrcAlphaSaturate,
  Src1Color,
  OneMinusSrc1Color,
  Src1Alpha,
  OneMinusSrc1Alpha,
};
TORVU_REFLECT_ENUM(BlendFactor, "torvu_graphics::BlendFactor", "torvu-graphics", "Zero", "One", "SrcColor",
                   "OneMinusSrcColor", "DstColor", "OneMinusDstColor", "SrcAlpha", "OneMinusSrcAlpha", "DstAlpha",
                   "OneMinusDstAlpha", "ConstantColor", "OneMinusConstantColor", "ConstantAlpha",
                   "OneMinusConstantAlpha", "SrcAlphaSaturate", "Src1Color", "OneMinusSrc1Color", "Src1Alpha",
                   "OneMinusSrc1Alpha")

enum class BlendMode : u8 { Add, Subtract, ReverseSubtract, Min, Max };
TORVU_REFLECT_ENUM(BlendMode, "torvu_graphics::BlendMode", "torvu-graphics", "Add", "Subtract", "ReverseSubtract",
                   "Min", "Max")

// Not saved: the server holds it, scenes save their own choice.
enum class PolygonFillMode : u8 { Point, Line, Fill };
TORVU_REFLECT_ENUM(PolygonFillMode, "torvu_graphics::PolygonFillMode", "torvu-graphics", "Point", "Line", "Fill")

struct ColorMask {
  bool red = true;
  bool green = true;
  bool blue = true;
  bool alpha = true;

  static constexpr ColorMask all(bool value) { return {value, value, value, value}; }
  friend bool operator==(const ColorMask&, const ColorMask&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ColorMask, "torvu_graphics::ColorMask", "torvu-graphics",
                reflect_doc(" The channels of the frame buffer a draw writes."),
                TORVU_FIELD(red).doc(" Whether the red channel is written."),
                TORVU_FIELD(green).doc(" Whether the green channel is written."),
                TORVU_FIELD(blue).doc(" Whether the blue channel is written."),
                TORVU_FIELD(alpha).doc(" Whether the alpha channel is written."))
};

// Passes when `(ref_value & mask) func (stencil & mask)`, the reference value on the left.
struct StencilFunc {
  CompareFunc func = CompareFunc::Always;
  u32 ref_value = 0;
  u32 mask = 0xFFFF'FFFFu;

  friend bool operator==(const StencilFunc&, const StencilFunc&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(StencilFunc, "torvu_graphics::StencilFunc", "torvu-graphics",
                reflect_doc(" The stencil test: the masked reference value compared with the masked stored value."),
                TORVU_FIELD(func).doc(" How the reference value is compared with the stored stencil value."),
                TORVU_FIELD(ref_value).doc(" The reference value of the comparison."),
                TORVU_FIELD(mask).doc(" Bits of both values that take part in the comparison."))
};

struct StencilOp {
  StencilAction fail = StencilAction::Keep;   // the stencil test fails
  StencilAction zfail = StencilAction::Keep;  // the stencil test passes, the depth test fails
  StencilAction zpass = StencilAction::Keep;  // both pass
  u32 write_mask = 0xFFFF'FFFFu;              // the stencil bits the actions may change

  friend bool operator==(const StencilOp&, const StencilOp&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(StencilOp, "torvu_graphics::StencilOp", "torvu-graphics",
                reflect_doc(" What the stencil buffer does with a fragment."),
                TORVU_FIELD(fail).doc(" Action when the stencil test fails."),
                TORVU_FIELD(zfail).doc(" Action when the stencil test passes and the depth test fails."),
                TORVU_FIELD(zpass).doc(" Action when both the stencil and the depth test pass."),
                TORVU_FIELD(write_mask).doc(" Bits of the stencil buffer the actions may change."))
};

// Frame-buffer coordinates: `y` is the bottom edge.
struct ScissorBox {
  i32 x = 0;
  i32 y = 0;
  i32 width = 0;
  i32 height = 0;

  friend bool operator==(const ScissorBox&, const ScissorBox&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(ScissorBox, "torvu_graphics::ScissorBox", "torvu-graphics",
                reflect_doc(" A rectangle outside which nothing is drawn."),
                TORVU_FIELD(x).doc(" Left edge."), TORVU_FIELD(y).doc(" Bottom edge."),
                TORVU_FIELD(width).doc(" Width in pixels."), TORVU_FIELD(height).doc(" Height in pixels."))
};

struct BlendFunc {
  BlendFactor sfactor = BlendFactor::One;
  BlendFactor dfactor = BlendFactor::Zero;
  BlendFactor alpha_sfactor = BlendFactor::One;
  BlendFactor alpha_dfactor = BlendFactor::Zero;

  friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(BlendFunc, "torvu_graphics::BlendFunc", "torvu-graphics",
                reflect_doc(" Source and destination factors of the colour and of the alpha part."),
                TORVU_FIELD(sfactor).doc(" Factor of the source colour."),
                TORVU_FIELD(dfactor).doc(" Factor of the destination colour."),
                TORVU_FIELD(alpha_sfactor).doc(" Factor of the source alpha."),
                TORVU_FIELD(alpha_dfactor).doc(" Factor of the destination alpha."))
};

struct BlendEquation {
  BlendMode rgb = BlendMode::Add;
  BlendMode alpha = BlendMode::Add;

  friend bool operator==(const BlendEquation&, const BlendEquation&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(BlendEquation, "torvu_graphics::BlendEquation", "torvu-graphics",
                reflect_doc(" How source and destination are combined."),
                TORVU_FIELD(rgb).doc(" Operation of the colour part."),
                TORVU_FIELD(alpha).doc(" Operation of the alpha part."))
};

struct BlendParameters {
  BlendFunc func;
  BlendEquation equation;

  friend bool operator==(const BlendParameters&, const BlendParameters&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(BlendParameters, "torvu_graphics::BlendParameters", "torvu-graphics",
                reflect_doc(" Blending: factors and equation."), TORVU_FIELD(func).doc(" Blend factors."),
                TORVU_FIELD(equation).doc(" Blend equation."))
};

// An absent optional value switches its stage off. The default is the state of a pass whose
// definition gives none: back faces culled, every channel and depth written, depth tested with
// `Less`, no stencil test, no blending, no scissor box.
struct DrawParameters {
  std::optional<CullFace> cull_face = CullFace::Back;
  ColorMask color_write;
  bool depth_write = true;
  std::optional<StencilFunc> stencil_test;
  std::optional<CompareFunc> depth_test = CompareFunc::Less;
  std::optional<BlendParameters> blend;
  StencilOp stencil_op;
  std::optional<ScissorBox> scissor_box;

  friend bool operator==(const DrawParameters&, const DrawParameters&) = default;
  // Region `name` (render passes use "DrawParameters").
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(DrawParameters, "torvu_graphics::DrawParameters", "torvu-graphics",
                reflect_doc(" The complete fixed-function state of one draw call."),
                TORVU_FIELD(cull_face).doc(" The face that is culled; none disables culling."),
                TORVU_FIELD(color_write).doc(" The channels written into the frame buffer."),
                TORVU_FIELD(depth_write).doc(" Whether depth values are written to the depth buffer."),
                TORVU_FIELD(stencil_test).doc(" The stencil test; none disables it."),
                TORVU_FIELD(depth_test).doc(" The depth comparison; none disables the depth test."),
                TORVU_FIELD(blend).doc(" Blending; none disables it."),
                TORVU_FIELD(stencil_op).doc(" Stencil actions and write mask, applied with or without the test."),
                TORVU_FIELD(scissor_box).doc(" The scissor rectangle; none disables the scissor test."))
};

// Enumerations saved as a region holding the u32 "Id"; an unknown number fails with
// "Unknown ID for type `CullFace`: `7`" and leaves the value as it was.
#define TORVU_GRAPHICS_DECLARE_ENUM_VISIT(E)                                      \
  template <>                                                                     \
  struct VisitTraits<E> {                                                         \
    static VisitResult visit(std::string_view name, E& value, Visitor& visitor); \
  }
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(CullFace);
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(CompareFunc);
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(StencilAction);
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(BlendFactor);
TORVU_GRAPHICS_DECLARE_ENUM_VISIT(BlendMode);
#undef TORVU_GRAPHICS_DECLARE_ENUM_VISIT

// The text form in shader definitions (text_form.cpp): records without their names, every
// field written, enumerations by name; reading refuses unknown names, repeated and missing
// required fields with errors that name them.
template <class T>
struct NotationTraits;
#define TORVU_GRAPHICS_DECLARE_NOTATION(T)                                        \
  template <>                                                                     \
  struct NotationTraits<T> {                                                      \
    static std::expected<NotationValue, NotationError> to(const T& value);       \
    static std::expected<T, NotationError> from(const NotationValue& value);     \
  }
TORVU_GRAPHICS_DECLARE_NOTATION(CullFace);
TORVU_GRAPHICS_DECLARE_NOTATION(CompareFunc);
TORVU_GRAPHICS_DECLARE_NOTATION(StencilAction);
TORVU_GRAPHICS_DECLARE_NOTATION(BlendFactor);
TORVU_GRAPHICS_DECLARE_NOTATION(BlendMode);
TORVU_GRAPHICS_DECLARE_NOTATION(ColorMask);
TORVU_GRAPHICS_DECLARE_NOTATION(StencilFunc);
TORVU_GRAPHICS_DECLARE_NOTATION(StencilOp);
TORVU_GRAPHICS_DECLARE_NOTATION(ScissorBox);
TORVU_GRAPHICS_DECLARE_NOTATION(BlendFunc);
TORVU_GRAPHICS_DECLARE_NOTATION(BlendEquation);
TORVU_GRAPHICS_DECLARE_NOTATION(BlendParameters);
TORVU_GRAPHICS_DECLARE_NOTATION(DrawParameters);
#undef TORVU_GRAPHICS_DECLARE_NOTATION

}  // namespace torvu
