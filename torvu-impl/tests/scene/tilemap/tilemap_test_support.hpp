#pragma once

// Shared by the tile-map tests and the 2D physics tests: small tile sets and tile maps built in
// memory, and a recording bundle storage that keeps every quad pushed.
#include <string>
#include <vector>

#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"

namespace torvu::tilemap::testing {

inline constexpr Uuid kWallsLayer = uuid_literal("5d6e7f80-1a2b-4c3d-8e9f-0a1b2c3d4e5f");
inline constexpr Uuid kSurfaceLayer = uuid_literal("9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d");
// The atlas tile with a rectangle collider in "Walls".
inline constexpr TileDefinitionHandle kWallTile{0, 0, 0, -1};

// An atlas page at (0, 0) whose tile (0, -1) has a rectangle in the collider layer "Walls".
inline TileSet rectangle_tile_set() {
  TileSet set;
  set.colliders.push_back({kWallsLayer, ImmutableString("Walls"), Color{200, 40, 40, 255}});
  TileMaterial atlas;
  TileData data;
  data.colliders[kWallsLayer] = TileCollider::Rectangle{};
  atlas.tiles.insert({0, -1}, data);
  set.pages[{0, 0}] = TileSetPage{kWallTile, TileSetPageSource::Atlas{std::move(atlas)}};
  return set;
}

inline TileMapData tile_data_at(const std::vector<glm::ivec2>& positions, TileDefinitionHandle handle) {
  TileMapData data;
  for (const glm::ivec2 p : positions) data.set(p, handle);
  return data;
}

// A tile map over `set` with `handle` at every position.
inline TileMap tile_map_with(TileSetResource set, const std::vector<glm::ivec2>& positions,
                             TileDefinitionHandle handle = kWallTile, std::string name = "Map") {
  TileMap map;
  map.base = BaseBuilder().with_name(std::move(name)).build_base();
  map.tile_set = InheritableVariable<std::optional<TileSetResource>>(std::optional(std::move(set)));
  map.tiles = InheritableVariable<std::optional<TileMapDataResource>>(
      std::optional(TileMapDataResource::new_embedded(tile_data_at(positions, handle))));
  return map;
}

// A manager that can make the data of every embedded resource a tile map saves.
inline ResourceManager tile_resource_manager() {
  ResourceManager manager(std::make_shared<FsResourceIo>(), std::make_shared<TaskPool>(1));
  manager.add_built_in(standard_tile_shader());
  manager.add_built_in(default_tile_material());
  manager.add_constructor<Material>();
  manager.add_constructor<TileMapData>();
  manager.add_constructor<TileSet>();
  manager.add_constructor<TileMapBrush>();
  manager.add_constructor<CustomTileCollider>();
  return manager;
}

// A reading visitor over what `writer` wrote, with a manager on its blackboard.
inline Visitor with_manager(Visitor reader, const ResourceManager& manager) {
  reader.blackboard().register_object(std::make_shared<ResourceManager>(manager));
  return reader;
}

// Every push_triangles call, with the vertices the callback wrote.
class RecordingBundleStorage final : public RenderDataBundleStorageTrait {
 public:
  struct Quad {
    UntypedResource material;
    RenderPath path;
    u64 sort_index;
    Handle<Node> node;
    usize layout_size;
    std::vector<TileVertex> vertices;
    std::vector<TriangleDefinition> triangles;
  };
  std::vector<Quad> quads;

  void push_triangles(DynamicSurfaceCache&, std::span<const VertexAttributeDescriptor> layout,
                      const MaterialResource& material, RenderPath render_path, u64 sort_index,
                      Handle<Node> node_handle,
                      const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) override {
    auto vertices = VertexBuffer::new_with_layout(layout, 0, {});
    if (!vertices) panic("bad tile layout");
    TriangleBuffer triangles;
    fill(*vertices, triangles);
    Quad quad{material, render_path, sort_index, node_handle, layout.size(), {}, triangles.triangles};
    quad.vertices.resize(vertices->vertex_count);
    std::memcpy(static_cast<void*>(quad.vertices.data()), vertices->data.data(), vertices->data.size());
    quads.push_back(std::move(quad));
  }
  void push(const SurfaceResource&, const MaterialResource&, RenderPath, u64, SurfaceInstanceData) override {}
};

}  // namespace torvu::tilemap::testing
