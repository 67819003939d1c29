#pragma once

// One view to render: a camera, or one face of a reflection probe.
#include <array>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-graphics/gpu_texture.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-math/frustum.hpp"
#include "torvu-math/rect.hpp"

namespace torvu {

class Node;
class ReflectionProbe;

// The face edge of a probe capture: resolutions from files and settings are held to this range,
// so that none asks for an empty face or a cube of gigabytes.
inline constexpr usize kMinProbeResolution = 16;
inline constexpr usize kMaxProbeResolution = 2048;
u32 clamped_probe_resolution(usize resolution);

struct ProbeFace {
  EnvironmentLightingSource environment_lighting_source = EnvironmentLightingSource::SkyBox;
  CubeMapFace face = CubeMapFace::PositiveX;
  Color ambient_lighting_color{0, 0, 0, 255};
};

struct Observer {
  Handle<Node> handle;
  std::optional<ProbeFace> probe_face;
  std::optional<UntypedResource> render_target;
  std::optional<UntypedResource> environment;
  BitMask render_mask = BitMask::all();
  Projection projection = Projection::perspective({});
  ObserverView position;
  Rect<i32> viewport{0, 0, 1, 1};
  Frustum frustum;
  Exposure exposure = Exposure::manual(1.0f);
  bool color_grading_enabled = false;
  f32 hdr_adaptation_speed = 1.0f;

  // The observer of a camera for a scene frame of `frame_size` pixels; the viewport fractions
  // are multiplied out, saturated, and each side is at least one pixel.
  static Observer from_camera(const Camera& camera, Handle<Node> handle, glm::vec2 frame_size);
  // The six faces of a probe capture, in the order +X, -X, +Y, -Y, +Z, -Z: each looks out of the
  // probe's capture point through 90 degrees into its face of the probe's cube target.
  static std::array<Observer, 6> from_reflection_probe(const ReflectionProbe& probe, Handle<Node> handle);
};

}  // namespace torvu
