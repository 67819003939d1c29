#pragma once

// Decals: after the geometry pass, each `Decal` node's unit box is drawn over the G-buffer and
// its texture blended into the diffuse and normal targets wherever the surface already there
// lies inside the box and carries the decal's layer.
#include <expected>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/scene/bit_mask.hpp"

namespace torvu {

class GBuffer;
class Graph;
class Node;
class TextureCache;
class UniformBufferCache;
struct RendererResources;

struct DecalPassInputs {
  GraphicsServer& server;
  const Graph& graph;
  const GBuffer& gbuffer;
  const glm::mat4& view_projection;
  // Decals that share no bit with it, and hidden or disabled ones, are not drawn.
  BitMask render_mask = BitMask::all();
  TextureCache& texture_cache;
  const RendererResources& renderer_resources;
  UniformBufferCache& uniform_buffer_cache;
  // The graph's decals in pool order, when known; otherwise every node is looked at.
  const std::vector<Handle<Node>>* decals = nullptr;
};

class DecalRenderer {
 public:
  static std::expected<DecalRenderer, FrameworkError> create(GraphicsServer& server);
  // One draw call per drawn decal, into the G-buffer's decal frame buffer.
  std::expected<RenderPassStatistics, FrameworkError> render(const DecalPassInputs& inputs) const;
  const RenderPassContainer& shader() const { return shader_; }

 private:
  RenderPassContainer shader_;
};

// The text of the "Decal" shader, in the shader definition format.
std::string_view decal_shader_text();

}  // namespace torvu
