#pragma once

// Render bundles: what nodes push to be drawn in one pass for one observer (a material with a
// surface and the instances that use them), the lights the observer sees, the uniform blocks
// written for them, and the one routine that draws them.
#include <array>
#include <expected>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/mat4x4.hpp>

#include "torvu-graphics/server.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/observer.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/surface.hpp"

namespace torvu {

class ClusterOcclusion;
class GeometryCache;
class ShaderCache;
class TextureCache;
struct RendererResources;

struct RenderDataBundle {
  SurfaceResource data;
  std::vector<SurfaceInstanceData> instances;
  MaterialResource material;
  u64 sort_index = 0;
  RenderPath render_path = RenderPath::Deferred;
  f32 time_to_live = 60.0f;
};

struct LightSourceKind {
  struct Spot {
    f32 full_cone_angle = 0.0f;
    f32 hotspot_cone_angle = 0.0f;
    f32 distance = 0.0f;
    f32 shadow_bias = 0.0f;
    std::optional<UntypedResource> cookie_texture;
  };
  struct Point {
    f32 radius = 0.0f;
    f32 shadow_bias = 0.0f;
  };
  struct Directional {
    CsmOptions csm_options;
  };
  struct Other {};
  std::variant<Spot, Point, Directional, Other> value{Other{}};
};

struct LightSource {
  LightSourceKind kind;
  Handle<Node> handle;
  glm::mat4 global_transform{1.0f};
  glm::vec3 position{0.0f};
  glm::vec3 up_vector{0.0f};
  glm::vec3 side_vector{0.0f};
  glm::vec3 look_vector{0.0f};
  glm::vec3 scale{1.0f};
  Color color{255, 255, 255, 255};
  f32 intensity = 1.0f;
  glm::vec3 scatter{0.0f};
  bool cast_shadows = true;
  bool scatter_enabled = false;
};

// The cascaded-shadow values of the frame's directional light.
struct DirectionalShadowData {
  std::array<glm::mat4, 3> light_view_proj_matrices{glm::mat4(1.0f), glm::mat4(1.0f), glm::mat4(1.0f)};
  std::array<f32, 3> cascade_distances{};
  f32 shadow_bias = 0.0f;
  bool shadows_enabled = false;
  bool soft_shadows = false;
};

struct CascadedShadowMaps {
  const DirectionalShadowData* data = nullptr;
  // The depth texture of cascade 0, 1 or 2, asked for only by a draw whose shader reads it (the
  // renderer keeps the cascades as layers of one texture and copies one out on demand); none
  // when it cannot be had.
  std::function<std::optional<GpuTexture>(usize)> texture;
};

// The two probe slots of the forward pass.
struct ForwardProbeData {
  std::array<GpuTexture, 2> specular_maps;
  std::array<GpuTexture, 2> irradiance_maps;
  f32 blend = 0.0f;
  std::array<HdriProbeGeometry, 2> boxes{};
  std::array<f32, 2> parallax{};
};

struct BundlePassContext {
  TextureCache* texture_cache = nullptr;
  ImmutableString render_pass_name;
  GpuFrameBufferTrait* frame_buffer = nullptr;
  UniformMemoryAllocator* uniform_memory_allocator = nullptr;
  glm::vec3 light_position{0.0f};
  const RendererResources* renderer_resources = nullptr;
  Rect<i32> viewport{0, 0, 1, 1};
  const GpuTexture* scene_depth = nullptr;
  const GpuTexture* scene_color = nullptr;
  std::optional<CascadedShadowMaps> cascaded_shadow_maps;
  const ForwardProbeData* environment_probes = nullptr;
  Color ambient_light_color{255, 255, 255, 255};
  bool use_parallax_mapping = false;
};

struct InstanceUniformData {
  UniformBlockLocation instance_block;
  std::optional<UniformBlockLocation> bone_matrices_block;
};

struct BundleUniformData {
  std::vector<std::pair<u64, UniformBlockLocation>> material_blocks;
  std::vector<InstanceUniformData> instance_blocks;
  UniformBlockLocation light_data_block;
};

struct GlobalUniformBlocks {
  UniformBlockLocation camera_data;
  UniformBlockLocation lights_block;
  UniformBlockLocation graphics_settings;
  UniformBlockLocation csm_data;
  UniformBlockLocation ibl_data;
};

// The std140 bytes of the pass-wide blocks, as the shaders declare them.
std::vector<u8> camera_data_block(const ObserverView& observer);
std::vector<u8> lights_block(std::span<const LightSource> lights);
std::vector<u8> graphics_settings_block(bool use_parallax_mapping);
std::vector<u8> csm_data_block(const DirectionalShadowData* data);
std::vector<u8> ibl_data_block(const ForwardProbeData* probes);
std::vector<u8> light_data_block(glm::vec3 light_position, Color ambient_light_color);
std::vector<u8> instance_data_block(const SurfaceInstanceData& instance, const glm::mat4& view_projection);
std::span<const u8> bone_matrices_bytes(std::span<const glm::mat4> bones);

// The identity of a resource as the bundle keys hash it.
u64 resource_identity_hash(const UntypedResource& resource);
// The Fx hash step over 64-bit words.
u64 fx_hash_word(u64 state, u64 word);

// What every collection of one frame meets in a graph, found once for all of them: the nodes
// that give render data, in the order of the tree from the root down, without the hidden or
// disabled subtrees (the pivots and bones between them left out, their children kept); and, in
// pool order, the nodes the collections look at before the tree (levels of detail, probes,
// lights). Valid until the graph changes.
struct RenderWalk {
  struct Step {
    Handle<Node> handle;
    // The first step past the node's subtree, where a node that ends the walk below it goes on.
    u32 after = 0;
    // False for a mesh that casts no shadow: the shadow passes go past it (its children not).
    bool casts_shadows = true;
  };
  std::vector<Step> steps;
  std::vector<Handle<Node>> looked_at_first;
  // The decals, hidden ones too, in pool order: the decal pass need not visit every node.
  std::vector<Handle<Node>> decals;

  static RenderWalk of(const Graph& graph);
};

class RenderDataBundleStorage final : public RenderDataBundleStorageTrait {
 public:
  std::unordered_map<u64, usize> bundle_map;
  std::vector<RenderDataBundle> bundles;
  std::vector<LightSource> light_sources;
  std::optional<UntypedResource> environment_map;
  ObserverView observer;
  // The nodes that gave render data in a `from_graph` that collected the lights: everything the
  // view draws, and so every surface its shadows can fall on.
  std::vector<Handle<Node>> drawn_nodes;
  // Pushes so far, whether they made a bundle or joined one.
  usize push_count = 0;
  // This storage's number among the frame's collections that batch; 0 until its first batch.
  u64 dynamic_collection = 0;
  // The keys of its batches' surfaces in the cache.
  std::vector<u64> dynamic_surface_keys;
  // The clusters a collection gathered when it left hiding them to `leave_out_hidden_clusters`.
  std::shared_ptr<ClusterOcclusion> deferred_occlusion;

  RenderDataBundleStorage() = default;
  // The world box of `drawn_nodes` (the empty box when there are none).
  AxisAlignedBoundingBox drawn_bounds(const Graph& graph) const;
  explicit RenderDataBundleStorage(const ObserverView& view) : observer(view) {}

  // Walks the graph once: level-of-detail flags, the probe environment, the lights in the
  // frustum, then every node's render data from the root down; bundles sorted by sort index.
  // A shadow pass may name the receivers it shadows: casters that cannot reach them are left out.
  // With the frame's walk of the graph, the same from the nodes it holds.
  // Clusters hidden behind nearer ones are left out too, or with `defer_hidden_clusters` only by
  // `leave_out_hidden_clusters`: a shadow map kept from an earlier frame draws nothing, and the
  // culling costs more than the walk.
  static RenderDataBundleStorage from_graph(const Graph& graph, BitMask render_mask, const ObserverView& observer,
                                            std::string_view render_pass_name, bool collect_lights,
                                            f32 elapsed_time, DynamicSurfaceCache& dynamic_surface_cache,
                                            const std::optional<ShadowReceivers>& shadow_receivers = std::nullopt,
                                            const RenderWalk* walk = nullptr, bool defer_hidden_clusters = false);
  // Leaves out the clusters a deferring collection found hidden; whether it changed anything
  // (uniform data written before then must be written again).
  bool leave_out_hidden_clusters();

  void push_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                      const MaterialResource& material, RenderPath render_path, u64 sort_index,
                      Handle<Node> node_handle,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override;
  void push_sourced_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                              const MaterialResource& material, RenderPath render_path, u64 sort_index,
                              Handle<Node> node_handle, const DynamicSurfaceCache::Source& source,
                              const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override;
  // Placed in the cache, its vertices written beside the collection's others when it settles.
  void push_moved(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                  const MaterialResource& material, RenderPath render_path, u64 sort_index, Handle<Node> node_handle,
                  const DynamicSurfaceCache::Source& source, const SurfaceData& data,
                  std::span<const glm::mat4> bones, const glm::mat4& world) override;
  void push(const SurfaceResource& data, const MaterialResource& material, RenderPath render_path, u64 sort_index,
            SurfaceInstanceData instance) override;
  // Ends the pushes: the placed parts are written, and the batches' surfaces drop what they kept
  // and were not pushed again.
  void settle_dynamic_surfaces(DynamicSurfaceCache& cache) const;

  GlobalUniformBlocks write_global_uniform_blocks(const BundlePassContext& context) const;

  using BundleFilter = std::function<bool(const RenderDataBundle&)>;
  using InstanceFilter = std::function<bool(const RenderDataBundle&, const SurfaceInstanceData&)>;

  // Draws the bundles the filter keeps whose uniform data was written (`uniforms[i]` belongs to
  // `bundles[i]`): the ones whose pass does not blend first, then the blending ones; one draw
  // call per instance.
  std::expected<RenderPassStatistics, FrameworkError> draw_bundles(
      const BundleFilter& bundle_filter, const InstanceFilter& instance_filter,
      std::span<const std::optional<BundleUniformData>> uniforms, const GlobalUniformBlocks& globals,
      const BundlePassContext& context, GraphicsServer& server, GeometryCache& geometry_cache,
      ShaderCache& shader_cache) const;

 private:
  // The batch of (material, layout, path), made with the cache's surface of this collection at
  // the first push of that key; the key of that surface.
  u64 dynamic_bundle(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                     const MaterialResource& material, RenderPath render_path, u64 sort_index,
                     Handle<Node> node_handle);
  // The material a batch of `material` draws with: the first material pushed into a batch whose
  // shader and bindings equal its own, so that equal materials of many small meshes draw as one.
  // Valid while the storage lives.
  const MaterialResource& batch_material(const MaterialResource& material);

  // The materials batches draw with, by the hash of their content; and the answer for each
  // material asked for (held, so that its identity stays its own), by its identity.
  std::unordered_map<u64, std::vector<MaterialResource>> batch_materials_;
  std::unordered_map<const void*, std::pair<MaterialResource, MaterialResource>> batched_;
};

// The bundle's material groups, light data and per-instance blocks; none when the material or
// its shader is not loaded.
std::optional<BundleUniformData> write_bundle_uniforms(const RenderDataBundle& bundle,
                                                       const glm::mat4& view_projection,
                                                       const BundlePassContext& context);

// What drawing `storage` with `uniforms` (as written into `allocator` and `globals`) puts into
// a depth target, as one number folded into `seed`: every bundle's surface and its content
// counters, its material, shader and textures as the caches hold them, and the bytes of every
// block it reads. Equal keys draw equal pictures; the shadow renderers keep a map whose key
// did not change instead of drawing it again.
u64 bundle_pass_content_key(u64 seed, const RenderDataBundleStorage& storage,
                            std::span<const std::optional<BundleUniformData>> uniforms,
                            const GlobalUniformBlocks& globals, const UniformMemoryAllocator& allocator,
                            GraphicsServer& server, TextureCache& texture_cache);

// A depth pass as `bundle_pass_content_key` sees it, but with the rigid casters' places left
// out of the key and kept beside it: an unskinned instance of a mesh is held as its world
// transform, its box and the radius of the ball about the box's centre that holds its vertices. A map drawn from one of these stays right within the distance
// its casters moved since (see `caster_motion`), so a shadow renderer may keep a map whose
// casters drifted by less than it can show.
struct CasterPoses {
  struct Pose {
    glm::mat4 world{1.0f};
    AxisAlignedBoundingBox local;
    f32 radius = std::numeric_limits<f32>::infinity();
  };
  u64 key = 0;
  std::vector<Pose> poses;
};
CasterPoses bundle_pass_caster_poses(u64 seed, const RenderDataBundleStorage& storage,
                                     std::span<const std::optional<BundleUniformData>> uniforms,
                                     const GlobalUniformBlocks& globals, const UniformMemoryAllocator& allocator,
                                     GraphicsServer& server, TextureCache& texture_cache, const Graph& graph);

// The farthest any point of `local` within `radius` of its centre moved between `from` and `to`
// (a bound that holds for every affine pair); the ball makes it tight for a turn.
f32 max_point_motion(const glm::mat4& from, const glm::mat4& to, const AxisAlignedBoundingBox& local,
                     f32 radius = std::numeric_limits<f32>::infinity());

// A shadow map is kept while a caster that only turns about its own origin (a cloud's rotors)
// moved no farther than this many of the map's texels where it is (nor than the depth bias):
// the shadow then trails the turn by no more than the soft lookups blur an edge over.
inline constexpr f32 kTurnMotionTexels = 4.0f;

// A point light's cube is kept while every caster that turns about its own origin turned by no
// more than this angle (radians) since the cube was drawn, however far its points went: a
// cloud's rotors turn a few hundredths of a radian a second, and a lamp's soft shadow among the
// puffs a degree behind shows no difference, where a cube held to texels is drawn again every
// frame when the lamp is among them (its texels there are as small as the distance to it).
// The sun's cascades are not kept so: sunlit puffs turned by a degree show their own old shadow.
inline constexpr f32 kKeptTurnRadians = 0.0175f;

// Whether `to` is `from` turned about its own origin: the same place, the same size.
bool turned_in_place(const glm::mat4& from, const glm::mat4& to);
// The angle of the turn that takes `from` to `to` (both the same place and size), in radians.
f32 turn_angle(const glm::mat4& from, const glm::mat4& to);
// How far a point within `radius` of the origin of `from` moves with that turn (`from` to `to`
// turned in place): the chord of its angle, where `max_point_motion` bounds any motion looser.
f32 turn_motion(const glm::mat4& from, const glm::mat4& to, f32 radius);

// Whether `now` draws what `drawn` drew with every caster within its tolerance of where it was:
// the same key and casters, and no point of caster i moved farther than `tolerance(pose of now)`,
// or, for a caster that only turned about its own origin, than `turn_tolerance(pose of now)` or
// by an angle of at most `kept_turn`.
bool casters_within(const CasterPoses& drawn, const CasterPoses& now,
                    const std::function<f32(const CasterPoses::Pose&)>& tolerance,
                    const std::function<f32(const CasterPoses::Pose&)>& turn_tolerance = {},
                    f32 kept_turn = 0.0f);

}  // namespace torvu
