#pragma once

// The server's internals, shared by the backend's sources: the entry points, what the server
// knows of the context, and the cached pipeline state (what the server believes the context
// holds; every state change goes through it and is issued only when it changes something).
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "gl_functions.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-graphics-gl/server.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/stats.hpp"
#include "torvu-math/rect.hpp"

namespace torvu::gl {

inline constexpr u32 kTextureUnitCount = 32;

struct TextureUnitSlot {
  GLenum target = 0;
  GLuint texture = 0;
};

// At most one texture is bound per unit, over all five targets.
struct TextureUnit {
  std::array<TextureUnitSlot, 5> slots{{{GL_TEXTURE_2D, 0}, {GL_TEXTURE_3D, 0}, {GL_TEXTURE_1D, 0},
                                        {GL_TEXTURE_CUBE_MAP, 0}, {GL_TEXTURE_2D_ARRAY, 0}}};
  bool is_free() const {
    for (const auto& slot : slots)
      if (slot.texture != 0) return false;
    return true;
  }
};

// Initial values are the OpenGL initial state, except the depth function, which creation sets.
struct InnerState {
  std::vector<GLuint> free_queries;
  GLuint draw_frame_buffer = 0;
  GLuint read_frame_buffer = 0;
  Rect<i32> viewport{0, 0, 1, 1};
  GLuint program = 0;
  GLuint vertex_array = 0;
  bool blend = false;
  BlendFunc blend_func{BlendFactor::One, BlendFactor::Zero, BlendFactor::One, BlendFactor::Zero};
  BlendEquation blend_equation{BlendMode::Add, BlendMode::Add};
  bool depth_test = false;
  CompareFunc depth_func = CompareFunc::LessOrEqual;
  bool depth_write = true;
  ColorMask color_write = ColorMask::all(true);
  bool stencil_test = false;
  StencilFunc stencil_func{CompareFunc::Always, 0, 0xFFFF'FFFFu};
  StencilAction stencil_fail = StencilAction::Keep;
  StencilAction stencil_zfail = StencilAction::Keep;
  StencilAction stencil_zpass = StencilAction::Keep;
  u32 stencil_write_mask = 0xFFFF'FFFFu;
  bool cull = false;
  CullFace cull_face = CullFace::Back;
  bool scissor = false;
  PolygonFillMode front_fill = PolygonFillMode::Fill;
  PolygonFillMode back_fill = PolygonFillMode::Fill;
  Color clear_color{0, 0, 0, 0};
  f32 clear_depth = 1.0f;
  i32 clear_stencil = 0;
  std::array<TextureUnit, kTextureUnitCount> units{};
  u32 active_unit = 0;
  PipelineStatistics statistics;
};

// The anisotropy limit for a driver by its GL_RENDERER string: 1 (off) on the software
// rasterisers (llvmpipe, softpipe), whose anisotropic filter can sum a far pixel's whole
// footprint at level 0 (frames of 40-70 s at limits 2 to 16, under a second at 1); 16 on
// hardware.
f32 max_anisotropy_of(std::string_view renderer);

}  // namespace torvu::gl

namespace torvu {

struct GlGraphicsServer::Internals {
  gl::Functions gl;
  GlContext context;
  GlKind kind = GlKind::OpenGl;
  std::unordered_set<std::string> extensions;
  bool debug_output = false;
  bool named_objects = false;
  bool texture_swizzle = false;  // GL_TEXTURE_SWIZZLE_RGBA (desktop) or per-channel swizzle (ES)
  bool anisotropic = false;
  f32 max_anisotropy = 16.0f;  // the most any sampler gets on this driver (`max_anisotropy_of`)
  bool norm16 = true;  // 16-bit normalised formats (ES needs an extension)
  gl::InnerState state;
  bool state_taken = false;
  MemoryUsage memory;
  std::weak_ptr<GlGraphicsServer> self;
  // A recorder drops the calls: answers the driver would give are missing, so checks that need
  // them are skipped.
  bool recording = false;

  bool es() const { return kind == GlKind::OpenGlEs; }
  bool labels() const { return debug_output && named_objects; }

  // The state cell: an operation takes it for its own duration; a nested take is a broken
  // invariant (an operation calling back into the server while it holds the state).
  class StateGuard {
   public:
    explicit StateGuard(Internals& owner) : owner_(&owner) {
      if (owner.state_taken) panic("already borrowed: the graphics server's state is in use");
      owner.state_taken = true;
    }
    StateGuard(const StateGuard&) = delete;
    StateGuard& operator=(const StateGuard&) = delete;
    ~StateGuard() { owner_->state_taken = false; }
    gl::InnerState* operator->() const { return &owner_->state; }
    gl::InnerState& operator*() const { return owner_->state; }

   private:
    Internals* owner_;
  };
  StateGuard take() { return StateGuard(*this); }

  // Cached binds, each issued only on a change; the counters count what is issued.
  void bind_frame_buffer(GLuint name);
  void bind_read_frame_buffer(GLuint name);
  void bind_draw_frame_buffer(GLuint name);
  void set_viewport(const Rect<i32>& viewport);
  void use_program(GLuint name);
  void bind_vertex_array(GLuint name);
  void set_color_write(const ColorMask& mask);
  void set_depth_write(bool write);
  void set_stencil_write_mask(u32 mask);
  void set_scissor_test(bool enabled);
  void set_texture(u32 unit, GLenum target, GLuint texture);
  // The first unit with nothing bound; none free stops the program.
  u32 free_texture_unit();
  // Removes a deleted texture from every unit that has it bound.
  void forget_texture(GLuint texture);
  void label(GLenum identifier, GLuint name, std::string_view text);
};

}  // namespace torvu
