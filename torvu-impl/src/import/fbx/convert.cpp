/*
 * Turns a parsed FBX scene into nodes of a graph, with materials, animation tracks and bone
 * bindings. `convert` drives it: materials are made first, because mesh conversion looks them up,
 * then one node is built for each model and recorded in a map from FBX handle to node handle. That
 * map serves the later passes, which link children to parents and replace the bone models named in
 * the vertex weights by their nodes. Those passes must wait until every model has its node, since
 * a child or a bone may come later in the component pool than the model that refers to it.
 * Unusable textures are logged or skipped, while broken geometry, lights or bone references end
 * the conversion with an error.
 */
#include "torvu-impl/import/fbx/convert.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <glm/ext/quaternion_trigonometric.hpp>

#include "torvu-core/log.hpp"
#include "torvu-impl/import/gltf/material.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/light/spot_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/resource_path.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu::fbx {

namespace fbx_convert_cpp {

// Pi / 180: 90 degrees become about 1.5708 radians.
constexpr f32 kDegreesToRadians = 0.017453292f;

// X applied first, then Y, then Z.
glm::quat euler_degrees(const glm::vec3& angles) {
  // The rightmost quaternion acts first. With angles (90, 0, 90) the Y axis is turned to Z by the
  // X rotation, and the Z rotation then leaves it there.
  const glm::vec3 r = angles * kDegreesToRadians;
  return glm::angleAxis(r.z, glm::vec3(0, 0, 1)) * glm::angleAxis(r.y, glm::vec3(0, 1, 0)) *
         glm::angleAxis(r.x, glm::vec3(1, 0, 0));
}

// The model's rest pose relative to its parent. The geometric translation, rotation and scale are
// left out, because mesh conversion bakes them into the vertices and children must not inherit
// them.
Transform model_transform(const FbxModel& model) {
  Transform transform;
  transform.set_position(model.translation);
  transform.set_rotation(euler_degrees(model.rotation));
  transform.set_scale(model.scale);
  transform.set_pre_rotation(euler_degrees(model.pre_rotation));
  transform.set_post_rotation(euler_degrees(model.post_rotation));
  transform.set_rotation_offset(model.rotation_offset);
  transform.set_rotation_pivot(model.rotation_pivot);
  transform.set_scaling_offset(model.scaling_offset);
  transform.set_scaling_pivot(model.scaling_pivot);
  return transform;
}

// ---- Materials ----------------------------------------------------------------------------------

struct TextureSlot {
  std::string_view shader_texture;
  // Slots with fewer than five fragments leave the remaining views empty.
  std::array<std::string_view, 5> fragments;
};

// The first slot whose fragment the connection's property name contains wins.
constexpr TextureSlot kTextureSlots[] = {
    {"aoTexture", {"AmbientColor", "ambient_color"}},
    {"diffuseTexture", {"DiffuseColor", "diffuse_color", "base_color_map", "texmap_diffuse"}},
    {"metallicTexture",
     {"MetalnessMap", "metalness_map", "ReflectionFactor", "texmap_reflection", "texmap_metalness"}},
    {"roughnessTexture",
     {"RoughnessMap", "roughness_map", "Shininess", "ShininessExponent", "texmap_roughness"}},
    {"normalTexture", {"Bump", "bump_map", "NormalMap", "normal_map", "texmap_bump"}},
    {"heightTexture", {"DisplacementColor", "displacement_map"}},
    {"emissionTexture", {"EmissiveColor", "emit_color_map"}},
};

// Matching is case-sensitive and by substring, so a prefixed name such as "maps|base_color_map"
// still gives "diffuseTexture". A name that fits two slots goes to the one listed earlier.
std::optional<std::string_view> shader_texture_for(std::string_view property) {
  for (const TextureSlot& slot : kTextureSlots) {
    for (const std::string_view fragment : slot.fragments) {
      // The empty check is needed because an empty fragment is found in every string, which would
      // make the first slot win for any property.
      if (!fragment.empty() && property.find(fragment) != std::string_view::npos) return slot.shader_texture;
    }
  }
  return std::nullopt;
}

// ---- Animation ----------------------------------------------------------------------------------

// Before the first key whose location is not less than the new one's.
void insert_key(std::vector<CurveKey>& keys, CurveKey key) {
  // Keeps the keys sorted by location whatever order they arrive in. A key at 1 added to keys at
  // 0, 1, 2 goes to place 1, ahead of the one already there.
  const auto at =
      std::find_if(keys.begin(), keys.end(), [&](const CurveKey& k) { return !(k.location < key.location); });
  keys.insert(at, std::move(key));
}

// Position, rotation and scale tracks of a model with curve nodes, every axis filled: channels the
// file does not animate hold the model's rest value. Gives the last key location met.
f32 add_model_tracks(const FbxScene& scene, const FbxModel& model, Handle<Node> node,
                     NodeAnimation& animation) {
  // Indexed translation, rotation, scale, like the arrays below. When several curve nodes have the
  // same type, the last one is used.
  const FbxAnimationCurveNode* sources[3] = {nullptr, nullptr, nullptr};
  for (const ComponentHandle handle : model.animation_curve_nodes) {
    const auto curve_node = scene.get<FbxAnimationCurveNode>(handle);
    if (!curve_node) continue;
    switch ((*curve_node)->actual_type) {
      case FbxAnimationCurveNodeType::Translation:
        sources[0] = *curve_node;
        break;
      case FbxAnimationCurveNodeType::Rotation:
        sources[1] = *curve_node;
        break;
      case FbxAnimationCurveNodeType::Scale:
        sources[2] = *curve_node;
        break;
      case FbxAnimationCurveNodeType::Unknown:
        break;
    }
  }
  // Rotation tracks hold Euler angles in radians, so the rest value is converted here just as the
  // keys are further down.
  const glm::vec3 rest[3] = {model.translation, model.rotation * kDegreesToRadians, model.scale};
  const TrackValueKind kinds[3] = {TrackValueKind::Vector3, TrackValueKind::UnitQuaternionEuler,
                                   TrackValueKind::Vector3};
  const ValueBinding bindings[3] = {ValueBinding::position(), ValueBinding::rotation(),
                                    ValueBinding::scale()};
  constexpr std::string_view kChannels[3] = {"d|X", "d|Y", "d|Z"};

  // Rest keys sit at 0, so a model held entirely at rest gives 0.
  f32 end = 0.0f;
  for (usize t = 0; t < 3; ++t) {
    std::vector<CurveKey> keys[3];
    // A single constant key holds the axis at its rest value.
    const auto add_rest = [&](usize axis) {
      insert_key(keys[axis],
                 CurveKey(0.0f, rest[t][static_cast<glm::length_t>(axis)], CurveKeyKind::constant()));
    };
    if (sources[t] == nullptr) {
      for (usize axis = 0; axis < 3; ++axis) add_rest(axis);
    } else {
      for (usize axis = 0; axis < 3; ++axis) {
        // A curve node may animate only some axes: with just "d|Y" present, X and Z get their rest
        // keys here and Y its keys below.
        if (!sources[t]->curves.contains(std::string(kChannels[axis]))) add_rest(axis);
      }
      for (const auto& [name, handle] : sources[t]->curves) {
        const auto channel = std::find(std::begin(kChannels), std::end(kChannels), name);
        // Curves under other names have no axis to go to.
        if (channel == std::end(kChannels)) continue;
        const usize axis = static_cast<usize>(channel - std::begin(kChannels));
        const auto curve = scene.get<FbxAnimationCurve>(handle);
        if (!curve) continue;
        if ((*curve)->keys.empty()) {
          add_rest(axis);
          continue;
        }
        for (const FbxTimeValuePair& key : (*curve)->keys) {
          // Only the rotation track, t == 1, is in degrees: a key of 180 is stored as about
          // 3.1416.
          const f32 value = t == 1 ? key.value * kDegreesToRadians : key.value;
          insert_key(keys[axis], CurveKey(key.time, value, CurveKeyKind::linear()));
        }
      }
    }
    TrackDataContainer frames(kinds[t]);
    for (usize axis = 0; axis < 3; ++axis) {
      // The last key has the greatest location because `insert_key` keeps them sorted. It must be
      // read before the keys are moved into the curve, and `back` needs at least one key.
      if (!keys[axis].empty()) end = std::max(end, keys[axis].back().location);
      frames.set_curve(axis, Curve(std::move(keys[axis])));
    }
    // Position, rotation and scale are added together even if only one of them is animated.
    animation.add_track_with_binding(TrackBinding<Handle<Node>>(node), Track(std::move(frames), bindings[t]));
  }
  return end;
}

// ---- Bones --------------------------------------------------------------------------------------

// The surface's weights moved from FBX bone models to their nodes, its bone list, and each
// vertex's bone weights and indices into that list.
std::expected<void, FbxError> bind_bones(Surface& surface,
                                         const std::unordered_map<ComponentHandle, Handle<Node>>& nodes) {
  // Bones in the order the weights first name them; a bone's place here is the index written into
  // the vertices.
  std::vector<Handle<Node>> bones;
  for (VertexWeightSet& set : surface.vertex_weights) {
    for (usize k = 0; k < set.count; ++k) {
      // On entry an effector holds the handle of an FBX model, on exit that of a node. A surface
      // must therefore pass through here only once, as a second pass would look node handles up as
      // component handles.
      const auto node = nodes.find(ComponentHandle(set.weights[k].effector));
      if (node == nodes.end()) return std::unexpected(FbxError(FbxError::Kind::UnableToRemapModelToNode));
      set.weights[k].effector = node->second;
      if (std::find(bones.begin(), bones.end(), node->second) == bones.end()) bones.push_back(node->second);
    }
  }
  // Bone indices are bytes.
  if (bones.size() > 256) {
    // Exactly 256 bones still fit, as indices 0 to 255; index 256 would wrap to 0 in the cast to a
    // byte below.
    return std::unexpected(
        FbxError::custom(fmt::format("a surface is bound to {} bones, more than 256", bones.size())));
  }
  const std::vector<VertexWeightSet>& sets = surface.vertex_weights;
  {
    auto data = surface.data.get().data_ref();
    VertexBuffer& vertices = data->vertex_buffer;
    const auto& index_attribute = vertices.attribute(VertexAttributeUsage::BoneIndices);
    // The vertex buffer is written only when there is one weight set a vertex and the layout has
    // both bone attributes. Otherwise it stays as it is, and the surface still gets its bone list.
    if (vertices.vertex_count == sets.size() && index_attribute &&
        vertices.attribute(VertexAttributeUsage::BoneWeight)) {
      for (u32 v = 0; v < vertices.vertex_count; ++v) {
        // Places past the set's count keep weight 0 and index 0. Influences 0.75 from bone 2 and
        // 0.25 from bone 0 give weights {0.75, 0.25, 0, 0} and indices {2, 0, 0, 0}.
        f32 weights[4] = {0, 0, 0, 0};
        u8 indices[4] = {0, 0, 0, 0};
        for (usize k = 0; k < sets[v].count; ++k) {
          weights[k] = sets[v].weights[k].value;
          const Handle<Node> effector(sets[v].weights[k].effector);
          // The effectors are node handles by now, so they compare directly with the bone list.
          const auto bone = std::find(bones.begin(), bones.end(), effector);
          if (bone == bones.end()) return std::unexpected(FbxError(FbxError::Kind::UnableToFindBone));
          indices[k] = static_cast<u8>(bone - bones.begin());
        }
        (void)vertices.write_f32s(v, VertexAttributeUsage::BoneWeight, weights);
        // Indices are copied as raw bytes to their place inside the vertex: with 64-byte vertices
        // and offset 60, those of vertex 2 start at byte 2 * 64 + 60 = 188.
        std::memcpy(vertices.data.data() + usize(v) * vertices.vertex_size + index_attribute->offset, indices,
                    4);
      }
      // The index bytes were written straight into the buffer's storage, so the change is counted
      // by hand, once for the whole loop.
      ++vertices.modifications_counter;
    }
  }
  // Moved last, since the loop above still searches the list.
  surface.bones = InheritableVariable<std::vector<Handle<Node>>>(std::move(bones));
  return {};
}

// The light node of an FBX light: colour, intensity 1 and a faint scatter for every kind.
Handle<Node> build_light(BaseBuilder base, const FbxLight& light, Graph& graph) {
  BaseLightBuilder base_light = BaseLightBuilder(std::move(base))
                                    .with_color(Color::opaque(light.color.r, light.color.g, light.color.b))
                                    .with_intensity(1.0f)
                                    .with_scatter_factor(glm::vec3(0.03f))
                                    .with_scatter_enabled(true);
  switch (light.light_type) {
    case FbxLightType::Directional:
      return DirectionalLightBuilder(std::move(base_light)).build(graph);
    case FbxLightType::Spot:
      return SpotLightBuilder(std::move(base_light))
          .with_hotspot_cone_angle(light.hotspot_cone_angle)
          .with_falloff_angle_delta(light.falloff_cone_angle_delta)
          .with_distance(light.radius)
          .with_shadow_bias(0.00005f)
          .with_cookie_texture(std::nullopt)
          .build(graph);
    // Any kind other than directional and spot becomes a point light.
    default:
      return PointLightBuilder(std::move(base_light))
          .with_radius(light.radius)
          .with_shadow_bias(0.025f)
          .build(graph);
  }
}

}  // namespace fbx_convert_cpp

// Gives every FBX material an entry, even when none of its textures can be used. The scene is held
// by reference across suspensions, so it must outlive the task and keep its components unchanged;
// the other arguments live in the coroutine itself.
Task<MaterialMap> create_materials(const FbxScene& scene, ResourceManager resource_manager,
                                   std::filesystem::path model_path, ModelImportOptions options) {
  using namespace fbx_convert_cpp;
  const SharedResourceIo io = resource_manager.state()->resource_io;
  const bool use_path =
      std::holds_alternative<MaterialSearchOptions::UsePathDirectly>(options.material_search_options.kind);
  MaterialMap materials;
  for (const auto& [handle, component] : scene.components.iter_with_handles()) {
    const FbxMaterial* source = component.as<FbxMaterial>();
    if (source == nullptr) continue;
    Material material = Material::from_shader(standard_shader().resource);
    material.set_property("diffuseColor", source->diffuse_color);
    for (const auto& [property, texture_handle] : source->textures) {
      const auto texture = scene.get<FbxTexture>(texture_handle);
      if (!texture) continue;
      const std::filesystem::path path = get_root_file_path(**texture, scene.components);
      const std::filesystem::path file_name = path.filename();
      // A path such as "textures/" has no file name, and "." or ".." names a directory; neither
      // can be searched for.
      if (file_name.empty() || file_name == "." || file_name == "..") continue;
      const std::optional<std::string_view> slot = shader_texture_for(property);

      std::optional<Resource<Texture>> resource;
      // Content embedded in the file takes precedence over a search on disk. It is decoded for
      // each use, so two materials sharing an embedded texture get separate resources.
      if (!(*texture)->content.empty()) {
        auto decoded = Texture::load_from_memory((*texture)->content, TextureImportOptions{});
        if (!decoded) {
          Log::warn(fmt::format("Unable to decode the embedded texture {} of 3D model {}: {}",
                                resource_path::quoted(file_name), resource_path::quoted(model_path),
                                decoded.error().to_string()));
          // Only this texture is given up; the material keeps its colour and its other textures.
          continue;
        }
        resource = Resource<Texture>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(*decoded));
      } else {
        // With the direct-path option the whole path is searched for, otherwise the file name
        // alone: "art/wood.png" becomes "wood.png".
        auto found = co_await gltf::search_for_path(use_path ? path : file_name,
                                                    options.material_search_options, model_path, io);
        if (!found) {
          Log::warn(fmt::format("Unable to find a texture {} for 3D model {} using {} option!",
                                resource_path::quoted(file_name), resource_path::quoted(model_path),
                                ReflectRef::of(options).debug()));
          continue;
        }
        resource = resource_manager.request<Texture>(*found);
      }
      // The slot is tested only here, so a texture whose property matches no slot is still decoded
      // or requested, and then left unbound.
      if (slot) material.bind(*slot, MaterialTextureBinding{std::move(resource)});
    }
    // Keyed by the FBX material's handle, by which mesh conversion finds the material of each
    // surface.
    materials.emplace(
        handle, Resource<Material>::new_ok(Uuid::new_v4(), ResourceKind::Embedded, std::move(material)));
  }
  co_return materials;
}

// The FBX scene is taken by value and lives as long as the coroutine, which the references handed
// to `create_materials` and the model pointers rely on. `scene` is a reference and must outlive
// the task. Nodes built before an error stay in the graph.
Task<std::expected<void, FbxError>> convert(FbxScene fbx_scene, ResourceManager resource_manager,
                                            Scene& scene, std::filesystem::path model_path,
                                            ModelImportOptions options, TaskPool* pool) {
  using namespace fbx_convert_cpp;
  NodeAnimation animation;
  animation.set_name("Animation");
  f32 animation_end = 0.0f;

  const MaterialMap materials = co_await create_materials(fbx_scene, resource_manager, model_path, options);

  Graph& graph = scene.graph;
  // `converted` keeps the models in component order for the linking pass, while `nodes` answers
  // lookups by handle.
  std::vector<std::pair<ComponentHandle, Handle<Node>>> converted;
  std::unordered_map<ComponentHandle, Handle<Node>> nodes;
  std::vector<Handle<Node>> meshes;
  for (const auto& [handle, component] : fbx_scene.components.iter_with_handles()) {
    const FbxModel* model = component.as<FbxModel>();
    if (model == nullptr) continue;
    BaseBuilder base = BaseBuilder()
                           .with_name(model->name)
                           .with_local_transform(model_transform(*model))
                           .with_inv_bind_pose_transform(model->inv_bind_transform);
    Handle<Node> node;
    // Geometry comes first: a model with both geometry and a light becomes a mesh and its light is
    // not built.
    if (!model->geoms.empty()) {
      auto mesh = convert_mesh(std::move(base), fbx_scene, *model, graph, materials, pool);
      if (!mesh) co_return std::unexpected(std::move(mesh).error());
      node = *mesh;
      meshes.push_back(node);
    } else if (model->light.is_some()) {
      const auto light = fbx_scene.get<FbxLight>(model->light);
      if (!light) co_return std::unexpected(FbxError(FbxError::Kind::UnexpectedType));
      node = build_light(std::move(base), **light, graph);
    } else {
      // A model with neither still needs a node, since it may be a parent, a bone or the target of
      // a track.
      node = PivotBuilder(std::move(base)).build(graph);
    }
    if (!model->animation_curve_nodes.empty()) {
      // Tracks are bound to the node handle, so the node has to be built first. All models share
      // one animation, whose length is the latest key of any of them.
      animation_end = std::max(animation_end, add_model_tracks(fbx_scene, *model, node, animation));
    }
    converted.emplace_back(handle, node);
    nodes.emplace(handle, node);
  }

  if (!animation.track_bindings.empty()) {
    // Set before the animation is moved into the container. Models whose last keys are at 2 and
    // 3.5 give the slice 0 to 3.5.
    animation.set_time_slice({0.0f, animation_end});
    NodeAnimationContainer container;
    container.add(std::move(animation));
    (void)AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
        .with_animations(std::move(container))
        .build(graph);
  }

  for (const auto& [handle, node] : converted) {
    const FbxModel* model = fbx_scene.components.borrow(handle).as<FbxModel>();
    for (const ComponentHandle child : model->children) {
      const auto child_node = nodes.find(child);
      // Children that are not models, and so have no node, are passed over.
      if (child_node == nodes.end()) continue;
      // Models parented in a ring: the link that would close it is refused and the rest kept.
      if (auto linked = graph.link_nodes(child_node->second, node); !linked) {
        Log::warn(fmt::format("FBX: the model {} is its own ancestor, it stays where it is: {}",
                              fbx_scene.components.borrow(child).as<FbxModel>()->name,
                              linked.error().to_string()));
      }
    }
  }
  // Global values derive from the parents', so this must follow the linking; computed earlier,
  // they would miss the new ancestors.
  graph.update_hierarchical_data_for_descendants(graph.root());

  for (const Handle<Node> handle : meshes) {
    auto* mesh = graph.try_get_as_mut<Mesh>(handle);
    if (mesh == nullptr) continue;
    for (Surface& surface : mesh->surfaces.get_value_mut_silent()) {
      // Surfaces of geometry without deformers carry no weights and need no bones.
      if (surface.vertex_weights.empty()) continue;
      if (auto bound = bind_bones(surface, nodes); !bound)
        co_return std::unexpected(std::move(bound).error());
    }
  }
  co_return std::expected<void, FbxError>();
}

}  // namespace torvu::fbx
