#pragma once

// The render state of one render pass: face culling, write masks, depth and stencil tests,
// blending and the scissor box, as a shader definition gives them. The GPU layer turns these
// values into its own state; here they are plain data.
#include <optional>

#include "torvu-core/types.hpp"

namespace torvu {

enum class CullFace : u32 { Back, Front };
enum class CompareFunc : u32 { Never, Less, Equal, LessOrEqual, Greater, NotEqual, GreaterOrEqual, Always };
enum class StencilAction : u32 { Keep, Zero, Replace, Incr, IncrWrap, Decr, DecrWrap, Invert };
enum class BlendFactor : u32 {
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
enum class BlendMode : u32 { Add, Subtract, ReverseSubtract, Min, Max };

struct ColorMask {
  bool red = true;
  bool green = true;
  bool blue = true;
  bool alpha = true;
  static constexpr ColorMask all(bool value) { return {value, value, value, value}; }
  friend bool operator==(const ColorMask&, const ColorMask&) = default;
};

struct StencilFunc {
  CompareFunc func = CompareFunc::Always;
  u32 ref_value = 0;
  u32 mask = 0xFFFF'FFFFu;
  friend bool operator==(const StencilFunc&, const StencilFunc&) = default;
};

struct StencilOp {
  StencilAction fail = StencilAction::Keep;
  StencilAction zfail = StencilAction::Keep;
  StencilAction zpass = StencilAction::Keep;
  u32 write_mask = 0xFFFF'FFFFu;
  friend bool operator==(const StencilOp&, const StencilOp&) = default;
};

struct BlendFunc {
  BlendFactor sfactor = BlendFactor::One;
  BlendFactor dfactor = BlendFactor::Zero;
  BlendFactor alpha_sfactor = BlendFactor::One;
  BlendFactor alpha_dfactor = BlendFactor::Zero;
  friend bool operator==(const BlendFunc&, const BlendFunc&) = default;
};

struct BlendEquation {
  BlendMode rgb = BlendMode::Add;
  BlendMode alpha = BlendMode::Add;
  friend bool operator==(const BlendEquation&, const BlendEquation&) = default;
};

struct BlendParameters {
  BlendFunc func;
  BlendEquation equation;
  friend bool operator==(const BlendParameters&, const BlendParameters&) = default;
};

struct ScissorBox {
  i32 x = 0;
  i32 y = 0;
  i32 width = 0;
  i32 height = 0;
  friend bool operator==(const ScissorBox&, const ScissorBox&) = default;
};

// The default is what a pass without render state gets: back faces culled, every channel and
// depth written, depth tested with `Less`, no stencil test, no blending, no scissor box.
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
};

}  // namespace torvu
