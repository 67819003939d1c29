#pragma once

// The targets of one rendered view: depth-stencil, HDR frame, scene-colour copy, LDR frame, two
// LDR ping-pong targets and the G-buffer, all of the view's size.
#include <array>
#include <expected>
#include <optional>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/gbuffer.hpp"
#include "torvu-impl/renderer/ibl/environment.hpp"
#include "torvu-impl/renderer/ssao/ssao.hpp"
#include "torvu-impl/renderer/stats.hpp"

namespace torvu {

class Node;

struct RenderDataContainer {
  GBuffer gbuffer;
  GpuFrameBuffer hdr_scene_framebuffer;
  GpuFrameBuffer scene_color_copy_framebuffer;
  GpuFrameBuffer ldr_scene_framebuffer;
  std::array<GpuFrameBuffer, 2> ldr_temp_framebuffers;
  std::optional<ScreenSpaceAmbientOcclusionRenderer> ssao_renderer;
  RenderDataStatistics statistics;
  // The image-based light of the view; its pending flag asks for the environment to be filtered
  // again.
  EnvironmentConvolutions convolutions;
  // What the LDR picture was drawn from, as one number, while it can be shown again as it is:
  // none when the view reads something the number does not follow.
  std::optional<u64> still_picture_key;
  // Pictures drawn anew in a row although keyed, and frames since the last key while that run is
  // long: a view that keeps changing is keyed only now and then, as the key writes the uniforms
  // of every surface in view once more.
  u32 changed_pictures_in_a_row = 0;
  u32 frames_since_key = 0;

  // Sizes truncate toward zero (negative and NaN give 0); a cube view's sides must be equal. The
  // ambient-occlusion samples come from `ssao_seed`, or from the operating system without one.
  static std::expected<RenderDataContainer, FrameworkError> create(GraphicsServer& server, glm::vec2 frame_size,
                                                                   bool is_cube,
                                                                   std::optional<u64> ssao_seed = std::nullopt);

  const GpuTexture& hdr_scene_frame_texture() const { return hdr_scene_framebuffer->color_attachments()[0].texture; }
  const GpuTexture& ldr_temp_frame_texture(usize index) const {
    return ldr_temp_framebuffers.at(index)->color_attachments()[0].texture;
  }
};

struct SceneRenderData {
  std::unordered_map<Handle<Node>, RenderDataContainer> observer_data;
  RenderDataContainer scene_data;
};

}  // namespace torvu
