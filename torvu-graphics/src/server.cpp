/*
 * Fills in descriptors for render-target textures and passes them to create_texture, keeps debug
 * groups balanced through a scope object, and answers small size and name questions about
 * elements, attributes and queries. begin_scope pushes a group on the server and returns a
 * RenderingScope that pops it when it ends. The scope holds a weak reference, so it does not keep
 * the server alive.
 */
#include "torvu-graphics/server.hpp"

#include <array>
#include <string>

namespace torvu {

// The scope assigned over still owes a pop for its own group, so it pays that before taking the
// other's reference. Emptying `other` keeps the moved group from being popped twice.
RenderingScope& RenderingScope::operator=(RenderingScope&& other) noexcept {
  if (this != &other) {
    if (auto server = server_.lock()) server->pop_debug_group();
    server_ = std::move(other.server_);
    other.server_.reset();
  }
  return *this;
}

RenderingScope::~RenderingScope() {
  // After a move, or once the server is gone, the lock gives null and nothing is popped.
  if (auto server = server_.lock()) server->pop_debug_group();
}

RenderingScope GraphicsServer::begin_scope(std::string_view name) {
  // The push comes first, because the returned scope will pop without checking that a group was
  // opened.
  push_debug_group(name);
  return RenderingScope(weak());
}

std::expected<GpuTexture, FrameworkError> GraphicsServer::create_2d_render_target(std::string_view name,
                                                                                  PixelKind pixel_kind, usize width,
                                                                                  usize height) {
  GpuTextureDescriptor descriptor;
  descriptor.name = std::string(name);
  descriptor.kind = GpuTextureKind::rectangle(width, height);
  descriptor.pixel_kind = pixel_kind;
  descriptor.mip_count = 1;
  descriptor.base_level = 0;
  descriptor.max_level = 1000;
  return create_texture(descriptor);
}

std::expected<GpuTexture, FrameworkError> GraphicsServer::create_cube_render_target(std::string_view name,
                                                                                    PixelKind pixel_kind,
                                                                                    usize size) {
  GpuTextureDescriptor descriptor;
  descriptor.name = std::string(name);
  descriptor.kind = GpuTextureKind::cube(size);
  descriptor.pixel_kind = pixel_kind;
  descriptor.mip_count = 1;
  descriptor.base_level = 0;
  descriptor.max_level = 1000;
  return create_texture(descriptor);
}

usize element_index_count(ElementKind kind) {
  switch (kind) {
    case ElementKind::Triangle: return 3;
    case ElementKind::Line: return 2;
    case ElementKind::Point: return 1;
  }
  return 1;
}

usize ElementsDescriptor::count() const {
  return std::visit([](const auto& span) { return span.size(); }, value);
}

// The view borrows the caller's memory and must not outlive it.
std::span<const u8> ElementsDescriptor::bytes() const {
  return std::visit(
      [](const auto& span) {
        return std::span<const u8>(reinterpret_cast<const u8*>(span.data()), span.size_bytes());
      },
      value);
}

usize attribute_kind_size(AttributeKind kind) {
  switch (kind) {
    case AttributeKind::Float: return 4;
    case AttributeKind::UnsignedByte: return 1;
    case AttributeKind::UnsignedShort: return 2;
    case AttributeKind::UnsignedInt: return 4;
  }
  return 4;
}

std::string_view query_kind_name(QueryKind kind) {
  return kind == QueryKind::SamplesPassed ? "SamplesPassed" : "AnySamplesPassed";
}

}  // namespace torvu
