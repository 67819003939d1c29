/*
 * Implements the small part of rendering that works without the full graphics server: setting the
 * viewport, clearing the back buffer and presenting the window. The GL entry points are looked up
 * once, when GlFrameServer is built, and each GL call goes through checked, which panics if its
 * pointer is missing. The calls act on the current GL context, and the server holds the window by
 * plain pointer, so the window has to outlive its use.
 */
#include "torvu-impl/engine/frame_server.hpp"

#include <fmt/format.h>

#include "torvu-core/panic.hpp"

namespace torvu {

namespace {
// GL's own names for the two values the server needs.
constexpr u32 kGlColorBufferBit = 0x00004000;
constexpr u32 kGlDepthBufferBit = 0x00000100;
constexpr u32 kGlStencilBufferBit = 0x00000400;
}  // namespace

std::string RenderError::debug() const { return fmt::format("Custom({:?})", text); }

// A null loader leaves the entries null, so the failure comes at the first GL call rather than
// here.
GlFrameFunctions GlFrameFunctions::load(GlProcAddressLoader loader) {
  GlFrameFunctions functions;
  if (loader == nullptr) return functions;
  for (usize i = 0; i < Count; ++i) functions.entries_[i] = loader(kNames[i]);
  return functions;
}

void* GlFrameFunctions::checked(Entry entry) const {
  if (entries_[entry] == nullptr) panic(fmt::format("called {} but it was not loaded.", kNames[entry]));
  return entries_[entry];
}

void GlFrameFunctions::viewport(i32 x, i32 y, i32 width, i32 height) const {
  reinterpret_cast<void (*)(i32, i32, i32, i32)>(checked(Viewport))(x, y, width, height);
}
void GlFrameFunctions::clear_color(f32 r, f32 g, f32 b, f32 a) const {
  reinterpret_cast<void (*)(f32, f32, f32, f32)>(checked(ClearColor))(r, g, b, a);
}
void GlFrameFunctions::clear_depth(f32 depth) const {
  reinterpret_cast<void (*)(f32)>(checked(ClearDepth))(depth);
}
void GlFrameFunctions::clear_stencil(i32 stencil) const {
  reinterpret_cast<void (*)(i32)>(checked(ClearStencil))(stencil);
}
void GlFrameFunctions::clear(u32 mask) const { reinterpret_cast<void (*)(u32)>(checked(Clear))(mask); }

GlFrameServer::GlFrameServer(GlProcAddressLoader loader, Window& window)
    : gl_(GlFrameFunctions::load(loader)), window_(&window) {}

void GlFrameServer::set_frame_size(u32 width, u32 height) {
  gl_.viewport(0, 0, static_cast<i32>(width), static_cast<i32>(height));
}

void GlFrameServer::clear_back_buffer(ViewportRect viewport, Color color, f32 depth, i32 stencil) {
  // The viewport does not limit glClear; it stays set for whatever is drawn next.
  gl_.viewport(viewport.x, viewport.y, viewport.width, viewport.height);
  // GL takes components from 0 to 1, so a channel of 51 becomes 0.2.
  gl_.clear_color(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
  gl_.clear_depth(depth);
  gl_.clear_stencil(stencil);
  gl_.clear(kGlColorBufferBit | kGlDepthBufferBit | kGlStencilBufferBit);
  ++statistics_.clears;
}

void GlFrameServer::swap_buffers() {
  window_->swap_buffers();
  ++statistics_.frames;
}

}  // namespace torvu
