#pragma once

// Frame buffers: colour attachments and an optional depth or depth-stencil attachment, or the
// window's back buffer. Every draw, clear, blit and read-back goes through one.
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "torvu-core/color.hpp"
#include "torvu-core/types.hpp"
#include "torvu-graphics/draw_parameters.hpp"
#include "torvu-graphics/error.hpp"
#include "torvu-graphics/gpu_program.hpp"
#include "torvu-graphics/gpu_texture.hpp"
#include "torvu-graphics/sampler.hpp"
#include "torvu-graphics/buffer.hpp"
#include "torvu-graphics/geometry_buffer.hpp"
#include "torvu-graphics/stats.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

enum class AttachmentKind : u8 { Color, DepthStencil, Depth };

struct Attachment {
  AttachmentKind kind = AttachmentKind::Color;
  GpuTexture texture;
  usize level = 0;
  std::optional<CubeMapFace> cube_map_face;  // for cube textures; none counts as +X
  usize layer = 0;                           // for array textures: the one layer drawn into

  static Attachment color(GpuTexture texture) { return {AttachmentKind::Color, std::move(texture), 0, {}}; }
  static Attachment depth(GpuTexture texture) { return {AttachmentKind::Depth, std::move(texture), 0, {}}; }
  static Attachment depth_stencil(GpuTexture texture) {
    return {AttachmentKind::DepthStencil, std::move(texture), 0, {}};
  }
  static Attachment depth_layer(GpuTexture texture, usize layer) {
    return {AttachmentKind::Depth, std::move(texture), 0, {}, layer};
  }
};

struct ElementRange {
  struct Full {};
  struct Specific {
    usize offset = 0;  // in elements
    usize count = 0;
  };
  // Runs of one buffer drawn with one set of bindings, in order.
  struct Several {
    std::vector<Specific> runs;
  };
  std::variant<Full, Specific, Several> value{Full{}};

  static ElementRange full() { return {Full{}}; }
  static ElementRange specific(usize offset, usize count) { return {Specific{offset, count}}; }
  static ElementRange several(std::vector<Specific> runs) { return {Several{std::move(runs)}}; }
};

// One binding of a draw call. Held by reference: the caller keeps the objects alive for the
// call, and a draw costs no reference counting.
struct ResourceBinding {
  struct Texture {
    const GpuTextureTrait* texture = nullptr;
    const GpuSamplerTrait* sampler = nullptr;
    u32 binding = 0;  // texture unit
  };
  struct Buffer {
    const GpuBufferTrait* buffer = nullptr;
    u32 binding = 0;  // binding point
    // None binds the whole buffer; a segment of byte offset and (non-zero) byte size otherwise.
    std::optional<std::pair<usize, usize>> segment;
  };
  std::variant<Texture, Buffer> value;

  static ResourceBinding texture(const GpuTextureTrait& texture, const GpuSamplerTrait& sampler, u32 binding) {
    return {Texture{&texture, &sampler, binding}};
  }
  static ResourceBinding buffer(const GpuBufferTrait& buffer, u32 binding) { return {Buffer{&buffer, binding, {}}}; }
  static ResourceBinding buffer_range(const GpuBufferTrait& buffer, u32 binding, usize offset, usize size) {
    return {Buffer{&buffer, binding, std::pair{offset, size}}};
  }
};

struct ResourceBindGroup {
  std::span<const ResourceBinding> bindings;
};

// What `read_pixels` reads: the depth or stencil of the depth attachment, or colour attachment i.
struct ReadTarget {
  enum class Kind : u8 { Depth, Stencil, Color };
  Kind kind = Kind::Color;
  usize index = 0;

  static ReadTarget depth() { return {Kind::Depth, 0}; }
  static ReadTarget stencil() { return {Kind::Stencil, 0}; }
  static ReadTarget color(usize index) { return {Kind::Color, index}; }
};

class GpuFrameBufferTrait {
 public:
  virtual ~GpuFrameBufferTrait() = default;
  virtual const std::vector<Attachment>& color_attachments() const = 0;
  virtual const std::optional<Attachment>& depth_attachment() const = 0;
  // Re-targets colour attachment `index` to one face and level of its cube texture.
  virtual void set_cubemap_face(usize index, CubeMapFace face, usize level) = 0;
  // Copies a rectangle (x0, y0, x1, y1) into `destination`, nearest filtering.
  virtual void blit_to(const GpuFrameBufferTrait& destination, i32 src_x0, i32 src_y0, i32 src_x1, i32 src_y1,
                       i32 dst_x0, i32 dst_y0, i32 dst_x1, i32 dst_y1, bool copy_color, bool copy_depth,
                       bool copy_stencil) = 0;
  virtual void clear(Rect<i32> viewport, std::optional<Color> color, std::optional<f32> depth,
                     std::optional<i32> stencil) = 0;
  // The whole picture of one attachment, rows packed tightly, bottom row first.
  virtual std::optional<std::vector<u8>> read_pixels(ReadTarget target) = 0;
  virtual std::expected<DrawCallStatistics, FrameworkError> draw(const GpuGeometryBufferTrait& geometry,
                                                                 Rect<i32> viewport, const GpuProgramTrait& program,
                                                                 const DrawParameters& params,
                                                                 std::span<const ResourceBindGroup> resources,
                                                                 ElementRange range) = 0;
  virtual std::expected<DrawCallStatistics, FrameworkError> draw_instances(
      usize instance_count, const GpuGeometryBufferTrait& geometry, Rect<i32> viewport,
      const GpuProgramTrait& program, const DrawParameters& params, std::span<const ResourceBindGroup> resources,
      ElementRange range) = 0;
};
using GpuFrameBuffer = std::shared_ptr<GpuFrameBufferTrait>;

}  // namespace torvu
