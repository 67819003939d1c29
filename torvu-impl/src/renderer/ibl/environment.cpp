/*
 * Picks the cube map that surrounds a view, filters it into a specular and an irradiance map, and
 * does the same for the probes of the two active slots. The update first refreshes the view's
 * pair, then filters new probes, and last chooses for both slots the maps this frame reads.
 * Filtered maps are kept in the caller's EnvironmentConvolutions, so an unchanged scene needs no
 * new passes. The resulting AmbientLightMaps points into that struct and into the renderer
 * resources, so both must outlive its use.
 */
#include "torvu-impl/renderer/ibl/environment.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu {

namespace ibl_environment_cpp {

// Gives 0 for a texture that is not a cube. The callers differ on it: the view's source is raised
// to 1, a probe is skipped.
usize cube_edge(const GpuTexture& texture) {
  const GpuTextureKind kind = texture->kind();
  const auto* cube = std::get_if<GpuTextureKind::Cube>(&kind.value);
  return cube != nullptr ? cube->size : 0;
}

// The view's environment: its own map, else the probe map of the storage, else the sky.
const TextureRenderData* environment_texture(const EnvironmentUpdateInputs& in) {
  const UntypedResource* source = nullptr;
  if (in.observer.environment) {
    source = &*in.observer.environment;
  } else if (in.bundle_storage.environment_map) {
    source = &*in.bundle_storage.environment_map;
  } else if (const auto& sky = in.scene.sky_box.get(); sky && sky->cubemap) {
    source = &*sky->cubemap;
  }
  // The first source present decides. When the cache returns null for it, the next source is not
  // tried and the caller falls back to the dummy texture.
  return source != nullptr ? in.texture_cache.get(in.server, *source) : nullptr;
}

// Compares ownership rather than addresses: two pointers are equal when neither orders before the
// other. The held weak pointer keeps its control block alive, so a new texture at a reused address
// does not pass for the old one.
bool same_source(const std::optional<EnvironmentConvolutions::Source>& last, const GpuTexture& texture,
                 u64 modifications) {
  if (!last || last->texture.expired()) return false;
  const std::weak_ptr<GpuTextureTrait> now = texture;
  return !last->texture.owner_before(now) && !now.owner_before(last->texture) &&
         last->modifications == modifications;
}

}  // namespace ibl_environment_cpp

std::expected<EnvironmentConvolutions, FrameworkError> EnvironmentConvolutions::create(
    GraphicsServer& server) {
  auto irradiance = EnvironmentMapIrradianceConvolution::create(server);
  if (!irradiance) return std::unexpected(irradiance.error());
  // The irradiance part is made up front, while the specular part waits until the size of a source
  // is known. The `true` marks a convolution as pending, so the first update without active probes
  // filters.
  return EnvironmentConvolutions{std::nullopt, std::move(*irradiance), {}, true, std::nullopt};
}

std::expected<std::pair<AmbientLightMaps, RenderPassStatistics>, FrameworkError>
update_environment_convolutions(EnvironmentConvolutions& c, const EnvironmentUpdateInputs& in) {
  using namespace ibl_environment_cpp;
  const RendererResources& res = in.renderer_resources;
  const Scene& scene = in.scene;
  RenderPassStatistics stats;
  AmbientLightMaps maps;
  const std::array<bool, 2> active{scene.active_hdri_probes[0].has_value(),
                                   scene.active_hdri_probes[1].has_value()};
  maps.probes_active = active[0] || active[1];
  maps.blend = std::clamp(scene.hdri_probe_blend, 0.0f, 1.0f);
  // std::clamp lets NaN through because both its comparisons are false, hence this extra test. A
  // blend of 1.7 becomes 1, -0.2 becomes 0 and NaN becomes 0.
  if (std::isnan(maps.blend)) maps.blend = 0.0f;

  // The view's own pair.
  const TextureRenderData* environment = environment_texture(in);
  const GpuTexture& source = environment != nullptr ? environment->gpu_texture : res.environment_dummy;
  const u64 modifications = environment != nullptr ? environment->modifications_count : 0;
  // The flag is only raised here. A change seen while probes are active stays pending and is
  // served by the first update without them.
  if (!same_source(c.convolved_source, source, modifications)) c.convolution_pending = true;
  if (c.convolution_pending && !maps.probes_active) {
    const usize size =
        std::clamp<usize>(std::max<usize>(cube_edge(source), 1), 1, kMaxSpecularConvolutionSize);
    // The target is rebuilt only for another size; a new source of the same size is drawn into the
    // existing one.
    if (!c.specular_convolution || c.specular_convolution->size() != size) {
      auto made = EnvironmentMapSpecularConvolution::create(in.server, size);
      if (!made) return std::unexpected(made.error());
      c.specular_convolution = std::move(*made);
    }
    auto specular =
        c.specular_convolution->render(in.server, source, in.uniform_buffer_cache, res, in.shaders);
    if (!specular) return std::unexpected(specular.error());
    stats += *specular;
    auto irradiance =
        c.irradiance_convolution.render(in.server, source, in.uniform_buffer_cache, res, in.shaders);
    if (!irradiance) return std::unexpected(irradiance.error());
    stats += *irradiance;
    // Reached after both passes succeeded. An error above leaves the flag set, so the next update
    // filters the pair again.
    c.convolution_pending = false;
    c.convolved_source = EnvironmentConvolutions::Source{source, modifications};
  }

  // The probes of the active slots, each filtered once per probe texture.
  if (c.probe_convolutions.size() < scene.hdri_probes.size())
    c.probe_convolutions.resize(scene.hdri_probes.size());
  // The entries are found by probe index. If both slots name the same probe, the second finds the
  // entry the first has just made.
  for (usize slot = 0; slot < 2; ++slot) {
    const std::optional<usize>& index = scene.active_hdri_probes[slot];
    if (!index || *index >= scene.hdri_probes.size()) continue;
    const UntypedResource& probe = scene.hdri_probes[*index];
    const Uuid key = probe.resource_uuid();
    std::optional<HdriProbeConvolution>& entry = c.probe_convolutions[*index];
    if (entry && entry->source_key == key) continue;
    const TextureRenderData* texture = in.texture_cache.get(in.server, probe);
    // The entry stays as it was and the next update tries again. Until then an entry filtered from
    // an earlier probe at this index remains in use.
    if (texture == nullptr) continue;
    const usize edge = cube_edge(texture->gpu_texture);
    if (edge == 0) continue;
    auto specular = EnvironmentMapSpecularConvolution::create(in.server, edge);
    if (!specular) return std::unexpected(specular.error());
    auto irradiance = EnvironmentMapIrradianceConvolution::create(in.server);
    if (!irradiance) return std::unexpected(irradiance.error());
    auto drawn = specular->render(in.server, texture->gpu_texture, in.uniform_buffer_cache, res, in.shaders);
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
    drawn = irradiance->render(in.server, texture->gpu_texture, in.uniform_buffer_cache, res, in.shaders);
    if (!drawn) return std::unexpected(drawn.error());
    stats += *drawn;
    // Stored once both maps are drawn, so an entry never holds half a probe.
    entry = HdriProbeConvolution{std::move(*specular), std::move(*irradiance), key};
  }

  // The maps of this frame.
  for (usize slot = 0; slot < 2; ++slot) {
    // The dummies keep all four pointers non-null, also for an active slot whose probe has not
    // been filtered.
    maps.prefiltered[slot] = &res.environment_dummy;
    maps.irradiance[slot] = &res.environment_dummy;
    if (maps.probes_active) {
      const std::optional<usize>& index = scene.active_hdri_probes[slot];
      if (index && *index < c.probe_convolutions.size() && c.probe_convolutions[*index]) {
        maps.prefiltered[slot] = &c.probe_convolutions[*index]->specular.cube_map();
        maps.irradiance[slot] = &c.probe_convolutions[*index]->irradiance.cube_map();
      }
      if (active[slot] && *index < scene.hdri_probe_geometries.size() &&
          scene.hdri_probe_geometries[*index]) {
        const HdriProbeGeometry& box = *scene.hdri_probe_geometries[*index];
        maps.parallax[slot] = ProbeParallaxBox{box.min, box.max, box.capture_position};
      }
    } else {
      // Without probes both slots share the view's pair.
      if (c.specular_convolution) maps.prefiltered[slot] = &c.specular_convolution->cube_map();
      maps.irradiance[slot] = &c.irradiance_convolution.cube_map();
    }
  }
  return std::pair{maps, stats};
}

// Dereferences all four map pointers, so they must be filled first. A slot without a box keeps the
// default box and parallax value of the result.
ForwardProbeData forward_probe_data(const AmbientLightMaps& maps) {
  ForwardProbeData data;
  for (usize i = 0; i < 2; ++i) {
    data.specular_maps[i] = *maps.prefiltered[i];
    data.irradiance_maps[i] = *maps.irradiance[i];
    if (maps.parallax[i]) {
      data.boxes[i] =
          HdriProbeGeometry{maps.parallax[i]->min, maps.parallax[i]->max, maps.parallax[i]->center};
      data.parallax[i] = 1.0f;
    }
  }
  data.blend = maps.blend;
  return data;
}

bool log_parallax_change(const AmbientLightMaps& maps) {
  // One state for the process, so that several renderers log a switch once.
  static std::atomic<u8> last{0xFF};
  // One bit per slot: slot 0 alone gives 1, both give 3. The start value 0xFF matches no state, so
  // the first call logs; a change of blend or box size alone does not.
  const u8 state = static_cast<u8>((maps.parallax[1] ? 2 : 0) + (maps.parallax[0] ? 1 : 0));
  if (last.exchange(state) == state) return false;
  const ProbeParallaxBox box = maps.parallax[1].value_or(ProbeParallaxBox{});
  Log::info(fmt::format(
      "AMBIENT_LIGHT: parallax slot0={} slot1={} blend={:.2f} box1_min=[{:.2f},{:.2f},{:.2f}] "
      "box1_max=[{:.2f},{:.2f},{:.2f}] center1=[{:.2f},{:.2f},{:.2f}]",
      maps.parallax[0].has_value(), maps.parallax[1].has_value(), maps.blend, box.min.x, box.min.y, box.min.z,
      box.max.x, box.max.y, box.max.z, box.center.x, box.center.y, box.center.z));
  return true;
}

}  // namespace torvu
