/*
 * Turns a scene graph, as one observer sees it, into bundles of instances that share geometry,
 * material and render path, and draws them. from_graph collects the bundles together with lights
 * and the environment map; write_global_uniform_blocks and write_bundle_uniforms then place the
 * pass's data in the uniform allocator, and draw_bundles binds it by location. Uniforms are
 * matched to bundles and instances by index, so clusters whose removal was deferred must be left
 * out before the uniforms are written, and nothing may be reordered between writing and drawing.
 * For depth passes, a content key and a list of caster poses let casters_within compare a drawn
 * pass with a new one.
 */
#include "torvu-impl/renderer/bundle.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>

#include <fmt/format.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/matrix.hpp>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/renderer/cache/geometry_cache.hpp"
#include "torvu-impl/renderer/cache/shader_cache.hpp"
#include "torvu-impl/renderer/cache/texture_cache.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/decal.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/cluster_occlusion.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/lod_group.hpp"
#include "torvu-impl/scene/reflection_probe.hpp"

namespace torvu {

namespace bundle_cpp {

// Triangles of one draw from which it is handed to the GPU at once.
constexpr usize kHandOverTriangles = 10000;

template <usize N>
using Block = UniformBuffer<StaticUniformStorage<N>>;

template <usize N>
std::vector<u8> bytes_of(Block<N>& block) {
  // The block's bytes are copied out because the block is a local of the caller. An overrun panics
  // instead of returning an error: the sizes are set by the code in this file, not by scene data.
  auto bytes = block.finish();
  if (!bytes) panic("a built-in uniform block overran its storage");
  return {bytes->begin(), bytes->end()};
}

// Null while the resource is loading, after it failed, or if it holds another type; the type id is
// compared first because the static_cast checks nothing. The pointer reaches into the locked
// header, so callers keep their guard for as long as they use it.
const Material* loaded_material(const ResourceHeader& header) {
  const ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Material>()) return nullptr;
  return &static_cast<const Material&>(loaded->data.get());
}

const Shader* loaded_shader(const ResourceHeader& header) {
  const ResourceState::Ok* loaded = header.state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Shader>()) return nullptr;
  return &static_cast<const Shader&>(loaded->data.get());
}

// The values a material binding holds, as the borrowed views the std140 writer reads.
std::vector<NamedValue<MaterialPropertyRef>> property_refs(const MaterialPropertyGroup& group) {
  // The refs borrow from `group`, which must outlive them. They are sorted by name key before
  // write_bundle_uniforms passes them to find_named_value.
  std::vector<NamedValue<MaterialPropertyRef>> refs;
  for (const auto& [name, property] : group.properties) refs.push_back({name, MaterialPropertyRef::of(property)});
  std::sort(refs.begin(), refs.end(), [](const auto& a, const auto& b) { return a.name.key() < b.name.key(); });
  return refs;
}

// Opaque fragments that test and write depth keep the nearest one whatever the order of the
// draws (equal depths aside); a stencil test or a stencil write could tell the orders apart.
// Whether the alpha test of the lit shaders (diffuse colour times diffuse texture under half
// opaque) cuts nothing of an untextured material: its colour, or the shader's default, is at
// least half opaque.
bool untextured_colour_is_opaque(const Material& material, const RenderPassContainer& container) {
  constexpr std::string_view kColour = "diffuseColor";
  if (const MaterialProperty* set = material.property(kColour)) {
    const Color* colour = set->as<Color>();
    // Alpha 128 is 128 / 255 = 0.502 and passes, 127 is 0.498 and fails. A material value that is
    // not a colour counts as not opaque.
    return colour != nullptr && colour->a >= 128;
  }
  for (const ShaderResourceDefinition& r : container.resources()) {
    const auto* group = r.kind.as_property_group();
    if (group == nullptr || r.name.as_str() != "properties") continue;
    for (const ShaderProperty& p : group->properties)
      if (p.name.as_str() == kColour) {
        const auto* colour = p.kind.as<ShaderPropertyKind::Color>();
        return colour == nullptr || colour->a >= 128;
      }
  }
  return true;
}

template <class T>
void hash_property_value(EngineHasher& h, const T& value) {
  // Containers are hashed by length and elements; the bytes of the container object itself would
  // hold a pointer, and two equal arrays would hash differently.
  if constexpr (requires { value.data(); value.size(); }) {
    h.write_word(value.size());
    h.write_bytes(std::span<const u8>(reinterpret_cast<const u8*>(value.data()), value.size() * sizeof(*value.data())));
  } else {
    h.write_bytes(std::span<const u8>(reinterpret_cast<const u8*>(&value), sizeof(value)));
  }
}

// Equal for materials of equal shader and bindings; the bindings' order does not count.
u64 material_content_hash(const Material& material) {
  // Each binding gets a hash seeded with its own name and the hashes are added, with harmless
  // wrap-around, so that the order of iteration drops out. The properties of a group are summed in
  // the same way.
  u64 bindings = 0;
  for (const auto& [name, binding] : material.bindings()) {
    EngineHasher h(name.key());
    if (const MaterialTextureBinding* texture = binding.as_texture()) {
      // Textures count by identity, not by their pixels; an empty binding counts as 0.
      h.write_word(texture->value ? reinterpret_cast<u64>(texture->value->untyped.identity()) : 0);
    } else if (const MaterialPropertyGroup* group = binding.as_property_group()) {
      u64 properties = 0;
      for (const auto& [property_name, property] : group->properties) {
        EngineHasher p(property_name.key());
        // The variant index goes in as well, so that values of different types with equal bytes
        // stay apart.
        p.write_word(property.value.index());
        std::visit([&](const auto& held) { hash_property_value(p, held.value); }, property.value);
        properties += p.finish();
      }
      h.write_word(properties);
    }
    bindings += h.finish();
  }
  return EngineHasher(reinterpret_cast<u64>(material.shader().untyped.identity()))
      .write_word(material.bindings().size())
      .write_word(bindings)
      .finish();
}

bool draws_in_any_order(const DrawParameters& p) {
  const bool stencil_writes = p.stencil_op.fail != StencilAction::Keep || p.stencil_op.zfail != StencilAction::Keep ||
                              p.stencil_op.zpass != StencilAction::Keep;
  // Each condition matters: a blended draw reads what lies beneath it, a draw that writes no depth
  // can be covered by a farther one, and other depth comparisons do not keep the nearest fragment.
  return !p.blend && p.depth_write && !p.stencil_test && !stencil_writes &&
         (p.depth_test == CompareFunc::Less || p.depth_test == CompareFunc::LessOrEqual);
}

bool is_inside_probe_box(const glm::mat4& transform, const glm::vec3& p) {
  return transform_bounding_box(unit_bounding_box(), transform).is_contains_point(p);
}

}  // namespace bundle_cpp

// One link of a hash chain. The previous result seeds the next step, so the order of the words
// counts.
u64 fx_hash_word(u64 state, u64 word) { return EngineHasher(state).write_word(word).finish(); }

// Hashes the address-like identity, not the content: two resources with equal data differ, and the
// value means nothing outside the running process.
u64 resource_identity_hash(const UntypedResource& resource) {
  return fx_hash_word(0, reinterpret_cast<u64>(resource.identity()));
}

// ---- Pass-wide and per-bundle blocks ------------------------------------------------------------

std::vector<u8> camera_data_block(const ObserverView& o) {
  bundle_cpp::Block<512> b;
  const f32 det = glm::determinant(o.view_matrix);
  // A view matrix that cannot be inverted gives zero axes instead of infinities or NaN in the
  // block.
  const glm::mat4 inverse = det != 0.0f && std::isfinite(det) ? glm::inverse(o.view_matrix) : glm::mat4(0.0f);
  // The order of the pushes is the layout the shaders read. Columns 1 and 0 of the inverse view
  // are the observer's up and side axes in world space.
  b.push(o.projection_matrix * o.view_matrix)
      .push(o.translation)
      .push(glm::vec3(inverse[1]))
      .push(glm::vec3(inverse[0]))
      .push(o.z_near)
      .push(o.z_far)
      .push(o.z_far - o.z_near);
  return bundle_cpp::bytes_of(b);
}

std::vector<u8> lights_block(std::span<const LightSource> lights) {
  // Lights after the sixteenth in collection order are dropped; the arrays in the block have a
  // fixed length of 16.
  const usize count = std::min<usize>(lights.size(), 16);
  std::vector<glm::vec4> color_radius;
  std::vector<glm::vec2> parameters;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> directions;
  for (usize i = 0; i < count; ++i) {
    const LightSource& l = lights[i];
    f32 range = 0.0f;
    glm::vec2 p(0.0f);
    if (const auto* s = std::get_if<LightSourceKind::Spot>(&l.kind.value)) {
      range = s->distance;
      // The cosines of the half angles, hotspot first. A hotspot of 60 degrees in a full cone of
      // 90 gives cos 30 = 0.866 and cos 45 = 0.707.
      p = {std::cos(s->hotspot_cone_angle / 2.0f), std::cos(s->full_cone_angle / 2.0f)};
    } else if (const auto* pt = std::get_if<LightSourceKind::Point>(&l.kind.value)) {
      range = pt->radius;
      // -1 is the cosine of 180 degrees, so a cone test against it accepts every direction.
      p = {-1.0f, -1.0f};
    } else if (std::holds_alternative<LightSourceKind::Directional>(l.kind.value)) {
      // A directional light has no distance at which it ends.
      range = std::numeric_limits<f32>::infinity();
      p = {-1.0f, -1.0f};
    }
    // Colour channels go from 0..255 to 0..1, and the range rides in the fourth component.
    color_radius.emplace_back(l.color.r / 255.0f, l.color.g / 255.0f, l.color.b / 255.0f, range);
    parameters.push_back(p);
    positions.push_back(l.position);
    directions.push_back(l.up_vector);
  }
  bundle_cpp::Block<2048> b;
  b.push(static_cast<i32>(count))
      .push_slice_with_max_size(color_radius, 16)
      .push_slice_with_max_size(parameters, 16)
      .push_slice_with_max_size(positions, 16)
      .push_slice_with_max_size(directions, 16);
  return bundle_cpp::bytes_of(b);
}

std::vector<u8> graphics_settings_block(bool use_parallax_mapping) {
  bundle_cpp::Block<256> b;
  b.push(use_parallax_mapping);
  return bundle_cpp::bytes_of(b);
}

std::vector<u8> csm_data_block(const DirectionalShadowData* data) {
  const DirectionalShadowData none;
  // Without data a default object fills the matrices and distances, while the bias and both flags
  // are set to zero explicitly, so the block is complete and reads as shadows off.
  const DirectionalShadowData& d = data ? *data : none;
  bundle_cpp::Block<512> b;
  b.push_slice_with_max_size(std::span<const glm::mat4>(d.light_view_proj_matrices), 3)
      .push_slice_with_max_size(std::span<const f32>(d.cascade_distances), 3)
      .push(data ? d.shadow_bias : 0.0f)
      .push(data ? d.shadows_enabled : false)
      .push(data ? d.soft_shadows : false);
  return bundle_cpp::bytes_of(b);
}

std::vector<u8> ibl_data_block(const ForwardProbeData* probes) {
  // Without probes the whole block is zero, so `skyboxLighting` reads false.
  if (probes == nullptr) return std::vector<u8>(112, 0);
  bundle_cpp::Block<256> b;
  b.push(probes->blend).push(true);
  for (usize i = 0; i < 2; ++i) {
    b.push(probes->boxes[i].min).push(probes->boxes[i].max).push(probes->boxes[i].capture_position).push(probes->parallax[i]);
  }
  auto bytes = bundle_cpp::bytes_of(b);
  // Pads the tail so that both paths return the same size. The leading values take 16 bytes with
  // padding and each probe 48, as three 16-byte rows with the parallax value in the last one: 16 +
  // 2 * 48 = 112.
  bytes.resize(112, 0);
  return bytes;
}

std::vector<u8> light_data_block(glm::vec3 light_position, Color ambient) {
  bundle_cpp::Block<256> b;
  b.push(light_position).push(ambient);
  return bundle_cpp::bytes_of(b);
}

std::vector<u8> instance_data_block(const SurfaceInstanceData& instance, const glm::mat4& view_projection) {
  const usize weights = std::min<usize>(instance.blend_shapes_weights.size(), 128);
  // A std140 array pads every element to 16 bytes, so four weights share a vec4. Five weights need
  // (5 + 3) / 4 = 2 vectors, and weight 4 lands in packed[1][0]. The limit of 128 weights is the
  // 32 vectors pushed below.
  std::vector<glm::vec4> packed((weights + 3) / 4, glm::vec4(0.0f));
  for (usize k = 0; k < weights; ++k) packed[k / 4][static_cast<int>(k % 4)] = instance.blend_shapes_weights[k];
  bundle_cpp::Block<1024> b;
  b.push(instance.world_transform)
      .push(view_projection * instance.world_transform)
      .push(static_cast<i32>(weights))
      .push(!instance.bone_matrices.empty())
      .push_slice_with_max_size(packed, 32);
  return bundle_cpp::bytes_of(b);
}

// Only the skeleton's own matrices, not the 255 the block declares: a skin indexes no bone past
// its skeleton, and a crowd of characters then writes, hashes and uploads 16 KiB less for each
// of them in every pass. A std140 `mat4` array is the matrices' own bytes.
std::span<const u8> bone_matrices_bytes(std::span<const glm::mat4> bones) {
  static_assert(sizeof(glm::mat4) == 64);
  // The view borrows from `bones`. At most 255 matrices are taken: 300 bones still give 255 * 64 =
  // 16320 bytes.
  return {reinterpret_cast<const u8*>(bones.data()), std::min<usize>(bones.size(), 255) * sizeof(glm::mat4)};
}


GlobalUniformBlocks RenderDataBundleStorage::write_global_uniform_blocks(const BundlePassContext& c) const {
  // Every block is written whether or not a shader of the pass declares it. Missing shadow maps or
  // probes give blocks that read as switched off, so draw_bundles can bind all five locations
  // without a check.
  UniformMemoryAllocator& a = *c.uniform_memory_allocator;
  GlobalUniformBlocks g;
  g.lights_block = a.allocate(lights_block(light_sources));
  g.camera_data = a.allocate(camera_data_block(observer));
  g.graphics_settings = a.allocate(graphics_settings_block(c.use_parallax_mapping));
  g.csm_data = a.allocate(csm_data_block(c.cascaded_shadow_maps ? c.cascaded_shadow_maps->data : nullptr));
  g.ibl_data = a.allocate(ibl_data_block(c.environment_probes));
  return g;
}

std::optional<BundleUniformData> write_bundle_uniforms(const RenderDataBundle& bundle, const glm::mat4& view_projection,
                                                       const BundlePassContext& context) {
  // Both guards stay locked until the function returns, since `material` and `shader` point into
  // the locked resources. If either is not loaded the bundle gets nullopt, and draw_bundles passes
  // it over.
  auto material_guard = bundle.material.lock();
  const Material* material = bundle_cpp::loaded_material(*material_guard);
  if (material == nullptr) return std::nullopt;
  auto shader_guard = material->shader().untyped.lock();
  const Shader* shader = bundle_cpp::loaded_shader(*shader_guard);
  if (shader == nullptr) return std::nullopt;
  UniformMemoryAllocator& a = *context.uniform_memory_allocator;
  BundleUniformData out;
  for (const ShaderResourceDefinition& resource : shader->definition.resources) {
    const auto* group = resource.kind.as_property_group();
    // Built-in groups are filled from the pass, the light and the instance, not from the material.
    if (group == nullptr || resource.is_built_in()) continue;
    UniformBuffer<StaticUniformStorage<kMaxPropertyGroupBytes>> buffer;
    const MaterialResourceBinding* binding = material->binding_ref(resource.name.as_str());
    const MaterialPropertyGroup* values = binding ? binding->as_property_group() : nullptr;
    // With no binding of this name, or one that is a texture, the values declared in the shader
    // are used.
    if (values == nullptr) {
      write_shader_values(group->properties, buffer);
    } else {
      const auto refs = bundle_cpp::property_refs(*values);
      // The shader's declaration order is followed, because it determines the std140 offsets; the
      // material's own order does not matter.
      for (const ShaderProperty& p : group->properties)
        write_property_value(buffer, p, find_named_value(std::span<const NamedValue<MaterialPropertyRef>>(refs), p.name));
    }
    auto bytes = buffer.finish();
    // A block that is empty or did not fit gets no location, and draw_bundles then binds nothing
    // for it.
    if (!bytes || bytes->empty()) continue;
    out.material_blocks.emplace_back(resource.binding, a.allocate(*bytes));
  }
  out.light_data_block = a.allocate(light_data_block(context.light_position, context.ambient_light_color));
  for (const SurfaceInstanceData& instance : bundle.instances) {
    // One entry is pushed per instance in the same order, since draw_bundles pairs instance i with
    // block i. Bones get a block only if there are some.
    InstanceUniformData data{a.allocate(instance_data_block(instance, view_projection)), std::nullopt};
    if (!instance.bone_matrices.empty()) data.bone_matrices_block = a.allocate(bone_matrices_bytes(instance.bone_matrices));
    out.instance_blocks.push_back(data);
  }
  return out;
}

namespace bundle_cpp {

// Each instance whose clusters the view gathered draws those no nearer cluster hides; an
// instance left with none goes.
void leave_out_hidden_clusters(RenderDataBundleStorage& storage, ClusterOcclusion& occlusion) {
  // Erases or narrows instances in place. It has to run before write_bundle_uniforms, as the
  // instance blocks are matched by position and an erased instance would shift those behind it.
  const auto& candidates = occlusion.candidates();
  if (candidates.empty()) return;
  const std::vector<std::vector<bool>> seen = occlusion.seen();
  std::unordered_map<const void*, std::vector<usize>> by_surface;
  // Groups the candidates by surface, so that each bundle searches just those of its own geometry.
  for (usize i = 0; i < candidates.size(); ++i) by_surface[candidates[i].surface].push_back(i);
  for (RenderDataBundle& bundle : storage.bundles) {
    const auto found = by_surface.find(bundle.data.untyped.identity());
    if (found == by_surface.end()) continue;
    std::erase_if(bundle.instances, [&](SurfaceInstanceData& instance) {
      for (const usize i : found->second) {
        if (candidates[i].node != instance.node_handle) continue;
        // `seen` runs parallel to the candidates. No range left means that every cluster is hidden
        // and the instance goes; an instance that matches no candidate is kept as it is.
        std::optional<ElementRange> range = occlusion.kept_range(candidates[i], seen[i]);
        if (!range) return true;
        instance.element_range = std::move(*range);
        return false;
      }
      return false;
    });
  }
}

// The content key of a depth pass; with `loose`, the instances it can hold as poses are kept
// there instead of in the key.
u64 pass_key(u64 seed, const RenderDataBundleStorage& storage, std::span<const std::optional<BundleUniformData>> uniforms,
             const GlobalUniformBlocks& globals, const UniformMemoryAllocator& allocator, GraphicsServer& server,
             TextureCache& texture_cache, const Graph* graph, std::vector<CasterPoses::Pose>* loose) {
  EngineHasher h(seed);
  // Hashes the size and the bytes of a block but not its page or offset, so equal data placed
  // elsewhere in a later frame gives the same key.
  const auto block = [&](const UniformBlockLocation& at) {
    h.write_word(at.size);
    if (at.size != 0 && at.page < allocator.page_count())
      h.write_bytes(allocator.page_bytes(at.page).subspan(at.offset, at.size));
  };
  for (const UniformBlockLocation& at :
       {globals.camera_data, globals.lights_block, globals.graphics_settings, globals.csm_data, globals.ibl_data})
    block(at);
  h.write_word(storage.bundles.size());
  for (usize i = 0; i < storage.bundles.size(); ++i) {
    const RenderDataBundle& bundle = storage.bundles[i];
    h.write_word(reinterpret_cast<u64>(bundle.data.untyped.identity()));
    h.write_word(reinterpret_cast<u64>(bundle.material.identity()));
    h.write_word(static_cast<u64>(bundle.render_path));
    {
      auto guard = bundle.data.untyped.lock();
      const ResourceState::Ok* loaded = guard->state.as_ok();
      const bool surface = loaded != nullptr && loaded->data.get().reflect().type_id() == TypeId::of<SurfaceData>();
      h.write_word(surface ? 1 : 0);
      if (surface) {
        const auto& data = static_cast<const SurfaceData&>(loaded->data.get());
        // The modification counters stand in for the buffers' contents, which would be costly to
        // hash in every pass. The sizes are added to them.
        h.write_word(data.vertex_buffer.modifications_counter);
        h.write_word(data.geometry_buffer.modifications_counter);
        h.write_word(data.vertex_buffer.data.size());
        h.write_word(data.geometry_buffer.triangles.size());
      }
    }
    {
      auto guard = bundle.material.lock();
      const Material* material = bundle_cpp::loaded_material(*guard);
      h.write_word(material ? 1 : 0);
      if (material != nullptr) {
        auto shader_guard = material->shader().untyped.lock();
        h.write_word(reinterpret_cast<u64>(material->shader().untyped.identity()));
        h.write_word(bundle_cpp::loaded_shader(*shader_guard) ? 1 : 0);
        // Only textures are looked at here; the property values enter through the bytes of the
        // material blocks below.
        for (const auto& [name, binding] : material->bindings()) {
          const MaterialTextureBinding* texture = binding.as_texture();
          if (texture == nullptr) continue;
          h.write_word(name.key());
          if (!texture->value) {
            h.write_word(0);
            continue;
          }
          const TextureRenderData* gpu = texture_cache.get(server, texture->value->untyped);
          // The GPU object and its two counters are hashed, so a texture that is replaced, changed
          // or given another sampler changes the key even though the material still names the same
          // resource.
          h.write_word(gpu ? reinterpret_cast<u64>(gpu->gpu_texture.get()) : 0);
          h.write_word(gpu ? gpu->modifications_count : 0);
          h.write_word(gpu ? gpu->sampler_modifications_count : 0);
        }
      }
    }
    const std::optional<BundleUniformData>& written = i < uniforms.size() ? uniforms[i] : std::nullopt;
    // A bundle without uniforms leaves just this 0 in the key, so the key changes once its
    // material has loaded.
    h.write_word(written ? 1 : 0);
    if (!written) continue;
    for (const auto& [binding, at] : written->material_blocks) {
      h.write_word(binding);
      block(at);
    }
    block(written->light_data_block);
    h.write_word(bundle.instances.size());
    for (usize k = 0; k < bundle.instances.size(); ++k) {
      const SurfaceInstanceData& instance = bundle.instances[k];
      // Several runs are the clusters of a surface the view meets, keyed as the whole surface: the
      // clusters left out lie outside the view or hidden, and stay so while the surface moves
      // within the tolerance.
      if (const auto* range = std::get_if<ElementRange::Specific>(&instance.element_range.value)) {
        h.write_word(range->offset);
        h.write_word(range->count);
      } else {
        // Stands for anything that is not a single run, apart from the offset and count of one
        // that is.
        h.write_word(~u64{0});
      }
      h.write_bytes(std::span<const u8>(reinterpret_cast<const u8*>(instance.blend_shapes_weights.data()),
                                        instance.blend_shapes_weights.size() * sizeof(f32)));
      if (k >= written->instance_blocks.size()) continue;
      // The instance block is the world transform and what the pass's own view makes of it (the
      // view itself is in the camera block); the weights are hashed above.
      if (loose != nullptr && graph != nullptr && instance.bone_matrices.empty()) {
        // A mesh's box is the box of its vertices; other nodes' boxes need not hold their geometry.
        auto node = graph->pool().try_borrow(instance.node_handle);
        if (const Mesh* mesh = node ? (*node)->cast<Mesh>() : nullptr) {
          const AxisAlignedBoundingBox local = mesh->local_bounding_box();
          // An empty box has its minimum above its maximum and cannot bound any motion, so such a
          // mesh is keyed by its instance block instead.
          if (local.min.x <= local.max.x) {
            // The tag records in the key that a pose was held at this place, so two passes with
            // equal keys hold their poses at the same places.
            h.write_word(2);
            loose->push_back({instance.world_transform, local, mesh->local_bounding_radius()});
            continue;
          }
        }
      }
      block(written->instance_blocks[k].instance_block);
      if (written->instance_blocks[k].bone_matrices_block) block(*written->instance_blocks[k].bone_matrices_block);
    }
  }
  return h.finish();
}

}  // namespace bundle_cpp

u64 bundle_pass_content_key(u64 seed, const RenderDataBundleStorage& storage,
                            std::span<const std::optional<BundleUniformData>> uniforms,
                            const GlobalUniformBlocks& globals, const UniformMemoryAllocator& allocator,
                            GraphicsServer& server, TextureCache& texture_cache) {
  // With no graph and no pose list each transform goes into the key, and any movement of an
  // instance changes it.
  return bundle_cpp::pass_key(seed, storage, uniforms, globals, allocator, server, texture_cache, nullptr, nullptr);
}

CasterPoses bundle_pass_caster_poses(u64 seed, const RenderDataBundleStorage& storage,
                                     std::span<const std::optional<BundleUniformData>> uniforms,
                                     const GlobalUniformBlocks& globals, const UniformMemoryAllocator& allocator,
                                     GraphicsServer& server, TextureCache& texture_cache, const Graph& graph) {
  CasterPoses out;
  // The poses are appended in bundle and instance order, which is the order in which
  // casters_within compares two lists.
  out.key = bundle_cpp::pass_key(seed, storage, uniforms, globals, allocator, server, texture_cache, &graph, &out.poses);
  return out;
}

f32 max_point_motion(const glm::mat4& from, const glm::mat4& to, const AxisAlignedBoundingBox& local, f32 radius) {
  // The motion of a point p is (to - from) p, affine in p: at most the motion of the centre plus,
  // over the box, each half extent times the length of its column, and over the ball, the radius
  // times the Frobenius norm of the linear part (which bounds its stretch).
  const glm::mat4 d = to - from;
  const glm::vec3 centre = local.center();
  const glm::vec3 half = (local.max - local.min) * 0.5f;
  // For a pure shift by (3, 4, 0) the linear part of `d` is zero, and the bound is exactly this
  // length, 5.
  const f32 moved = glm::length(glm::vec3(d * glm::vec4(centre, 1.0f)));
  f32 over_box = 0.0f;
  f32 frobenius = 0.0f;
  for (int k = 0; k < 3; ++k) {
    const glm::vec3 column(d[k]);
    over_box += std::abs(half[k]) * glm::length(column);
    frobenius += glm::dot(column, column);
  }
  // A negative radius means that no ball is known, so infinity leaves the choice to the box.
  const f32 over_ball = radius >= 0.0f ? radius * std::sqrt(frobenius) : std::numeric_limits<f32>::infinity();
  // Both are upper bounds, so the smaller one holds as well. With half extents and radius 1 and
  // 0.1 added to each axis, the box gives 0.3 and the ball sqrt(0.03) = 0.17.
  const f32 bound = moved + std::min(over_box, over_ball);
  // NaN and overflow become infinity, which no finite tolerance accepts.
  return std::isfinite(bound) ? bound : std::numeric_limits<f32>::infinity();
}

bool turned_in_place(const glm::mat4& from, const glm::mat4& to) {
  // The translation must be identical, and both matrices affine; the bounds for a turn would not
  // hold for a shift or a projection.
  if (glm::vec4(from[3]) != glm::vec4(to[3]) || from[0][3] != 0.0f || from[1][3] != 0.0f || from[2][3] != 0.0f ||
      to[0][3] != 0.0f || to[1][3] != 0.0f || to[2][3] != 0.0f)
    return false;
  const glm::mat3 was(from);
  const f32 det = glm::determinant(was);
  // Written as a negated comparison so that a NaN determinant is refused too. The old basis has to
  // be invertible for the next step.
  if (!(std::abs(det) > 0.0f) || !std::isfinite(det)) return false;
  // The turn that takes the old axes to the new ones must be a rotation.
  const glm::mat3 turn = glm::mat3(to) * glm::inverse(was);
  const glm::mat3 square = glm::transpose(turn) * turn;
  // A rotation times its transpose is the identity. Each entry may be off by 1e-4 for rounding,
  // and NaN fails the negated test.
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r)
      if (!(std::abs(square[c][r] - (c == r ? 1.0f : 0.0f)) <= 1e-4f)) return false;
  // A mirroring also passes the test above, but its determinant is negative.
  return glm::determinant(turn) > 0.0f;
}

f32 turn_angle(const glm::mat4& from, const glm::mat4& to) {
  const glm::mat3 turn = glm::mat3(to) * glm::inverse(glm::mat3(from));
  // The trace of a rotation is 1 + 2 cos(angle). A quarter turn about one axis has trace 1, so the
  // cosine is 0 and the angle 90 degrees.
  const f32 cosine = (turn[0][0] + turn[1][1] + turn[2][2] - 1.0f) * 0.5f;
  // Rounding can push the cosine just past 1 or -1, where acos would give NaN.
  return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

f32 turn_motion(const glm::mat4& from, const glm::mat4& to, f32 radius) {
  // A point p of the ball goes from M p to Q M p, Q the turn: it moves by the chord of the turn's
  // angle at |M p|, at most the largest stretch of M (the root of Gershgorin's bound on the
  // largest eigenvalue of M^T M, exact for a turn times a scale) times the radius.
  const glm::mat3 m(from);
  const glm::mat3 square = glm::transpose(m) * m;
  f32 row_sum = 0.0f;
  for (int r = 0; r < 3; ++r)
    row_sum = std::max(row_sum, std::abs(square[0][r]) + std::abs(square[1][r]) + std::abs(square[2][r]));
  // The chord is 2 sin(angle / 2) times the distance: a turn of 60 degrees at radius 2 without
  // scale moves a point by 2 * 0.5 * 2 = 2. `from` must be invertible, which turned_in_place has
  // checked by the time casters_within gets here.
  const f32 bound = 2.0f * std::sin(0.5f * turn_angle(from, to)) * std::sqrt(row_sum) * radius;
  return radius >= 0.0f && std::isfinite(bound) ? bound : std::numeric_limits<f32>::infinity();
}

bool casters_within(const CasterPoses& drawn, const CasterPoses& now,
                    const std::function<f32(const CasterPoses::Pose&)>& tolerance,
                    const std::function<f32(const CasterPoses::Pose&)>& turn_tolerance, f32 kept_turn) {
  // Everything but the held poses is in the key, and with equal keys and counts the poses can be
  // paired by index.
  if (drawn.key != now.key || drawn.poses.size() != now.poses.size()) return false;
  for (usize i = 0; i < now.poses.size(); ++i) {
    const CasterPoses::Pose& was = drawn.poses[i];
    const CasterPoses::Pose& is = now.poses[i];
    // The motion bounds apply to one and the same shape; a changed box or radius means other
    // geometry.
    if (was.local.min != is.local.min || was.local.max != is.local.max || was.radius != is.radius) return false;
    if (was.world == is.world) continue;
    const f32 moved = max_point_motion(was.world, is.world, is.local, is.radius);
    // The general tolerance is tried first and takes any kind of motion. The allowance below is
    // for turns on the spot, and an empty `turn_tolerance` switches it off.
    if (moved <= tolerance(is)) continue;
    if (!turn_tolerance || !turned_in_place(was.world, is.world)) return false;
    // The turn is about the origin, the ball about the box's centre: the chord is taken at the
    // farthest either lets a point lie from the origin (a door's far edge, not its middle).
    const glm::vec3 corner = glm::max(glm::abs(is.local.min), glm::abs(is.local.max));
    const f32 reach = std::min(glm::length(is.local.center()) + is.radius, glm::length(corner));
    const f32 turned = std::min(moved, turn_motion(was.world, is.world, reach));
    // A turn is accepted either for its small travel or for its small angle. The negated
    // comparisons make a NaN count as too much.
    if (!(turned <= turn_tolerance(is)) && !(turn_angle(was.world, is.world) <= kept_turn)) return false;
  }
  return true;
}

// ---- Collection ---------------------------------------------------------------------------------

void RenderDataBundleStorage::push(const SurfaceResource& data, const MaterialResource& material,
                                   RenderPath render_path, u64 sort_index, SurfaceInstanceData instance) {
  // Counts calls, not bundles: an instance that joins an existing bundle leaves the bundle count
  // unchanged, and from_graph needs to know whether a node pushed anything.
  ++push_count;
  // Material, geometry and render path decide the bundle. The sort index is not part of the key,
  // so a bundle keeps the index of its first instance.
  u64 key = fx_hash_word(0, reinterpret_cast<u64>(material.identity()));
  key = fx_hash_word(key, reinterpret_cast<u64>(data.untyped.identity()));
  key = fx_hash_word(key, static_cast<u32>(render_path));
  // The size is the index that the bundle will get if it is appended on the next line, so it must
  // be read before the push.
  auto [it, inserted] = bundle_map.try_emplace(key, bundles.size());
  if (inserted) bundles.push_back(RenderDataBundle{data, {}, material, sort_index, render_path, 60.0f});
  bundles[it->second].instances.push_back(std::move(instance));
}

// Maps a material to the first one met with the same shader and bindings, so that dynamic geometry
// with equal materials ends up in one batch. The returned reference points into `batched_` or is
// the argument itself.
const MaterialResource& RenderDataBundleStorage::batch_material(const MaterialResource& material) {
  // Each material asks once a collection: a crowd's bodies push their few materials in turn, and
  // hashing a material's content is the cost of a lock and all its bindings.
  if (const auto known = batched_.find(material.identity()); known != batched_.end()) return known->second.second;
  // Read locks: finding the batch changes nothing a holder of the material could see.
  const auto guard = material.lock_for_reading();
  const Material* m = bundle_cpp::loaded_material(*guard);
  // An unloaded material stands for itself and is not remembered, so it is looked up afresh after
  // it has loaded.
  if (m == nullptr) return material;
  std::vector<MaterialResource>& alike = batch_materials_[bundle_cpp::material_content_hash(*m)];
  const auto found = std::ranges::find_if(alike, [&](const MaterialResource& known) {
    // The same resource is recognised before its lock is taken, which also avoids locking it a
    // second time under `guard`.
    if (known == material) return true;
    const auto known_guard = known.lock_for_reading();
    const Material* k = bundle_cpp::loaded_material(*known_guard);
    // The hash just picks the list to search; unequal materials can share a hash, so shader and
    // bindings are compared in full.
    return k != nullptr && k->shader() == m->shader() && k->bindings() == m->bindings();
  });
  const MaterialResource batched = found == alike.end() ? material : *found;
  if (found == alike.end()) alike.push_back(material);
  return batched_.try_emplace(material.identity(), material, batched).first->second.second;
}

// Finds or makes the batch for this layout, material and render path and returns the key of its
// surface in the cache, which the push functions below then fill.
u64 RenderDataBundleStorage::dynamic_bundle(DynamicSurfaceCache& cache,
                                            std::span<const VertexAttributeDescriptor> layout,
                                            const MaterialResource& material, RenderPath render_path,
                                            u64 sort_index, Handle<Node> node_handle) {
  ++push_count;
  // 0 means that no dynamic geometry was pushed yet; a storage opens its collection in the cache
  // at the first such push and keeps the number.
  if (dynamic_collection == 0) dynamic_collection = cache.begin_collection();
  const MaterialResource& batched = batch_material(material);
  u64 key = fx_hash_word(0, reinterpret_cast<u64>(batched.identity()));
  // The attribute count and then every field of every attribute go in, since vertices of different
  // layouts cannot share a buffer.
  key = fx_hash_word(key, layout.size());
  for (const VertexAttributeDescriptor& d : layout) {
    for (u64 w : {u64(d.usage), u64(d.data_type), u64(d.size), u64(d.divisor), u64(d.shader_location),
                  u64(d.normalized)})
      key = fx_hash_word(key, w);
  }
  // The sort index only orders: a batch whose index changes from frame to frame (a moving
  // sprite sorted by distance) keeps its one surface, and equal materials batch together.
  key = fx_hash_word(key, static_cast<u32>(render_path));
  // The collection number goes into the surface key alone, so that another view filling the same
  // cache does not add its triangles to this view's surface.
  const u64 surface_key = fx_hash_word(key, dynamic_collection);
  auto [it, inserted] = bundle_map.try_emplace(key, bundles.size());
  // Only the first push of a batch makes a bundle, with a single instance. Later ones add geometry
  // to the same surface, and their sort index and node handle are not used.
  if (inserted) {
    SurfaceInstanceData instance;
    instance.node_handle = node_handle;
    bundles.push_back(RenderDataBundle{cache.get_or_create(surface_key, layout),
                                       {std::move(instance)},
                                       batched,
                                       sort_index,
                                       render_path,
                                       60.0f});
    dynamic_surface_keys.push_back(surface_key);
  }
  return surface_key;
}

void RenderDataBundleStorage::push_triangles(DynamicSurfaceCache& cache,
                                             std::span<const VertexAttributeDescriptor> layout,
                                             const MaterialResource& material, RenderPath render_path,
                                             u64 sort_index, Handle<Node> node_handle,
                                             const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) {
  // dynamic_bundle has to run first, since it creates the surface that the cache then fills under
  // this key. Without a source the triangles are passed as nullopt.
  const u64 key = dynamic_bundle(cache, layout, material, render_path, sort_index, node_handle);
  cache.fill(key, std::nullopt, fill);
}

void RenderDataBundleStorage::push_sourced_triangles(DynamicSurfaceCache& cache,
                                                     std::span<const VertexAttributeDescriptor> layout,
                                                     const MaterialResource& material, RenderPath render_path,
                                                     u64 sort_index, Handle<Node> node_handle,
                                                     const DynamicSurfaceCache::Source& source,
                                                     const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) {
  const u64 key = dynamic_bundle(cache, layout, material, render_path, sort_index, node_handle);
  // Differs from push_triangles in naming the source of the triangles to the cache.
  cache.fill(key, source, fill);
}

void RenderDataBundleStorage::push_moved(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                                         const MaterialResource& material, RenderPath render_path, u64 sort_index,
                                         Handle<Node> node_handle, const DynamicSurfaceCache::Source& source,
                                         const SurfaceData& data, std::span<const glm::mat4> bones,
                                         const glm::mat4& world) {
  const u64 key = dynamic_bundle(cache, layout, material, render_path, sort_index, node_handle);
  // No fill callback here: the cache is given finished surface data with its bones and world
  // transform, and settle_dynamic_surfaces has the placed data written once collection is over.
  cache.place(key, source, data, bones, world);
}

void RenderDataBundleStorage::settle_dynamic_surfaces(DynamicSurfaceCache& cache) const {
  // Placed geometry is written before any surface is settled, so that settling finds it in place.
  cache.write_placed();
  for (const u64 key : dynamic_surface_keys) cache.settle(key);
}

// Flattens the visible part of the scene into a list of steps in traversal order that several
// views can share. Each step knows the index just past its subtree, so a view can jump over it
// without touching the nodes. The result describes the graph as it is now; after a change in
// hierarchy or visibility it has to be made again.
RenderWalk RenderWalk::of(const Graph& graph) {
  RenderWalk walk;
  const NodePool& pool = graph.pool();
  for (auto [handle, node] : pool.iter_with_handles()) {
    // Gathers in pool order the nodes that from_graph's `look_at_first` acts on. The order
    // matters, since later levels of detail and later probes replace earlier ones.
    if (node.base().lod_group() || node.cast<ReflectionProbe>() != nullptr ||
        node.query_component_ref(TypeId::of<BaseLight>()))
      walk.looked_at_first.push_back(handle);
    if (node.cast<Decal>() != nullptr) walk.decals.push_back(handle);
  }
  // A node's entry is closed, once its subtree is walked, by the marker pushed under its children.
  constexpr u32 kOpen = std::numeric_limits<u32>::max();
  struct Visit {
    Handle<Node> handle;
    u32 closes;
  };
  std::vector<Visit> stack;
  if (pool.try_borrow(graph.root())) stack.push_back({graph.root(), kOpen});
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    if (visit.closes != kOpen) {
      // Everything pushed since the step was opened lies in its subtree. For root 0 with children
      // A 1 and C 3, and B 2 under A, `after` is 3 for A and B, and 4 for the root.
      walk.steps[visit.closes].after = static_cast<u32>(walk.steps.size());
      continue;
    }
    const Node& node = graph.node(visit.handle);
    // Leaving here keeps the whole subtree out of the list, as the children are pushed only
    // further down.
    if (!node.base().global_visibility() || !node.base().is_globally_enabled()) continue;
    if (node->collects_render_data()) {
      // Lies under the children on the stack and is therefore popped after all of them. It must
      // also precede the push to `steps`, because the current size is the index of the new step.
      stack.push_back({Handle<Node>(), static_cast<u32>(walk.steps.size())});
      // A fire's flames are a thousand such meshes, met by every cascade and cube face.
      const bool casts = node.cast<Mesh>() == nullptr || node.base().cast_shadows();
      walk.steps.push_back({visit.handle, 0, casts});
    }
    const auto children = node.children();
    // Pushed in reverse so that the first child is popped first; the steps then follow the order
    // of the children.
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back({*c, kOpen});
  }
  return walk;
}

RenderDataBundleStorage RenderDataBundleStorage::from_graph(const Graph& graph, BitMask render_mask,
                                                            const ObserverView& view,
                                                            std::string_view render_pass_name, bool collect_lights,
                                                            f32 elapsed_time,
                                                            DynamicSurfaceCache& dynamic_surface_cache,
                                                            const std::optional<ShadowReceivers>& shadow_receivers,
                                                            const RenderWalk* walk, bool defer_hidden_clusters) {
  // Collects what `view` shows in five stages: levels of detail, lights and probes first, then the
  // nodes' own render data, then the dynamic surfaces, hidden clusters and the final sort.
  // `collect_lights` marks a view's own collection; without it the lights, the environment map and
  // the list of drawn nodes stay empty.
  RenderDataBundleStorage storage(view);
  // Room for a bundle per node that may draw: a crowd's bones never do.
  storage.bundles.reserve(walk != nullptr ? walk->steps.size() : graph.node_count());
  const Frustum frustum = frustum_or_default(view.projection_matrix * view.view_matrix);
  const NodePool& pool = graph.pool();

  // One walk of the pool for what the traversal needs first (a visit of a node's object costs a
  // cache miss, so each node is met once): levels of detail (later levels overwrite earlier ones
  // for the same object), and for a view's own collection the environment (the capture of the
  // last probe in pool order whose box holds the view) and the lights.
  std::unordered_map<u32, bool> lod_visible;
  const auto look_at_first = [&](Handle<Node> handle, const Node& node) {
    const Base& b = node.base();
    if (const auto& lod = b.lod_group()) {
      for (const LevelOfDetail& level : lod->levels) {
        for (const Handle<Node>& object : level.objects) {
          auto target = pool.try_borrow(object);
          if (!target) continue;
          const f32 d = glm::distance(view.translation, (*target)->base().global_position());
          // The distance as a fraction of the depth range, the unit of the levels' limits. With
          // near 0.1 and far 100.1, a distance of 50.1 gives 0.5.
          const f32 z = (d - view.z_near) / (view.z_far - view.z_near);
          lod_visible[object.index()] = level.begin <= z && z <= level.end;
        }
      }
    }
    if (!collect_lights) return;
    if (const auto* probe = node.cast<ReflectionProbe>();
        probe != nullptr && bundle_cpp::is_inside_probe_box(probe->base.global_transform(), view.translation))
      storage.environment_map = probe->render_target.untyped;
    const auto part = node.query_component_ref(TypeId::of<BaseLight>());
    if (!part) return;
    const BaseLight& light = *part->downcast<BaseLight>();
    if (!b.global_visibility() || !b.is_globally_enabled()) return;
    // Culled by the light's world box, so a light outside the view whose range reaches into it is
    // still collected.
    if (!frustum.is_intersects_aabb(node->world_bounding_box())) return;
    LightSource source;
    source.handle = handle;
    source.global_transform = b.global_transform();
    source.position = glm::vec3(b.global_transform()[3]);
    source.up_vector = glm::vec3(b.global_transform()[1]);
    source.side_vector = glm::vec3(b.global_transform()[0]);
    source.look_vector = glm::vec3(b.global_transform()[2]);
    source.scale = b.local_transform().scale().get();
    source.color = light.color.get();
    source.intensity = light.intensity.get();
    source.scatter = light.scatter.get();
    source.scatter_enabled = light.scatter_enabled.get();
    source.cast_shadows = b.cast_shadows();
    if (const auto* spot = node.cast<SpotLight>()) {
      const glm::mat3 basis(b.global_transform());
      // The longest axis sets the range: axes of length 1, 2 and 1 turn a distance of 5 into 10.
      const f32 scale = std::max({glm::length(basis[0]), glm::length(basis[1]), glm::length(basis[2])});
      source.kind.value = LightSourceKind::Spot{spot->full_cone_angle(), spot->hotspot_cone_angle.get(),
                                                spot->distance.get() * scale, spot->shadow_bias.get(),
                                                spot->cookie_texture.get()};
    } else if (const auto* point = node.cast<PointLight>()) {
      source.kind.value = LightSourceKind::Point{point->radius.get(), point->shadow_bias.get()};
    } else if (const auto* directional = node.cast<DirectionalLight>()) {
      source.kind.value = LightSourceKind::Directional{directional->csm_options.get()};
    }
    storage.light_sources.push_back(std::move(source));
  };
  if (walk != nullptr) {
    // The walk lists these nodes in the same pool order as the scan in the other branch, so both
    // give the same result.
    for (const Handle<Node> handle : walk->looked_at_first) look_at_first(handle, graph.node(handle));
  } else {
    for (auto [handle, node] : pool.iter_with_handles()) look_at_first(handle, node);
  }

  RenderDataContext context;
  context.frustum = frustum;
  context.render_mask = render_mask;
  context.storage = &storage;
  context.observer = &storage.observer;
  context.graph = &graph;
  context.render_pass_name = render_pass_name;
  context.dynamic_surface_cache = &dynamic_surface_cache;
  context.elapsed_time = elapsed_time;
  context.shadow_receivers = shadow_receivers;
  // A point light's shadow holds only what lies within its range, which ends each face.
  if (render_pass_name == kPointShadowPassName) context.reach = view.z_far;
  // Shared ownership lets the occlusion data outlive this function if its use is deferred.
  auto occlusion = std::make_shared<ClusterOcclusion>(view);
  context.cluster_occlusion = occlusion.get();
  // Levels of detail hide subtrees by the view, which a walk found for every view cannot know.
  if (walk != nullptr && lod_visible.empty()) {
    const bool shadow_pass = is_shadow_pass(render_pass_name);
    for (usize i = 0; i < walk->steps.size();) {
      const RenderWalk::Step& step = walk->steps[i];
      // What the mesh itself would do there: nothing, and its subtree goes on.
      if (shadow_pass && !step.casts_shadows) {
        ++i;
        continue;
      }
      const usize pushed = storage.push_count;
      const RenderCollectFlow flow =
          const_cast<NodeTrait&>(graph.node(step.handle).object()).collect_render_data(context);
      if (collect_lights && storage.push_count != pushed) storage.drawn_nodes.push_back(step.handle);
      // Break means that nothing below the node is wanted, and the index jumps past its subtree;
      // otherwise the next step may well be a child.
      i = flow == RenderCollectFlow::Break ? step.after : i + 1;
    }
  }
  std::vector<Handle<Node>> stack;
  // The plain traversal from the root runs if there is no walk or if levels of detail are in play.
  // Exactly one of the two traversals does the collecting.
  if ((walk == nullptr || !lod_visible.empty()) && pool.try_borrow(graph.root())) stack.push_back(graph.root());
  while (!stack.empty()) {
    const Handle<Node> handle = stack.back();
    stack.pop_back();
    // An object outside its level is dropped with all its children. Nodes that no level names are
    // not in the map and pass.
    if (!lod_visible.empty())
      if (auto it = lod_visible.find(handle.index()); it != lod_visible.end() && !it->second) continue;
    const Node& node = graph.node(handle);
    // What a hidden or disabled node holds is hidden or disabled with it: nothing under it draws.
    if (!node.base().global_visibility() || !node.base().is_globally_enabled()) continue;
    const usize pushed = storage.push_count;
    const RenderCollectFlow flow = const_cast<NodeTrait&>(node.object()).collect_render_data(context);
    // Only a view's own collection (the one that gathers lights) needs the box of what it draws.
    if (collect_lights && storage.push_count != pushed) storage.drawn_nodes.push_back(handle);
    if (flow == RenderCollectFlow::Break) continue;
    const auto children = node.children();
    for (auto c = children.rbegin(); c != children.rend(); ++c) stack.push_back(*c);
  }
  // Has to wait until the last node was visited, since any of them may still add to a shared
  // dynamic surface.
  storage.settle_dynamic_surfaces(dynamic_surface_cache);
  if (!occlusion->candidates().empty()) {
    if (defer_hidden_clusters) {
      // Deferred, the instances keep their hidden clusters until the storage's own
      // leave_out_hidden_clusters is called.
      storage.deferred_occlusion = std::move(occlusion);
    } else {
      bundle_cpp::leave_out_hidden_clusters(storage, *occlusion);
    }
  }
  if (storage.bundles.size() >= 2) {
    // Stable, so that bundles of equal index stay in collection order, on which the reversal in
    // draw_bundles relies. The indexes in `bundle_map` refer to the order before the sort, so
    // pushes belong ahead of it.
    std::stable_sort(storage.bundles.begin(), storage.bundles.end(),
                     [](const RenderDataBundle& a, const RenderDataBundle& b) { return a.sort_index < b.sort_index; });
  }
  return storage;
}

bool RenderDataBundleStorage::leave_out_hidden_clusters() {
  if (!deferred_occlusion) return false;
  // Takes the data out of the storage, so a second call finds nothing and returns false. Call it
  // before the uniforms are written, as it can erase instances.
  const std::shared_ptr<ClusterOcclusion> occlusion = std::exchange(deferred_occlusion, nullptr);
  bundle_cpp::leave_out_hidden_clusters(*this, *occlusion);
  return true;
}

AxisAlignedBoundingBox RenderDataBundleStorage::drawn_bounds(const Graph& graph) const {
  AxisAlignedBoundingBox bounds;
  for (const Handle<Node> handle : drawn_nodes) {
    auto node = graph.pool().try_borrow(handle);
    if (!node) continue;
    const AxisAlignedBoundingBox box = (*node)->object().world_bounding_box();
    // The corners of an empty box are not points of any geometry and would stretch the bounds. If
    // nothing is left to add, the default box is returned, as it is for a storage collected
    // without lights.
    if (box.min.x > box.max.x) continue;
    bounds.add_point(box.min);
    bounds.add_point(box.max);
  }
  return bounds;
}

// ---- Drawing -------------------------------------------------------------------------------------

std::expected<RenderPassStatistics, FrameworkError> RenderDataBundleStorage::draw_bundles(
    const BundleFilter& bundle_filter, const InstanceFilter& instance_filter,
    std::span<const std::optional<BundleUniformData>> uniforms, const GlobalUniformBlocks& globals,
    const BundlePassContext& context, GraphicsServer& server, GeometryCache& geometry_cache,
    ShaderCache& shader_cache) const {
  RenderPassStatistics stats;
  const RendererResources& res = *context.renderer_resources;
  UniformMemoryAllocator& allocator = *context.uniform_memory_allocator;
  auto range = [&](const UniformBlockLocation& l, u32 binding) {
    return ResourceBinding::buffer_range(*allocator.page_buffer(l.page), binding, l.offset, l.size);
  };

  std::vector<usize> first, blended;
  // Where the pass tests and writes depth, the picture does not depend on the order of the
  // draws; each run of such bundles is drawn nearest first (storage order is farthest first),
  // so that hidden surfaces fail the depth test before they are shaded. Bundles at one depth are
  // drawn last collected first: a body that wraps others at its own origin (a smoke's core) is
  // placed in the scene before them.
  std::vector<bool> order_free;
  for (usize i = 0; i < bundles.size(); ++i) {
    // `bundle_filter` is called without a check, so it must hold a function; `instance_filter` may
    // be empty.
    if (!bundle_filter(bundles[i])) continue;
    bool blends = false;
    bool free = false;
    {
      auto guard = bundles[i].material.lock();
      if (const Material* m = bundle_cpp::loaded_material(*guard)) {
        // The shader handle is copied so that the material can be unlocked before the shader cache
        // is asked.
        const Resource<Shader> shader = m->shader();
        guard.unlock();
        if (const RenderPassContainer* c = shader_cache.get(server, shader)) {
          if (const RenderPassData* pass = c->find_pass(context.render_pass_name)) {
            blends = pass->draw_parameters.blend.has_value();
            // A bundle whose material, shader or pass is not available keeps both flags false: it
            // stays in place among the unblended ones and ends the run before it.
            free = !blends && bundle_cpp::draws_in_any_order(pass->draw_parameters);
          }
        }
      }
    }
    if (blends) {
      blended.push_back(i);
    } else {
      first.push_back(i);
      order_free.push_back(free);
    }
  }
  for (usize run = 0; run < first.size();) {
    usize end = run;
    while (end < first.size() && order_free[end]) ++end;
    // Reverses one run of order-free bundles. Bundles 0 1 2 3 with flags 1 1 0 1 become 1 0 2 3.
    // The flags need no reversal, since they are all true within a run.
    std::reverse(first.begin() + static_cast<std::ptrdiff_t>(run), first.begin() + static_cast<std::ptrdiff_t>(end));
    run = end == run ? run + 1 : end;
  }
  // Blended bundles come last and keep their farthest-first order, so each one is laid over what
  // lies behind it.
  first.insert(first.end(), blended.begin(), blended.end());
  // A shader's variant of the pass for materials that read only placeholders in place of their 2D
  // textures, where it has one.
  const ImmutableString untextured_pass_name(fmt::format("{}Untextured", context.render_pass_name.as_str()));
  // And that pass's variant for instances with neither blend shapes nor a skin.
  const ImmutableString untextured_rigid_pass_name(fmt::format("{}Rigid", untextured_pass_name.as_str()));

  for (const usize index : first) {
    const RenderDataBundle& bundle = bundles[index];
    // No uniforms means that the material or shader was not loaded when they were written;
    // material may have loaded since, but there is nothing to bind.
    if (index >= uniforms.size() || !uniforms[index]) continue;
    const BundleUniformData& data = *uniforms[index];
    const usize log_id = reinterpret_cast<usize>(bundle.data.untyped.identity());
    // Held until the bundle is drawn, as `material` points into the locked resource. Problems with
    // one bundle are logged and skip just that bundle.
    auto material_guard = bundle.material.lock();
    const Material* material = bundle_cpp::loaded_material(*material_guard);
    if (material == nullptr) {
      Log::writeln_once(log_id, LogLevel::Error,
                        fmt::format("Unable to use material {}, because it is in invalid state (failed to load or "
                                    "still loading)!",
                                    bundle.material.kind() == ResourceKind::Embedded ? "Embedded" : "External"));
      continue;
    }
    auto geometry = geometry_cache.get(server, bundle.data, bundle.time_to_live);
    if (!geometry) {
      Log::writeln_once(log_id, LogLevel::Error,
                        "Unable to get geometry for rendering! Reason: " + geometry.error().debug());
      continue;
    }
    const Resource<Shader> shader_resource = material->shader();
    const RenderPassContainer* container = shader_cache.get(server, shader_resource);
    if (container == nullptr) {
      Log::writeln_once(log_id, LogLevel::Error,
                        fmt::format("Unable to get a compiled shader set for material {}!",
                                    shader_resource.untyped.resource_uuid().to_string()));
      continue;
    }
    const RenderPassData* pass = container->find_pass(context.render_pass_name);
    auto shader_guard = shader_resource.untyped.lock();
    const Shader* shader = bundle_cpp::loaded_shader(*shader_guard);
    if (pass == nullptr) {
      // A pass that the shader lists as disabled is left out silently; one that is simply absent
      // is reported.
      if (shader != nullptr && !shader->definition.is_pass_disabled(context.render_pass_name.as_str())) {
        Log::writeln_once(log_id, LogLevel::Error,
                          fmt::format("There's no render pass {} in \"{}\" shader! If it is not needed, add it to "
                                      "disabled passes.",
                                      context.render_pass_name.as_str(), shader->definition.name));
      }
      continue;
    }
    if (shader == nullptr) return std::unexpected(FrameworkError::custom("Invalid shader!"));

    std::vector<ResourceBinding> bindings;
    bindings.reserve(kMaxResourceBindings);
    std::vector<GpuTexture> held;  // material textures stay alive for the draws
    held.reserve(kMaxResourceBindings);
    bool textured = false;
    auto tex = [&](const GpuTexture& t, const GpuSampler& s, u64 binding) {
      // Bindings beyond the limit are dropped, which also keeps the vector within the room
      // reserved for it.
      if (bindings.size() < kMaxResourceBindings) bindings.push_back(ResourceBinding::texture(*t, *s, static_cast<u32>(binding)));
    };
    auto buf = [&](const UniformBlockLocation& l, u64 binding) {
      if (bindings.size() < kMaxResourceBindings) bindings.push_back(range(l, static_cast<u32>(binding)));
    };
    for (const ShaderResourceDefinition& r : container->resources()) {
      const std::string_view name = r.name.as_str();
      if (const auto* t = r.kind.as_texture()) {
        if (name == "brdfLUT") {
          tex(res.brdf_lut, res.linear_clamp_sampler, r.binding);
        } else if (name == "torvu_sceneDepth") {
          tex(context.scene_depth ? *context.scene_depth : res.black_dummy, res.nearest_clamp_sampler, r.binding);
        } else if (name == "torvu_sceneColor") {
          tex(context.scene_color ? *context.scene_color : res.black_dummy, res.linear_clamp_sampler, r.binding);
        } else if (name == "shadowCascade0" || name == "shadowCascade1" || name == "shadowCascade2") {
          // The last character of the name is the cascade's number: "shadowCascade2" gives 2.
          const usize c = static_cast<usize>(name.back() - '0');
          std::optional<GpuTexture> cascade;
          if (context.cascaded_shadow_maps && context.cascaded_shadow_maps->texture)
            cascade = context.cascaded_shadow_maps->texture(c);
          if (cascade) held.push_back(*cascade);
          tex(cascade ? *cascade : res.black_dummy, res.nearest_clamp_sampler, r.binding);
        } else if (name.starts_with("prefilteredSpecularMap") || name.starts_with("irradianceMap")) {
          const GpuTexture* probe = nullptr;
          if (context.environment_probes) {
            // A name ending in 1 reads the second probe, any other the first. A probe without a
            // texture falls back to the dummy like a missing set of probes.
            const usize slot = name.back() == '1' ? 1 : 0;
            probe = name.starts_with("prefiltered") ? &context.environment_probes->specular_maps[slot]
                                                    : &context.environment_probes->irradiance_maps[slot];
            if (!*probe) probe = nullptr;
          }
          tex(probe ? *probe : res.environment_dummy, res.linear_mipmap_linear_clamp_sampler, r.binding);
        } else {
          const GpuTexture* fallback = &res.white_dummy;
          switch (t->fallback) {
            case SamplerFallback::White: fallback = &res.white_dummy; break;
            case SamplerFallback::Normal: fallback = &res.normal_dummy; break;
            case SamplerFallback::Black: fallback = &res.black_dummy; break;
            case SamplerFallback::Volume: fallback = &res.volume_dummy; break;
          }
          const MaterialResourceBinding* binding = material->binding_ref(name);
          const TextureRenderData* gpu = nullptr;
          if (binding != nullptr && binding->as_property_group() != nullptr) {
            Log::err(fmt::format("Unable to use texture binding {}, types mismatch! Expected {} got {}", name,
                                 "Texture", "PropertyGroup"));
          } else if (binding != nullptr && binding->as_texture() && binding->as_texture()->value) {
            // `gpu` stays null for a binding that is absent, empty or of the wrong kind, and for a
            // texture the cache cannot give; the shader's fallback is bound in each case.
            gpu = context.texture_cache->get(server, binding->as_texture()->value->untyped);
          }
          if (gpu != nullptr) {
            // Counts real 2D textures only, since the untextured variant replaces just those. A
            // bound texture of another kind leaves the flag as it is.
            textured = textured || t->kind == SamplerKind::Sampler2D || t->kind == SamplerKind::USampler2D;
            held.push_back(gpu->gpu_texture);
            tex(gpu->gpu_texture, gpu->gpu_sampler, r.binding);
          } else {
            // A 1 x 1 placeholder reads the same through every filter; the nearest one is the
            // cheapest to sample (on a software rasteriser, by far).
            tex(*fallback, res.nearest_wrap_sampler, r.binding);
          }
        }
      } else if (name == "torvu_cameraData") {
        buf(globals.camera_data, r.binding);
      } else if (name == "torvu_lightsBlock") {
        buf(globals.lights_block, r.binding);
      } else if (name == "torvu_graphicsSettings") {
        buf(globals.graphics_settings, r.binding);
      } else if (name == "torvu_csmData") {
        buf(globals.csm_data, r.binding);
      } else if (name == "torvu_iblData") {
        buf(globals.ibl_data, r.binding);
      } else if (name == "torvu_lightData") {
        buf(data.light_data_block, r.binding);
      } else if (name != "torvu_instanceData" && name != "torvu_boneMatrices") {
        // Material blocks are found by binding number. The two per-instance blocks excluded above
        // are bound in the loop over the instances.
        for (const auto& [binding, location] : data.material_blocks)
          if (binding == r.binding) buf(location, r.binding);
      }
    }
    const RenderPassData* rigid_pass = nullptr;
    // Can be decided only after all resources were visited, when `textured` is final. The colour
    // must be opaque as well, so that the alpha test would cut nothing; without such a variant in
    // the shader the ordinary pass stays.
    if (!textured && bundle_cpp::untextured_colour_is_opaque(*material, *container)) {
      if (const RenderPassData* untextured = container->find_pass(untextured_pass_name)) {
        pass = untextured;
        rigid_pass = container->find_pass(untextured_rigid_pass_name);
      }
    }
    // The group is a view of `bindings`, which is not changed from here on.
    const ResourceBindGroup bundle_group{std::span<const ResourceBinding>(bindings)};
    // Stops at the shorter of the two lists, as each instance needs the uniform block of the same
    // index.
    for (usize i = 0; i < bundle.instances.size() && i < data.instance_blocks.size(); ++i) {
      const SurfaceInstanceData& instance = bundle.instances[i];
      if (instance_filter && !instance_filter(bundle, instance)) continue;
      std::vector<ResourceBinding> per_instance;
      per_instance.reserve(2);
      for (const ShaderResourceDefinition& r : container->resources()) {
        if (r.name.as_str() == "torvu_instanceData") {
          per_instance.push_back(range(data.instance_blocks[i].instance_block, static_cast<u32>(r.binding)));
        } else if (r.name.as_str() == "torvu_boneMatrices") {
          // A shader that declares bone matrices needs a buffer there even for an instance without
          // bones, so a stub is bound.
          per_instance.push_back(data.instance_blocks[i].bone_matrices_block
                                     ? range(*data.instance_blocks[i].bone_matrices_block, static_cast<u32>(r.binding))
                                     : ResourceBinding::buffer(*res.bone_matrices_stub_buffer, static_cast<u32>(r.binding)));
        }
      }
      const std::array<ResourceBindGroup, 2> groups{bundle_group,
                                                    ResourceBindGroup{std::span<const ResourceBinding>(per_instance)}};
      // The rigid variant is chosen per instance, because one bundle can hold both skinned and
      // plain instances.
      const RenderPassData* drawn_pass =
          rigid_pass != nullptr && instance.bone_matrices.empty() && instance.blend_shapes_weights.empty() ? rigid_pass
                                                                                                           : pass;
      auto drawn = context.frame_buffer->draw(*(*geometry)->buffer, context.viewport, *drawn_pass->program,
                                              drawn_pass->draw_parameters, groups, instance.element_range);
      // Unlike the problems above, a failed draw ends the whole pass, and the statistics gathered
      // so far are not returned.
      if (!drawn) return std::unexpected(drawn.error());
      stats += *drawn;
      // A software rasteriser starts on a pass only when it is handed over: a large draw handed
      // over at once is drawn by its threads while the next ones are set up.
      if (drawn->triangles >= bundle_cpp::kHandOverTriangles) server.flush();
    }
  }
  return stats;
}

}  // namespace torvu
