// Character materials at spawn and the per-update team tint.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "game/character/character_assets.hpp"
#include "game/character/character_instance.hpp"
#include "game/character/character_render.hpp"
#include "game/mesh_fixups.hpp"
#include "game/scene_util.hpp"
#include "torvu-core/log.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace varlen::game {

namespace character_render_detail {

std::string color_debug(torvu::Color c) {
  return fmt::format("Color {{ r: {}, g: {}, b: {}, a: {} }}", c.r, c.g, c.b, c.a);
}

// Each call makes a new texture under a fresh id, so a caller with several surfaces should make it
// once and pass it on. `what` serves as the panic message.
torvu::Resource<torvu::Texture> one_pixel(std::array<torvu::u8, 4> rgba, std::string_view what) {
  auto texture = torvu::texture_resource::from_bytes(torvu::Uuid::new_v4(), torvu::TextureKind{torvu::TextureKind::Rectangle{1, 1}},
                                   torvu::TexturePixelKind::RGBA8, std::vector<torvu::u8>(rgba.begin(), rgba.end()));
  if (!texture) torvu::panic(what);
  return *texture;
}

// Depth first from `root`, a node's last child first, skipping `skip` subtrees.
template <class F>
void for_each_character_mesh(torvu::Graph& graph, NodeHandle root, std::initializer_list<NodeHandle> skip, F&& f) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    // An empty handle in `skip` matches nothing, so callers may pass slots that are not filled,
    // such as a character without a weapon. A match drops the node before its children are pushed,
    // and so its whole subtree.
    if (handle.is_some() && std::find(skip.begin(), skip.end(), handle) != skip.end()) continue;
    auto node = graph.try_get_node_mut(handle);
    if (!node) continue;
    // The children are pushed before `f` sees the mesh, and nodes that are not meshes are still
    // walked through to reach the meshes below them.
    for (const NodeHandle child : (**node)->base().children()) stack.push_back(child);
    if (auto* mesh = (*node)->cast<torvu::Mesh>()) f(*mesh);
  }
}

// A new material of the standard shader in the flat colour `tint`, with `normal` as its normal map.
torvu::MaterialResource tinted_material(torvu::Color tint, const torvu::Resource<torvu::Texture>& white,
                                        const torvu::Resource<torvu::Texture>& normal) {
  // Each call yields a separate material, so writing a colour into one leaves the others alone.
  // The colour goes under the same group and name that diffuse_colour reads and update_team_tint
  // rewrites; the three must agree.
  torvu::Material fresh = torvu::Material::from_shader(torvu::standard_shader().resource);
  fresh.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup)
      .set_property("diffuseColor", torvu::MaterialProperty(tint));
  fresh.bind("diffuseTexture", torvu::MaterialResourceBinding(white));
  fresh.bind("normalTexture", torvu::MaterialResourceBinding(normal));
  return torvu::UntypedResource::new_embedded(std::make_unique<torvu::Material>(std::move(fresh)));
}

// The diffuse colour of a surface's material, when it has one.
std::optional<torvu::Color> diffuse_colour(const torvu::Surface& surface) {
  // The guard stays locked while the material is read, and the colour is returned as a copy that
  // outlives the lock.
  auto guard = surface.material.get().lock();
  const auto* ok = guard->state.as_ok();
  // The type id is checked first because the static_cast below has no check of its own. A resource
  // that is not loaded or is of another type gives no colour.
  if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) return std::nullopt;
  const auto& material = static_cast<const torvu::Material&>(ok->data.get());
  const auto group = material.bindings().find(torvu::ImmutableString(torvu::kMaterialPropertiesGroup));
  if (group == material.bindings().end()) return std::nullopt;
  const torvu::MaterialPropertyGroup* properties = group->second.as_property_group();
  const torvu::MaterialProperty* p = properties ? properties->property("diffuseColor") : nullptr;
  const torvu::Color* c = p ? p->as<torvu::Color>() : nullptr;
  return c ? std::optional(*c) : std::nullopt;
}

// One surface with bones is enough; the mesh's other surfaces may have none.
bool skinned(const torvu::Mesh& mesh) {
  return std::ranges::any_of(mesh.surfaces.get(), [](const torvu::Surface& s) { return !s.bones.get().empty(); });
}

// The skinned meshes under `root` but `skip`.
std::vector<NodeHandle> skinned_meshes(const torvu::Graph& graph, NodeHandle root, NodeHandle skip) {
  std::vector<NodeHandle> out;
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    auto node = graph.try_get_node(handle);
    // A skipped node's children are not visited either. draw_body relies on this to keep the far
    // body, itself a skinned mesh under the root, out of the full body's list.
    if (!node || handle == skip) continue;
    for (const NodeHandle child : (**node)->base().children()) stack.push_back(child);
    if (const auto* mesh = graph.try_get_as<torvu::Mesh>(handle); mesh != nullptr && skinned(*mesh))
      out.push_back(handle);
  }
  return out;
}

// The skinned surfaces of the coarse model `far` bound to the character's own bones (by name)
// and drawn with `material`; none when a bone is missing.
std::vector<torvu::Surface> coarse_surfaces(const torvu::Graph& graph, NodeHandle root, const torvu::Model& far,
                                            const torvu::MaterialResource& material) {
  const torvu::Graph& source = far.scene.graph;
  std::vector<torvu::Surface> surfaces;
  // The mesh pointer below is used without a null check because skinned_meshes lists just those
  // handles that resolved to a mesh.
  for (const NodeHandle handle : skinned_meshes(source, source.root(), NodeHandle()))
    for (const torvu::Surface& surface : source.try_get_as<torvu::Mesh>(handle)->surfaces.get()) {
      std::vector<NodeHandle> bones;
      for (const NodeHandle bone : surface.bones.get()) {
        auto named = source.try_get_node(bone);
        const auto own = named ? find_bone(graph, root, (**named)->base().name().as_str()) : std::nullopt;
        // One unmatched bone discards the surfaces gathered so far as well, so the caller gets a
        // complete body or an empty list, never a partial one.
        if (!own) return {};
        // The source order is kept: bone i of the new surface is the character's bone with the
        // name of bone i in the coarse model.
        bones.push_back(*own);
      }
      surfaces.push_back(
          torvu::SurfaceBuilder(surface.data.get()).with_material(material).with_bones(std::move(bones)).build());
    }
  return surfaces;
}

// The far model's surfaces (coarse_surfaces) as a mesh under the character's root; none when a
// bone is missing.
NodeHandle make_far_body(torvu::Graph& graph, NodeHandle root, const torvu::Model& far, torvu::MaterialResource material,
                         bool cast_shadows) {
  std::vector<torvu::Surface> surfaces = coarse_surfaces(graph, root, far, material);
  // This also covers a coarse model without skinned surfaces. Nothing has been added to the graph
  // yet, so there is nothing to undo.
  if (surfaces.empty()) return NodeHandle();
  const NodeHandle mesh = torvu::MeshBuilder(torvu::BaseBuilder().with_name("FarBody").with_cast_shadows(cast_shadows))
                              .with_surfaces(std::move(surfaces))
                              .with_render_path(torvu::RenderPath::Deferred)
                              .build(graph);
  (void)graph.link_nodes(mesh, root);
  // As at spawn: tangents the import could not find (on the tubes' caps) would spoil the shading.
  sanitize_tangents_in_subtree(graph, mesh);
  return mesh;
}

}  // namespace character_render_detail

using namespace character_render_detail;

// Replaces the material of every surface found under `root`, keeping just the old normal map. Both
// one-pixel textures are made once and shared, while each surface gets its own material, so
// characters can later be tinted separately.
void apply_character_materials(torvu::Graph& graph, NodeHandle root, bool is_red_team) {
  const torvu::Color tint = is_red_team ? kRedTeamTint : kBlueTeamTint;
  const auto white = one_pixel({255, 255, 255, 255}, "1x1 RGBA8 white");
  const auto flat_normal = one_pixel({128, 128, 255, 255}, "1x1 RGBA8 flat normal");
  usize mesh_index = 0;
  // The skip list is empty, so whatever hangs under `root` at the time of the call is retinted,
  // unlike in update_team_tint, which leaves out the weapon and the back bomb.
  for_each_character_mesh(graph, root, {}, [&](torvu::Mesh& mesh) {
    mesh.render_path.replace_and_mark(torvu::RenderPath::Deferred);
    mesh.base.set_cast_shadows(true);
    std::vector<torvu::Surface>& surfaces = mesh.surfaces_mut();
    torvu::Log::info(fmt::format("[char-tint] mesh[{}]='{}' render_path=Deferred cast_shadows=true surfaces={}",
                                 mesh_index, mesh.base.name_str(), surfaces.size()));
    ++mesh_index;
    for (usize s = 0; s < surfaces.size(); ++s) {
      torvu::Surface& surface = surfaces[s];
      // Declared outside the block below so that the normal map outlives the lock. The block's end
      // releases the old material before the surface's handle to it is replaced.
      std::optional<torvu::Resource<torvu::Texture>> normal;
      {
        const torvu::UntypedResource& handle = surface.material.get();
        auto guard = handle.lock();
        const auto* ok = guard->state.as_ok();
        if (ok != nullptr && ok->data.get().type_uuid() == torvu::Material::kTypeUuid) {
          const auto& old = static_cast<const torvu::Material&>(ok->data.get());
          const bool has_diffuse = old.texture("diffuseTexture").has_value();
          normal = old.texture("normalTexture");
          std::optional<torvu::MaterialProperty> colour;
          const auto group = old.bindings().find(torvu::ImmutableString(torvu::kMaterialPropertiesGroup));
          if (group != old.bindings().end())
            if (const torvu::MaterialPropertyGroup* properties = group->second.as_property_group())
              if (const torvu::MaterialProperty* p = properties->property("diffuseColor")) colour = *p;
          const torvu::Color* c = colour ? colour->as<torvu::Color>() : nullptr;
          torvu::Log::info(fmt::format("[char-tint] surf[{}] src: diffuseTex={} normalTex={} diffuseColor={}", s,
                                       has_diffuse, normal.has_value(),
                                       c ? "Some(Color(" + color_debug(*c) + "))" : std::string("None")));
        } else {
          torvu::Log::warn(fmt::format("[char-tint] surf[{}] src material data is None", s));
        }
      }
      torvu::Log::info(fmt::format(
          "[char-tint] surf[{}] new Material::standard bound: diffuseColor={} diffuseTex=1x1_white normalTex={}", s,
          color_debug(tint), normal ? "preserved_src" : "1x1_flat_fallback"));
      surface.material.replace_and_mark(tinted_material(tint, white, normal ? *normal : flat_normal));
    }
  });
}

// Mixes the team colour with its grey value by `saturation`, then darkens it under a low ceiling.
// For a base of (200, 100, 60) the grey is about 125: saturation 0 makes all three channels 125,
// saturation 1 keeps them. With saturation 1, brightness 1 and openness 0 the factor is 0.55, and
// the 200 becomes 110.
torvu::Color character_tint(bool is_red_team, f32 openness, f32 saturation, f32 brightness) {
  const torvu::Color base = is_red_team ? kRedTeamTint : kBlueTeamTint;
  const f32 r = base.r / 255.0f, g = base.g / 255.0f, b = base.b / 255.0f;
  const f32 luma = 0.299f * r + 0.587f * g + 0.114f * b;
  // With openness between 0 and 1 the factor runs from 0.55 to 1 times `brightness`, so a closed
  // ceiling dims the body but does not blacken it.
  const f32 factor = brightness * (0.55f + 0.45f * openness);
  const auto channel = [&](f32 c) {
    // A saturation above 1 can push a channel below zero, and a high brightness can push it above
    // one. Clamping keeps the conversion to an 8-bit value in range.
    const f32 v = std::clamp(std::max(0.0f, factor * (luma + saturation * (c - luma))), 0.0f, 1.0f);
    return static_cast<torvu::u8>(std::clamp(std::round(v * 255.0f), 0.0f, 255.0f));
  };
  return torvu::Color{channel(r), channel(g), channel(b), 255};
}

// Hands out one shared material per exact colour, found by a linear search. Callers must not write
// a colour into it, since other bodies may be wearing it and the list would still file it under
// the old colour.
torvu::UntypedResource FarBodyMaterials::of(torvu::Color colour) {
  for (const auto& [c, material] : materials_)
    if (c == colour) return material;
  // Emptying the list bounds its size. A colour asked for again then gets a new material with
  // another identity, so a body wearing the old one is switched over at its next tint. Clearing
  // comes before the insertion, so that back() below is the new entry.
  if (materials_.size() >= 64) materials_.clear();
  materials_.emplace_back(colour, tinted_material(colour, one_pixel({255, 255, 255, 255}, "1x1 RGBA8 white"),
                                                  one_pixel({128, 128, 255, 255}, "1x1 RGBA8 flat normal")));
  return materials_.back().second;
}

// Works in two ways. A body drawn far, when a shared list is given, has its surfaces pointed at a
// material from that list; otherwise the colour is written into the materials the character's
// meshes already have.
void CharacterInstance::update_team_tint(torvu::Graph& graph, glm::vec3 position, f32 saturation,
                                         f32 brightness, FarBodyMaterials* far_materials) {
  // The ray is cast on the first call and then again once the character has moved at least
  // kCeilingProbeStep from the last probed place. In between, the stored openness is used, so a
  // ceiling that changes above a standing character goes unnoticed.
  if (!ceiling_probed_at || glm::distance(*ceiling_probed_at, position) >= kCeilingProbeStep) {
    const auto hit = raycast_scene_and_get_hit_details(graph, position + glm::vec3(0.0f, 1.7f, 0.0f),
                                                       glm::vec3(0.0f, 1.0f, 0.0f), 20.0f);
    // Multiplying by 0.125 makes a ceiling 8 units above the ray's start fully open: a hit at 4
    // gives 0.5, a hit at 12 is clamped to 1, and a miss within the ray's 20 units also gives 1.
    openness = hit ? std::clamp(hit->distance * 0.125f, 0.0f, 1.0f) : 1.0f;
    ceiling_probed_at = position;
  }
  // Openness is rounded to eighths here, so 0.55 becomes 0.5. That leaves nine steps per team, or
  // at most 18 colours for one pair of saturation and brightness, which fits in the shared list's
  // 64 and lets bodies share materials.
  if (far_materials != nullptr && drawn_far(body_drawing)) {
    const torvu::UntypedResource material =
        far_materials->of(character_tint(is_red_team, std::round(openness * 8.0f) / 8.0f, saturation, brightness));
    // Compares identities, not colours: a surface is stale when it wears any material other than
    // the one just fetched.
    const auto stale = [&](const torvu::Surface& surface) {
      return surface.material.get().identity() != material.identity();
    };
    // Taken for writing only when the colour moved: that marks the mesh's box for recomputing.
    if (auto* mesh = graph.try_get_as_mut<torvu::Mesh>(far_body); mesh && std::ranges::any_of(mesh->surfaces.get(), stale))
      for (torvu::Surface& surface : mesh->surfaces_mut())
        if (stale(surface)) surface.material.replace_and_mark(material);
    // The hidden full body is not tinted on this path. It catches up on the first call after the
    // body is drawn whole again.
    return;
  }
  // Openness is used unrounded here, as these materials are not looked up by colour.
  const torvu::MaterialProperty colour(character_tint(is_red_team, openness, saturation, brightness));
  // The far body casting a shadow has the shared shadow material; drawn, it has the body's own
  // (or a shared one, never written).
  const NodeHandle shadow_caster =
      body_drawing == BodyDrawing::WholeWithFarShadow || far_materials != nullptr ? far_body : NodeHandle();
  // The colour is written into the materials; the surfaces, and so the mesh's box, stay as they are.
  for_each_character_mesh(graph, root, {weapon, back_bomb, shadow_caster}, [&](torvu::Mesh& mesh) {
    for (const torvu::Surface& surface : mesh.surfaces.get()) {
      const torvu::UntypedResource& handle = surface.material.get();
      // The material is changed in place under its lock, so every surface that shares it changes
      // too. That is why meshes with shared materials are kept out of this walk.
      auto guard = handle.lock();
      auto* ok = guard->state.as_ok();
      if (ok == nullptr || ok->data.get().type_uuid() != torvu::Material::kTypeUuid) continue;
      auto& material = static_cast<torvu::Material&>(ok->data.get());
      // Written only when it changes: the tint is taken on every frame.
      torvu::MaterialPropertyGroup& group = material.try_get_or_insert_property_group(torvu::kMaterialPropertiesGroup);
      // A missing property counts as a change, so a material without a diffuse colour gets one.
      if (const torvu::MaterialProperty* now = group.property("diffuseColor"); now == nullptr || !(*now == colour))
        group.set_property("diffuseColor", colour);
    }
  });
}

// Settles which drawing the assets allow, builds the far body when it is first needed, then sets
// visibility, shadows, detail level and material for both bodies. `body_drawing` is stored at the
// very end, so a call that gives up early leaves it unchanged and the next call tries again.
void CharacterInstance::draw_body(torvu::Graph& graph, const CharacterAssets& assets, BodyDrawing drawing) {
  // Without a far model, a far shadow falls back to the whole body casting its own, and the far
  // drawings fall back to the whole body with no shadow.
  if (!assets.far_body) {
    if (drawing == BodyDrawing::WholeWithFarShadow) drawing = BodyDrawing::Whole;
    if (drawn_far(drawing)) drawing = BodyDrawing::WholeWithoutShadow;
  }
  // Must follow the fallback above: a Tiny request with neither model has already become
  // WholeWithoutShadow and is not turned into Far here.
  if (drawing == BodyDrawing::Tiny && !assets.tiny_body) drawing = BodyDrawing::Far;
  // The comparison uses the drawing after fallbacks, so repeating a request the assets cannot meet
  // costs nothing once its substitute is in place.
  if (drawing == body_drawing || !graph.try_get_node(root)) return;
  const std::vector<NodeHandle> full = skinned_meshes(graph, root, far_body);
  const auto* body = full.empty() ? nullptr : graph.try_get_as<torvu::Mesh>(full.front());
  if (body == nullptr || body->surfaces.get().empty()) return;
  const bool far_drawn = drawing == BodyDrawing::WholeWithFarShadow || drawn_far(drawing);
  if (far_drawn && !graph.try_get_node(far_body)) {
    // A material of its own in the body's present colour (the team tint reaches it from then on):
    // drawn with the material of the hidden full body it is not seen.
    const torvu::Color colour = diffuse_colour(body->surfaces.get().front())
                                    .value_or(is_red_team ? kRedTeamTint : kBlueTeamTint);
    far_body = make_far_body(graph, root, *assets.far_body->data_ref(),
                             tinted_material(colour, one_pixel({255, 255, 255, 255}, "1x1 RGBA8 white"),
                                             one_pixel({128, 128, 255, 255}, "1x1 RGBA8 flat normal")),
                             false);
    // Returning before any visibility is touched keeps the full body on screen when the far one
    // cannot be built.
    if (far_body.is_none()) return;
    far_is_tiny = false;
  }
  for (const NodeHandle mesh : full) {
    torvu::Base& base = graph[mesh].base_mut();
    base.set_visibility(!drawn_far(drawing));
    // The full body casts a shadow in just this one drawing. With WholeWithFarShadow the far body
    // casts it instead, and a second caster would double the work.
    base.set_cast_shadows(drawing == BodyDrawing::Whole);
  }
  // The far body may never have been built, for instance when going from Whole to
  // WholeWithoutShadow; the lookup then fails and this part is skipped.
  if (auto* mesh = graph.try_get_as_mut<torvu::Mesh>(far_body)) {
    // The level's surfaces in the material the far body has now; a level that cannot be bound
    // leaves the other in place.
    if (const bool tiny = drawing == BodyDrawing::Tiny; far_drawn && tiny != far_is_tiny) {
      // The lock is held while the level is read: a hot reload may replace its data meanwhile.
      const auto level = tiny ? assets.tiny_body->data_ref() : assets.far_body->data_ref();
      // Held by a handle of its own because the surface it is read from is about to be replaced.
      // It may be the shadow material at this point; the restoring branch below then puts the kept
      // one onto the new surfaces.
      const torvu::MaterialResource material = mesh->surfaces.get().front().material.get();
      if (std::vector<torvu::Surface> surfaces = coarse_surfaces(graph, root, *level, material); !surfaces.empty()) {
        mesh->surfaces_mut() = std::move(surfaces);
        sanitize_tangents_in_subtree(graph, far_body);
        // Set just when the swap succeeded, so the flag names the level actually in the mesh.
        far_is_tiny = tiny;
      }
    }
    mesh->base.set_visibility(far_drawn);
    mesh->base.set_cast_shadows(drawing == BodyDrawing::WholeWithFarShadow || drawing == BodyDrawing::FarWithShadow);
    (void)mesh->set_batching_mode(drawn_far(drawing) ? torvu::BatchingMode::Dynamic : torvu::BatchingMode::None);
    // Its own material is kept aside while it casts the shadow.
    if (drawing == BodyDrawing::WholeWithFarShadow) {
      // Without the identity test, a surface already wearing the shadow material would have that
      // saved as `far_material`, and the body's own would be lost. One saved handle is enough, as
      // the far body's surfaces are all given the same material.
      for (torvu::Surface& surface : mesh->surfaces_mut())
        if (surface.material.get().identity() != assets.far_shadow_material.identity())
          far_material = surface.material.replace_and_mark(assets.far_shadow_material);
    } else if (far_material) {
      for (torvu::Surface& surface : mesh->surfaces_mut()) surface.material.replace_and_mark(*far_material);
      // Cleared after use; otherwise a later change, say from Far to Tiny, would put this old
      // material over one the team tint has set since.
      far_material.reset();
    }
  }
  body_drawing = drawing;
}

}  // namespace varlen::game
