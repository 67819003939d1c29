/*
 * Fills a resource manager with built-in resources, then with constructors for default data, then
 * with the loaders that read resources from files. It keeps no state of its own: everything ends
 * up in the manager passed in, which is also handed on to the loaders that take it as an argument.
 * A new resource type usually needs a line in more than one of the three groups.
 */
#include "torvu-impl/scene/tilemap/loaders.hpp"
#include "torvu-animation/track.hpp"
#include "torvu-impl/engine/engine.hpp"
#include "torvu-impl/import/gltf/loader.hpp"
#include "torvu-impl/import/gltf/shader.hpp"
#include "torvu-impl/import/model/model_loader.hpp"
#include "torvu-impl/resource/curve/curve_resource.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-impl/scene/surface_data_loader.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-material/built_in_material.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-material/material_loader.hpp"
#include "torvu-material/shader_loader.hpp"
#include "torvu-sound/buffer_loader.hpp"
#include "torvu-texture/built_in_texture.hpp"
#include "torvu-texture/texture_loader.hpp"

namespace torvu {

// The resource kinds whose libraries are not part of the engine yet (fonts, styles, UI
// scenes) register here when they are.
void initialize_resource_manager_loaders(
    const ResourceManager& resource_manager,
    const std::shared_ptr<SerializationContext>& serialization_context,
    const std::shared_ptr<DynTypeConstructorContainer>& dyn_type_constructors) {
  // Built-ins first: a request for one of their ids never touches the file system.
  for (const BuiltInResource<Shader>* shader : built_in_shaders()) resource_manager.add_built_in(*shader);
  // The lists hold pointers, so each built-in is dereferenced before it is added; the list's
  // element type decides which resource type it is registered as.
  for (const BuiltInResource<Material>* material : built_in_materials())
    resource_manager.add_built_in(*material);
  for (const BuiltInResource<Texture>* texture : built_in_textures()) resource_manager.add_built_in(*texture);
  for (const BuiltInResource<SurfaceData>* surface : built_in_surfaces())
    resource_manager.add_built_in(*surface);
  // These built-ins come from functions that return a single one and appear in none of the lists
  // above, so each needs its own call.
  resource_manager.add_built_in(gltf::gltf_shader());
  resource_manager.add_built_in(gltf::gltf_foliage_shader());
  resource_manager.add_built_in(tilemap::default_tile_material());

  // Default data of every type that can be embedded in another resource.
  resource_manager.add_constructor<Texture>();
  resource_manager.add_constructor<Shader>();
  resource_manager.add_constructor<Model>();
  resource_manager.add_constructor<Material>();
  resource_manager.add_constructor<SurfaceData>();
  resource_manager.add_constructor<AnimationTracksData>();
  resource_manager.add_constructor<CurveResourceState>();
  resource_manager.add_constructor<tilemap::TileMapData>();
  resource_manager.add_constructor<tilemap::TileMapBrush>();
  resource_manager.add_constructor<tilemap::CustomTileCollider>();
  resource_manager.add_constructor<tilemap::TileSet>();

  // Both model loaders share this one value, so they look for materials by the same rule; changing
  // it here changes both.
  const ModelImportOptions model_options{MaterialSearchOptions{MaterialSearchOptions::RecursiveUp{}}};
  resource_manager.add_loader<GltfLoader>(resource_manager.downgrade(), model_options, false);
  // Of the loaders created here, this one alone also needs the serialization context and the type
  // constructors.
  resource_manager.add_loader<ModelLoader>(resource_manager.downgrade(), serialization_context,
                                           dyn_type_constructors, model_options);
  resource_manager.add_loader<TextureLoader>();
  resource_manager.add_loader<ShaderLoader>();
  resource_manager.add_loader<MaterialLoader>(resource_manager);
  resource_manager.add_loader<SurfaceDataLoader>();
  resource_manager.add_loader<CurveLoader>();
  resource_manager.add_loader<tilemap::TileSetLoader>(resource_manager);
  resource_manager.add_loader<tilemap::TileMapBrushLoader>(resource_manager);
  // Sound registers itself through its own library, so its resources are to be looked up there and
  // not among the calls above.
  sound::register_sound_resources(resource_manager);
}

}  // namespace torvu
